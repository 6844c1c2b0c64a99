// SPDX-License-Identifier: MIT
// Declarations of the generated Unicode tables (written by tools/gen_unicode_data.py with
// unicode_data_tables.cpp); private to the library.
#ifndef TAVIX_REGEX_SRC_UNICODE_DATA_TABLES_HPP
#define TAVIX_REGEX_SRC_UNICODE_DATA_TABLES_HPP

#include <cstdint>

namespace tavix {
namespace unicode {
namespace tables {

constexpr unsigned leaf_shift = 4;
constexpr unsigned mid_shift = 5;
constexpr std::uint32_t code_limit = 0x110000;

struct record {
    std::uint8_t category;
    std::uint8_t script;
    std::uint8_t extensions; // script-extension set
    std::uint8_t flags;      // binary_property bits
    std::uint16_t case_index;
};

// Simple mappings as differences from the code point.
struct case_entry {
    std::int32_t fold;
    std::int32_t upper;
    std::int32_t lower;
    std::int32_t title;
};

// A loose name (lower case, no '_', '-' or space); kind is a property_kind.
struct property_name {
    const char* name;
    std::uint8_t kind;
    std::uint32_t value;
};

extern const char version[];
extern const std::uint8_t top[2176];
extern const std::uint16_t middle[3488];
extern const std::uint16_t leaves[16480];
extern const record records[1003];
extern const case_entry case_entries[182];
// Set i holds extension_scripts[extension_offsets[i]] up to extension_offsets[i + 1].
extern const std::uint16_t extension_offsets[219];
extern const std::uint8_t extension_scripts[411];
// Ascending: every code point whose simple fold is another code point.
constexpr unsigned folding_count = 1454;
extern const char32_t folding[1454];
constexpr std::uint16_t script_count = 165;
extern const char* const script_names[165];
constexpr unsigned property_name_count = 421;
extern const property_name property_names[421];

} // namespace tables
} // namespace unicode
} // namespace tavix

#endif
