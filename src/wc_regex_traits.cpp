// SPDX-License-Identifier: MIT
// The ready-built wide traits: the locale-based character layer, implementation and public class
// for wchar_t, and the wide C-library traits (wcsxfrm, <cwctype>). The wide locale-based
// process-wide state (catalog name, cache) is defined with the narrow one.
#include <tavix/regex/v4/c_regex_traits.hpp>
#include <tavix/regex/v4/cpp_regex_traits.hpp>

#include <cwchar>
#include <cwctype>
#include <type_traits>

#include <tavix/regex/v4/primary_transform.hpp>

namespace tavix {
namespace re_detail {

template class cpp_regex_traits_char_layer<wchar_t>;
template class cpp_regex_traits_implementation<wchar_t>;

} // namespace re_detail

template class cpp_regex_traits<wchar_t>;

namespace {

struct wide_sort_info {
    unsigned type;
    wchar_t delim;
};

// Detected once per process; the function-local static makes concurrent first calls safe.
const wide_sort_info& get_wide_sort_info()
{
    static const wide_sort_info info = [] {
        wide_sort_info r{re_detail::sort_syntax_unknown, 0};
        const c_regex_traits<wchar_t> traits;
        r.type = re_detail::find_sort_syntax(&traits, &r.delim);
        return r;
    }();
    return info;
}

wchar_t lower(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}

} // namespace

c_regex_traits<wchar_t>::string_type c_regex_traits<wchar_t>::transform(const wchar_t* p1, const wchar_t* p2)
{
    const std::wstring src(p1, p2);
    std::wstring result(10, L' ');
    std::size_t r = std::wcsxfrm(&result[0], src.c_str(), result.size());
    while (r != static_cast<std::size_t>(-1) && r >= result.size()) {
        result.append(r - result.size() + 3, L' ');
        r = std::wcsxfrm(&result[0], src.c_str(), result.size());
    }
    if (r == static_cast<std::size_t>(-1))
        return std::wstring();
    result.erase(r);
    return result;
}

c_regex_traits<wchar_t>::string_type c_regex_traits<wchar_t>::transform_primary(const wchar_t* p1,
                                                                                const wchar_t* p2)
{
    const wide_sort_info& info = get_wide_sort_info();
    std::wstring result;
    switch (info.type) {
    case re_detail::sort_syntax_fixed: {
        const std::size_t length = static_cast<std::make_unsigned<wchar_t>::type>(info.delim);
        result = transform(p1, p2);
        if (result.size() > length)
            result.erase(length);
        break;
    }
    case re_detail::sort_syntax_delimited: {
        result = transform(p1, p2);
        if (!result.empty() && result[0] == info.delim)
            break;
        const std::wstring::size_type pos = result.find(info.delim);
        if (pos != std::wstring::npos)
            result.erase(pos);
        break;
    }
    default: {
        std::wstring temp(p1, p2);
        for (wchar_t& c : temp)
            c = lower(c);
        result = transform(temp.data(), temp.data() + temp.size());
        break;
    }
    }
    if (result.empty())
        result = std::wstring(1, L'\0');
    return result;
}

c_regex_traits<wchar_t>::char_class_type c_regex_traits<wchar_t>::lookup_classname(const wchar_t* p1,
                                                                                  const wchar_t* p2)
{
    int id = re_detail::get_default_class_id(p1, p2);
    if (id < 0) {
        std::wstring temp(p1, p2);
        for (wchar_t& c : temp)
            c = lower(c);
        id = re_detail::get_default_class_id(temp.data(), temp.data() + temp.size());
    }
    return class_masks[id + 1];
}

c_regex_traits<wchar_t>::string_type c_regex_traits<wchar_t>::lookup_collatename(const wchar_t* p1,
                                                                                const wchar_t* p2)
{
    return re_detail::lookup_default_collate_range(p1, p2);
}

bool c_regex_traits<wchar_t>::isctype(wchar_t c, char_class_type mask)
{
    const std::wint_t u = static_cast<std::wint_t>(c);
    return ((mask & char_class_space) && std::iswspace(u)) || ((mask & char_class_print) && std::iswprint(u))
        || ((mask & char_class_cntrl) && std::iswcntrl(u)) || ((mask & char_class_upper) && std::iswupper(u))
        || ((mask & char_class_lower) && std::iswlower(u)) || ((mask & char_class_alpha) && std::iswalpha(u))
        || ((mask & char_class_digit) && std::iswdigit(u)) || ((mask & char_class_punct) && std::iswpunct(u))
        || ((mask & char_class_xdigit) && std::iswxdigit(u))
        || ((mask & char_class_blank) && std::iswspace(u) && !re_detail::is_separator(c))
        || ((mask & char_class_word) && c == L'_')
        || ((mask & char_class_unicode) && static_cast<std::make_unsigned<wchar_t>::type>(c) >= 256);
}

int c_regex_traits<wchar_t>::value(wchar_t c, int radix)
{
    // wcstol leaves its end pointer unset for a base it rejects, so such a radix is refused here.
    if (radix < 2 || radix > 36)
        return -1;
    const wchar_t b[2] = {c, L'\0'};
    wchar_t* end = const_cast<wchar_t*>(b);
    const long result = std::wcstol(b, &end, radix);
    if (end == b)
        return -1;
    return static_cast<int>(result);
}

} // namespace tavix
