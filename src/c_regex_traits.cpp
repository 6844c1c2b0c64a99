// SPDX-License-Identifier: MIT
// The C-library traits for char and wchar_t, written once: sort keys from strxfrm / wcsxfrm,
// classes from the <cctype> / <cwctype> functions, digits from strtol / wcstol. No state besides
// the sort syntax of each character type, detected once per process on first use and never
// recomputed.
#include <tavix/regex/v4/c_regex_traits.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>

#include <tavix/regex/v4/primary_transform.hpp>

namespace tavix {

namespace {

// The C library calls behind the members, by character type.
std::size_t c_transform(char* out, const char* in, std::size_t size) { return std::strxfrm(out, in, size); }
std::size_t c_transform(wchar_t* out, const wchar_t* in, std::size_t size)
{
    return std::wcsxfrm(out, in, size);
}

char c_lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
wchar_t c_lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c))); }

long c_to_long(const char* text, char** end, int radix) { return std::strtol(text, end, radix); }
long c_to_long(const wchar_t* text, wchar_t** end, int radix) { return std::wcstol(text, end, radix); }

// The classes each tested by one C classification function, in the order of their bits. The
// narrow test takes the character's unsigned byte value, the wide one the wide character.
struct class_test {
    re_detail::c_regex_traits_masks::char_class_type bit;
    bool (*narrow)(int u);
    bool (*wide)(std::wint_t u);
};

typedef re_detail::c_regex_traits_masks masks;
constexpr class_test class_tests[] = {
    {masks::char_class_space, [](int u) { return std::isspace(u) != 0; },
     [](std::wint_t u) { return std::iswspace(u) != 0; }},
    {masks::char_class_print, [](int u) { return std::isprint(u) != 0; },
     [](std::wint_t u) { return std::iswprint(u) != 0; }},
    {masks::char_class_cntrl, [](int u) { return std::iscntrl(u) != 0; },
     [](std::wint_t u) { return std::iswcntrl(u) != 0; }},
    {masks::char_class_upper, [](int u) { return std::isupper(u) != 0; },
     [](std::wint_t u) { return std::iswupper(u) != 0; }},
    {masks::char_class_lower, [](int u) { return std::islower(u) != 0; },
     [](std::wint_t u) { return std::iswlower(u) != 0; }},
    {masks::char_class_alpha, [](int u) { return std::isalpha(u) != 0; },
     [](std::wint_t u) { return std::iswalpha(u) != 0; }},
    {masks::char_class_digit, [](int u) { return std::isdigit(u) != 0; },
     [](std::wint_t u) { return std::iswdigit(u) != 0; }},
    {masks::char_class_punct, [](int u) { return std::ispunct(u) != 0; },
     [](std::wint_t u) { return std::iswpunct(u) != 0; }},
    {masks::char_class_xdigit, [](int u) { return std::isxdigit(u) != 0; },
     [](std::wint_t u) { return std::iswxdigit(u) != 0; }},
};

constexpr const class_test& space_test = class_tests[0];
static_assert(space_test.bit == masks::char_class_space, "blank is tested through the space test");

bool passes(const class_test& t, char c) { return t.narrow(static_cast<unsigned char>(c)); }
bool passes(const class_test& t, wchar_t c) { return t.wide(static_cast<std::wint_t>(c)); }

// 256 and above: a character no narrow type can hold.
template <class charT>
bool is_unicode(charT c)
{
    if constexpr (sizeof(charT) == 1)
        return false;
    else
        return static_cast<std::make_unsigned_t<charT>>(c) >= 256;
}

template <class charT>
struct sort_info {
    unsigned type; // one of the sort_syntax_ values
    charT delim;   // fixed syntax: the primary key's length; delimited syntax: the delimiter
};

// Detected once per process and character type; the function-local static makes concurrent first
// calls safe.
template <class charT>
const sort_info<charT>& get_sort_info()
{
    static const sort_info<charT> info = [] {
        sort_info<charT> r{re_detail::sort_syntax_unknown, 0};
        const c_regex_traits<charT> traits;
        r.type = re_detail::find_sort_syntax(&traits, &r.delim);
        return r;
    }();
    return info;
}

template <class charT>
std::basic_string<charT> lowered(const charT* p1, const charT* p2)
{
    std::basic_string<charT> result(p1, p2);
    for (charT& c : result)
        c = c_lower(c);
    return result;
}

} // namespace

template <class charT>
typename c_regex_traits<charT>::string_type c_regex_traits<charT>::transform(const charT* p1, const charT* p2)
{
    const string_type src(p1, p2);
    string_type result(10, charT(' '));
    std::size_t r = c_transform(&result[0], src.c_str(), result.size());
    while (r != static_cast<std::size_t>(-1) && r >= result.size()) {
        result.append(r - result.size() + 3, charT(' '));
        r = c_transform(&result[0], src.c_str(), result.size());
    }
    if (r == static_cast<std::size_t>(-1))
        return string_type();
    result.erase(r);
    return result;
}

template <class charT>
typename c_regex_traits<charT>::string_type c_regex_traits<charT>::transform_primary(const charT* p1,
                                                                                    const charT* p2)
{
    const sort_info<charT>& info = get_sort_info<charT>();
    string_type result;
    switch (info.type) {
    case re_detail::sort_syntax_fixed: {
        const std::size_t length = static_cast<std::make_unsigned_t<charT>>(info.delim);
        result = transform(p1, p2);
        if (result.size() > length)
            result.erase(length);
        break;
    }
    case re_detail::sort_syntax_delimited: {
        result = transform(p1, p2);
        if (!result.empty() && result[0] == info.delim)
            break;
        const typename string_type::size_type pos = result.find(info.delim);
        if (pos != string_type::npos)
            result.erase(pos);
        break;
    }
    default: {
        const string_type temp = lowered(p1, p2);
        result = transform(temp.data(), temp.data() + temp.size());
        break;
    }
    }
    if (result.empty())
        result = string_type(1, charT());
    return result;
}

template <class charT>
typename c_regex_traits<charT>::char_class_type c_regex_traits<charT>::lookup_classname(const charT* p1,
                                                                                       const charT* p2)
{
    int id = re_detail::get_default_class_id(p1, p2);
    if (id < 0) {
        const string_type temp = lowered(p1, p2);
        id = re_detail::get_default_class_id(temp.data(), temp.data() + temp.size());
    }
    return class_masks[id + 1];
}

template <class charT>
typename c_regex_traits<charT>::string_type c_regex_traits<charT>::lookup_collatename(const charT* p1,
                                                                                     const charT* p2)
{
    return re_detail::lookup_default_collate_range(p1, p2);
}

template <class charT>
bool c_regex_traits<charT>::isctype(charT c, char_class_type mask)
{
    for (const class_test& t : class_tests) {
        if ((mask & t.bit) && passes(t, c))
            return true;
    }
    return ((mask & char_class_blank) && passes(space_test, c) && !re_detail::is_separator(c))
        || ((mask & char_class_word) && c == charT('_')) || ((mask & char_class_unicode) && is_unicode(c));
}

template <class charT>
int c_regex_traits<charT>::value(charT c, int radix)
{
    // strtol and wcstol leave their end pointer unset for a base they reject, so such a radix is
    // refused here.
    if (radix < 2 || radix > 36)
        return -1;
    const charT b[2] = {c, charT()};
    charT* end = const_cast<charT*>(b);
    const long result = c_to_long(b, &end, radix);
    if (end == b)
        return -1;
    return static_cast<int>(result);
}

template struct c_regex_traits<char>;
template struct c_regex_traits<wchar_t>;

} // namespace tavix
