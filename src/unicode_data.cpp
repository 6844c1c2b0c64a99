// SPDX-License-Identifier: MIT
// Lookups over the generated Unicode tables: one three-stage walk gives a code point's record,
// from which category, script, flags and case deltas are read; property names are found by
// binary search over their loose forms.
#include <tavix/regex/v4/unicode_data.hpp>

#include <algorithm>
#include <cstring>

#include "unicode_data_tables.hpp"

namespace tavix {
namespace unicode {
namespace {

static_assert(static_cast<unsigned>(category::count) == 30, "the category bits fit a 32-bit mask");

// The record of the unassigned code points past the last plane.
const tables::record& record_of(char32_t c) noexcept
{
    static constexpr tables::record beyond = {0, 0, 0, 0, 0};
    const std::uint32_t u = static_cast<std::uint32_t>(c);
    if (u >= tables::code_limit)
        return beyond;
    const unsigned mid = tables::top[u >> (tables::leaf_shift + tables::mid_shift)];
    const unsigned leaf
        = tables::middle[(mid << tables::mid_shift) + ((u >> tables::leaf_shift) & ((1u << tables::mid_shift) - 1))];
    return tables::records[tables::leaves[(leaf << tables::leaf_shift) + (u & ((1u << tables::leaf_shift) - 1))]];
}

const tables::case_entry& case_of(char32_t c) noexcept { return tables::case_entries[record_of(c).case_index]; }

char32_t shifted(char32_t c, std::int32_t delta) noexcept
{
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + delta);
}

bool loose_skip(char c) noexcept { return c == '_' || c == '-' || c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

const char* version() noexcept { return tables::version; }

category category_of(char32_t c) noexcept { return static_cast<category>(record_of(c).category); }

std::uint16_t script_of(char32_t c) noexcept { return record_of(c).script; }

std::size_t script_extensions(char32_t c, std::uint16_t* out, std::size_t capacity) noexcept
{
    const unsigned set = record_of(c).extensions;
    const std::size_t first = tables::extension_offsets[set];
    const std::size_t count = tables::extension_offsets[set + 1] - first;
    for (std::size_t i = 0; i < count && i < capacity; ++i)
        out[i] = tables::extension_scripts[first + i];
    return count;
}

bool has_script_extension(char32_t c, std::uint16_t script) noexcept
{
    const unsigned set = record_of(c).extensions;
    for (unsigned i = tables::extension_offsets[set]; i < tables::extension_offsets[set + 1]; ++i) {
        if (tables::extension_scripts[i] == script)
            return true;
    }
    return false;
}

std::uint16_t script_count() noexcept { return tables::script_count; }

const char* script_name(std::uint16_t script) noexcept
{
    return script < tables::script_count ? tables::script_names[script] : nullptr;
}

char32_t simple_fold(char32_t c) noexcept { return shifted(c, case_of(c).fold); }
char32_t simple_upper(char32_t c) noexcept { return shifted(c, case_of(c).upper); }
char32_t simple_lower(char32_t c) noexcept { return shifted(c, case_of(c).lower); }
char32_t simple_title(char32_t c) noexcept { return shifted(c, case_of(c).title); }

code_point_info info_of(char32_t c) noexcept
{
    const tables::record& r = record_of(c);
    return {static_cast<category>(r.category), r.script, r.flags};
}

const char32_t* folding_code_points(std::size_t& count) noexcept
{
    count = tables::folding_count;
    return tables::folding;
}

bool has_binary_property(char32_t c, binary_property p) noexcept
{
    return (record_of(c).flags & static_cast<std::uint8_t>(p)) != 0;
}
bool is_white_space(char32_t c) noexcept { return has_binary_property(c, binary_property::white_space); }
bool is_alphabetic(char32_t c) noexcept { return has_binary_property(c, binary_property::alphabetic); }
bool is_grapheme_extend(char32_t c) noexcept { return has_binary_property(c, binary_property::grapheme_extend); }

namespace {

// The loose form of [first, last) in key (NUL-terminated); false when the name is not ASCII or
// too long to be any stored name.
template <std::size_t N>
bool loose_key(const char* first, const char* last, char (&key)[N]) noexcept
{
    std::size_t n = 0;
    for (const char* p = first; p != last; ++p) {
        const unsigned char u = static_cast<unsigned char>(*p);
        if (u >= 0x80 || u == 0)
            return false;
        if (loose_skip(*p))
            continue;
        if (n + 1 == N)
            return false;
        key[n++] = (u >= 'A' && u <= 'Z') ? static_cast<char>(u - 'A' + 'a') : static_cast<char>(u);
    }
    key[n] = '\0';
    return true;
}

property lookup_value(const char* first, const char* last) noexcept
{
    // The longest stored name is well below this.
    char key[64];
    if (!loose_key(first, last, key) || key[0] == '\0')
        return {property_kind::none, 0};
    const tables::property_name* begin = tables::property_names;
    const tables::property_name* end = begin + tables::property_name_count;
    const tables::property_name* it = std::lower_bound(
        begin, end, key, [](const tables::property_name& e, const char* k) { return std::strcmp(e.name, k) < 0; });
    if (it == end || std::strcmp(it->name, key) != 0)
        return {property_kind::none, 0};
    return {static_cast<property_kind>(it->kind), it->value};
}

} // namespace

property lookup_property(const char* first, const char* last) noexcept
{
    const char* equals = first;
    while (equals != last && *equals != '=' && *equals != ':')
        ++equals;
    if (equals == last)
        return lookup_value(first, last);
    char key[24];
    if (!loose_key(first, equals, key))
        return {property_kind::none, 0};
    property p = lookup_value(equals + 1, last);
    const bool general = std::strcmp(key, "gc") == 0 || std::strcmp(key, "generalcategory") == 0;
    const bool script = std::strcmp(key, "sc") == 0 || std::strcmp(key, "script") == 0;
    const bool extensions = std::strcmp(key, "scx") == 0 || std::strcmp(key, "scriptextensions") == 0;
    if (general && p.kind == property_kind::categories)
        return p;
    if ((script || extensions) && p.kind == property_kind::script_extensions)
        return {script ? property_kind::script : property_kind::script_extensions, p.value};
    return {property_kind::none, 0};
}

bool has_property(char32_t c, const property& p) noexcept
{
    switch (p.kind) {
    case property_kind::any:
        return true;
    case property_kind::categories:
        return (category_bit(category_of(c)) & p.value) != 0;
    case property_kind::script:
        return script_of(c) == p.value;
    case property_kind::script_extensions:
        return has_script_extension(c, static_cast<std::uint16_t>(p.value));
    case property_kind::binary:
        return (record_of(c).flags & p.value) != 0;
    case property_kind::none:
        break;
    }
    return false;
}

} // namespace unicode
} // namespace tavix
