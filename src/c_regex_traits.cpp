// SPDX-License-Identifier: MIT
// The narrow C-library traits: sort keys from strxfrm, classes from the <cctype> functions. No
// state besides the sort syntax, detected once per process on first use and never recomputed.
#include <tavix/regex/v4/c_regex_traits.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <tavix/regex/v4/primary_transform.hpp>

namespace tavix {

namespace {

struct narrow_sort_info {
    unsigned type;
    char delim;
};

// Thread-safe once-only detection: a function-local static is initialised exactly once even when
// several threads ask for it first at the same time.
const narrow_sort_info& get_narrow_sort_info()
{
    static const narrow_sort_info info = [] {
        narrow_sort_info r{re_detail::sort_syntax_unknown, 0};
        const c_regex_traits<char> traits;
        r.type = re_detail::find_sort_syntax(&traits, &r.delim);
        return r;
    }();
    return info;
}

} // namespace

c_regex_traits<char>::string_type c_regex_traits<char>::transform(const char* p1, const char* p2)
{
    const std::string src(p1, p2);
    std::string result(10, ' ');
    std::size_t r = std::strxfrm(&result[0], src.c_str(), result.size());
    while (r != static_cast<std::size_t>(-1) && r >= result.size()) {
        result.append(r - result.size() + 3, ' ');
        r = std::strxfrm(&result[0], src.c_str(), result.size());
    }
    if (r == static_cast<std::size_t>(-1))
        return std::string();
    result.erase(r);
    return result;
}

c_regex_traits<char>::string_type c_regex_traits<char>::transform_primary(const char* p1, const char* p2)
{
    const narrow_sort_info& info = get_narrow_sort_info();
    std::string result;
    switch (info.type) {
    case re_detail::sort_syntax_fixed:
        result = transform(p1, p2);
        if (result.size() > static_cast<unsigned char>(info.delim))
            result.erase(static_cast<unsigned char>(info.delim));
        break;
    case re_detail::sort_syntax_delimited: {
        result = transform(p1, p2);
        if (!result.empty() && result[0] == info.delim)
            break;
        const std::string::size_type pos = result.find(info.delim);
        if (pos != std::string::npos)
            result.erase(pos);
        break;
    }
    default: {
        std::string temp(p1, p2);
        for (char& c : temp)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        result = transform(temp.data(), temp.data() + temp.size());
        break;
    }
    }
    if (result.empty())
        result = std::string(1, '\0');
    return result;
}

c_regex_traits<char>::char_class_type c_regex_traits<char>::lookup_classname(const char* p1, const char* p2)
{
    int id = re_detail::get_default_class_id(p1, p2);
    if (id < 0) {
        std::string temp(p1, p2);
        for (char& c : temp)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        id = re_detail::get_default_class_id(temp.data(), temp.data() + temp.size());
    }
    return class_masks[id + 1];
}

c_regex_traits<char>::string_type c_regex_traits<char>::lookup_collatename(const char* p1, const char* p2)
{
    return re_detail::lookup_default_collate_range(p1, p2);
}

bool c_regex_traits<char>::isctype(char c, char_class_type mask)
{
    const int u = static_cast<unsigned char>(c);
    return ((mask & char_class_space) && std::isspace(u)) || ((mask & char_class_print) && std::isprint(u))
        || ((mask & char_class_cntrl) && std::iscntrl(u)) || ((mask & char_class_upper) && std::isupper(u))
        || ((mask & char_class_lower) && std::islower(u)) || ((mask & char_class_alpha) && std::isalpha(u))
        || ((mask & char_class_digit) && std::isdigit(u)) || ((mask & char_class_punct) && std::ispunct(u))
        || ((mask & char_class_xdigit) && std::isxdigit(u))
        || ((mask & char_class_blank) && std::isspace(u) && !re_detail::is_separator(c))
        || ((mask & char_class_word) && c == '_');
}

int c_regex_traits<char>::value(char c, int radix)
{
    // strtol leaves its end pointer unset for a base it rejects, so such a radix is refused here.
    if (radix < 2 || radix > 36)
        return -1;
    const char b[2] = {c, '\0'};
    char* end = const_cast<char*>(b);
    const long result = std::strtol(b, &end, radix);
    if (end == b)
        return -1;
    return static_cast<int>(result);
}

} // namespace tavix
