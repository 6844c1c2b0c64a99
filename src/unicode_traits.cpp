// SPDX-License-Identifier: MIT
// The class names, property lookup and class test of unicode_regex_traits, over the Unicode
// tables. Pure functions of constant data.
#include <tavix/regex/v4/unicode_traits.hpp>

#include <cstring>

#include <tavix/regex/v4/regex_traits_defaults.hpp> // get_default_class_id, default_class_count

namespace tavix {
namespace re_detail {
namespace {

typedef unicode_class_bits bits;
using unicode::category;

// What a name stands for before it becomes mask bits, so that a complement can be formed.
struct class_spec {
    enum kind_type { none, categories, named, script, script_extensions } kind;
    std::uint32_t value; // category mask, bits::named value or script index
};

constexpr std::uint32_t cat(category c) { return unicode::category_bit(c); }

// The built-in class names by class id.
const class_spec builtin_classes[default_class_count] = {
    {class_spec::named, bits::alnum},                  // alnum
    {class_spec::named, bits::alphabetic},             // alpha
    {class_spec::named, bits::blank},                  // blank
    {class_spec::categories, cat(category::Cc)},       // cntrl
    {class_spec::categories, cat(category::Nd)},       // d
    {class_spec::categories, cat(category::Nd)},       // digit
    {class_spec::named, bits::graph},                  // graph
    {class_spec::named, bits::lowercase},              // l
    {class_spec::named, bits::lowercase},              // lower
    {class_spec::named, bits::print},                  // print
    {class_spec::named, bits::punct},                  // punct
    {class_spec::named, bits::white_space},            // s
    {class_spec::named, bits::white_space},            // space
    {class_spec::named, bits::uppercase},              // u
    {class_spec::named, bits::extended},               // unicode
    {class_spec::named, bits::uppercase},              // upper
    {class_spec::named, bits::word},                   // w
    {class_spec::named, bits::word},                   // word
    {class_spec::named, bits::hex_digit},              // xdigit
};

class_spec builtin_spec(const char* first, const char* last)
{
    int id = get_default_class_id(first, last);
    if (id < 0) {
        std::string lower(first, last);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        id = get_default_class_id(lower.data(), lower.data() + lower.size());
    }
    if (id < 0 || id >= default_class_count)
        return {class_spec::none, 0};
    return builtin_classes[id];
}

class_spec property_spec(const char* first, const char* last)
{
    const unicode::property p = unicode::lookup_property(first, last);
    switch (p.kind) {
    case unicode::property_kind::any:
        return {class_spec::named, bits::any};
    case unicode::property_kind::categories:
        return {class_spec::categories, p.value};
    case unicode::property_kind::script:
        return {class_spec::script, p.value};
    case unicode::property_kind::script_extensions:
        return {class_spec::script_extensions, p.value};
    case unicode::property_kind::binary:
        switch (static_cast<unicode::binary_property>(p.value)) {
        case unicode::binary_property::white_space:
            return {class_spec::named, bits::white_space};
        case unicode::binary_property::alphabetic:
            return {class_spec::named, bits::alphabetic};
        case unicode::binary_property::grapheme_extend:
            return {class_spec::named, bits::grapheme_extend};
        case unicode::binary_property::lowercase:
            return {class_spec::named, bits::lowercase};
        case unicode::binary_property::uppercase:
            return {class_spec::named, bits::uppercase};
        case unicode::binary_property::join_control:
            return {class_spec::named, bits::join_control};
        case unicode::binary_property::hex_digit:
            return {class_spec::named, bits::hex_digit};
        }
        break;
    case unicode::property_kind::none:
        break;
    }
    return {class_spec::none, 0};
}

unicode_class_mask mask_of(const class_spec& spec, bool complement)
{
    switch (spec.kind) {
    case class_spec::categories:
        return unicode_class_mask(complement ? (bits::all_categories & ~std::uint64_t(spec.value)) : spec.value);
    case class_spec::named:
        return bits::named_class(static_cast<bits::named>(spec.value), complement);
    case class_spec::script: {
        if (!complement)
            return bits::script(spec.value);
        unicode_class_mask m;
        for (unsigned s = 0; s < unicode::script_count(); ++s) {
            if (s != spec.value)
                m |= bits::script(s);
        }
        return m;
    }
    case class_spec::script_extensions:
        return bits::script_extensions(spec.value, complement);
    case class_spec::none:
        break;
    }
    return unicode_class_mask();
}

constexpr std::uint32_t mark_categories = cat(category::Mn) | cat(category::Mc) | cat(category::Me);
constexpr std::uint32_t punct_categories = cat(category::Pc) | cat(category::Pd) | cat(category::Ps)
                                           | cat(category::Pe) | cat(category::Pi) | cat(category::Pf)
                                           | cat(category::Po);
constexpr std::uint32_t symbol_categories
    = cat(category::Sm) | cat(category::Sc) | cat(category::Sk) | cat(category::So);

bool has_flag(const unicode::code_point_info& info, unicode::binary_property p)
{
    return (info.flags & static_cast<std::uint8_t>(p)) != 0;
}

bool in_named_class(unsigned k, char32_t c, const unicode::code_point_info& info)
{
    using unicode::binary_property;
    const std::uint32_t gc = unicode::category_bit(info.general_category);
    switch (k) {
    case bits::any:
        return true;
    case bits::white_space:
        return has_flag(info, binary_property::white_space);
    case bits::alphabetic:
        return has_flag(info, binary_property::alphabetic);
    case bits::grapheme_extend:
        return has_flag(info, binary_property::grapheme_extend);
    case bits::lowercase:
        return has_flag(info, binary_property::lowercase);
    case bits::uppercase:
        return has_flag(info, binary_property::uppercase);
    case bits::join_control:
        return has_flag(info, binary_property::join_control);
    case bits::hex_digit:
        return has_flag(info, binary_property::hex_digit);
    case bits::word:
        return has_flag(info, binary_property::alphabetic) || has_flag(info, binary_property::join_control)
               || (gc & (mark_categories | cat(category::Nd) | cat(category::Pc))) != 0;
    case bits::alnum:
        return has_flag(info, binary_property::alphabetic) || info.general_category == category::Nd;
    case bits::graph:
        return !has_flag(info, binary_property::white_space)
               && (gc & (cat(category::Cc) | cat(category::Cs) | cat(category::Cn))) == 0;
    case bits::print:
        return in_named_class(bits::graph, c, info) || info.general_category == category::Zs;
    case bits::punct:
        return (gc & punct_categories) != 0 || (c < 0x80 && (gc & symbol_categories) != 0);
    case bits::blank:
        return info.general_category == category::Zs || c == 0x09;
    case bits::extended:
        return c >= 0x100;
    default:
        return false;
    }
}

// The records of U+0000 to U+00FF, read once: class tests of Latin-1 text, the common case
// even in text that is not English, then skip the table walk.
const unicode::code_point_info& latin1_info(char32_t c) noexcept
{
    struct table {
        unicode::code_point_info info[256];
        table() noexcept
        {
            for (char32_t i = 0; i < 256; ++i)
                info[i] = unicode::info_of(i);
        }
    };
    static const table t;
    return t.info[c];
}

} // namespace

unicode_class_mask unicode_traits_data::lookup_classname(const char* first, const char* last) noexcept
{
    if (first == last)
        return unicode_class_mask();
    try {
        class_spec spec = builtin_spec(first, last);
        if (spec.kind == class_spec::none)
            spec = property_spec(first, last);
        return mask_of(spec, false);
    } catch (...) {
        // Only the lower-case copy of a name can throw (no memory): no class then.
        return unicode_class_mask();
    }
}

unicode_class_mask unicode_traits_data::lookup_property(const char* first, const char* last, bool negated) noexcept
{
    if (first != last && *first == '^') {
        ++first;
        negated = !negated;
    }
    if (first == last)
        return unicode_class_mask();
    try {
        class_spec spec = property_spec(first, last);
        if (spec.kind == class_spec::none)
            spec = builtin_spec(first, last);
        return mask_of(spec, negated);
    } catch (...) {
        return unicode_class_mask();
    }
}

bool unicode_traits_data::isctype(char32_t c, const unicode_class_mask& mask) noexcept
{
    const unicode::code_point_info info = c < 256 ? latin1_info(c) : unicode::info_of(c);
    const std::uint64_t low = mask.word(0);
    if (low & unicode::category_bit(info.general_category))
        return true;
    for (std::uint64_t named = low >> bits::named_base; named != 0; named &= named - 1) {
        const unsigned b = static_cast<unsigned>(__builtin_ctzll(named));
        const bool complement = (b & 1u) != 0;
        if (in_named_class(b / 2, c, info) != complement)
            return true;
    }
    if (mask.any_in(bits::script_base, bits::script_room) && mask.test(bits::script_base + info.script))
        return true;
    const bool extensions = mask.any_in(bits::extensions_base, bits::script_room);
    const bool not_extensions = mask.any_in(bits::not_extensions_base, bits::script_room);
    if (extensions || not_extensions) {
        std::uint16_t scripts[bits::script_room];
        const std::size_t count = unicode::script_extensions(c, scripts, bits::script_room);
        for (std::size_t i = 0; extensions && i < count; ++i) {
            if (mask.test(bits::extensions_base + scripts[i]))
                return true;
        }
        // Some complemented script is not among this code point's.
        for (unsigned w = 0; not_extensions && w < bits::script_room / 64; ++w) {
            for (std::uint64_t set = mask.word(bits::not_extensions_base / 64 + w); set != 0; set &= set - 1) {
                const unsigned s = 64 * w + static_cast<unsigned>(__builtin_ctzll(set));
                bool listed = false;
                for (std::size_t i = 0; i < count && !listed; ++i)
                    listed = scripts[i] == s;
                if (!listed)
                    return true;
            }
        }
    }
    return false;
}

unicode_class_mask unicode_traits_data::case_insensitive_classes(const unicode_class_mask& mask) noexcept
{
    const unicode_class_mask cased = unicode_class_mask(cat(category::Lu) | cat(category::Ll) | cat(category::Lt))
                                     | bits::named_class(bits::lowercase) | bits::named_class(bits::uppercase);
    return (mask & cased) != unicode_class_mask() ? (mask | cased) : mask;
}

} // namespace re_detail
} // namespace tavix
