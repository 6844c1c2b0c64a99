#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes src/unicode_data_tables.cpp from the Unicode Character Database.

Usage: gen_unicode_data.py [UCD_DIR] [OUTPUT]
UCD_DIR defaults to /usr/share/unicode (Debian's unicode-data package), OUTPUT to
src/unicode_data_tables.cpp beside this script's parent. Standard library only.

Files read: UnicodeData.txt, Scripts.txt, ScriptExtensions.txt, CaseFolding.txt, PropList.txt,
DerivedCoreProperties.txt, PropertyAliases.txt and PropertyValueAliases.txt (for long names and
aliases).

Layout of the output: every code point maps, through a three-stage table (top: one middle block
per 2^(MID_SHIFT + LEAF_SHIFT) code points; middle blocks: one leaf per 2^LEAF_SHIFT code points;
leaves: one record index per code point; equal blocks are stored once), to one record of
(category, script, script-extension set, binary flags, case entry). A script-extension set is
a list of script indexes; a code point without an entry in ScriptExtensions.txt has the set of
its own script. A case entry holds the four simple mappings as
deltas. Property names are stored folded for loose matching (lower case, with '_', '-' and
spaces removed) and sorted, so the library finds a name by binary search.
"""

import os
import re
import sys

LEAF_SHIFT = 4
MID_SHIFT = 5
MAX_CODE = 0x110000

# Order fixed by the public enumeration tavix::unicode::category.
CATEGORIES = ["Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd",
              "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf",
              "Cs", "Co"]

# Binary properties: (flag bit, name as the database spells it, file).
BINARY = [
    (0x01, "White_Space", "PropList.txt"),
    (0x02, "Alphabetic", "DerivedCoreProperties.txt"),
    (0x04, "Grapheme_Extend", "DerivedCoreProperties.txt"),
    (0x08, "Lowercase", "DerivedCoreProperties.txt"),
    (0x10, "Uppercase", "DerivedCoreProperties.txt"),
    (0x20, "Join_Control", "PropList.txt"),
    (0x40, "Hex_Digit", "PropList.txt"),
]

# Name kinds, matching tavix::unicode::property_kind.
KIND_ANY, KIND_CATEGORIES, KIND_SCRIPT, KIND_BINARY, KIND_SCRIPT_EXTENSIONS = 1, 2, 3, 4, 5


def loose(name):
    return re.sub(r"[\s_\-]", "", name).lower()


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(field):
    if ".." in field:
        a, b = field.split("..")
        return int(a, 16), int(b, 16)
    return int(field, 16), int(field, 16)


def version_of(ucd):
    with open(os.path.join(ucd, "Scripts.txt"), encoding="utf-8") as f:
        m = re.match(r"#\s*Scripts-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not m:
        sys.exit("cannot read the Unicode version from Scripts.txt")
    return m.group(1)


def read_unicode_data(ucd):
    category = bytearray(MAX_CODE)  # 0 = Cn
    upper, lower, title = {}, {}, {}
    cat_index = {c: i for i, c in enumerate(CATEGORIES)}
    range_start = None
    for f in data_lines(os.path.join(ucd, "UnicodeData.txt")):
        code, name, gc = int(f[0], 16), f[1], f[2]
        if name.endswith(", First>"):
            range_start = code
            continue
        first = range_start if name.endswith(", Last>") else code
        range_start = None
        for c in range(first, code + 1):
            category[c] = cat_index[gc]
        if f[12]:
            upper[code] = int(f[12], 16)
        if f[13]:
            lower[code] = int(f[13], 16)
        if f[14]:
            title[code] = int(f[14], 16)
    return category, upper, lower, title


def read_folding(ucd):
    fold = {}
    for f in data_lines(os.path.join(ucd, "CaseFolding.txt")):
        if f[1] in ("C", "S"):
            fold[int(f[0], 16)] = int(f[2], 16)
    return fold


def read_aliases(ucd):
    """Category names (with their groups) and script names from PropertyValueAliases.txt."""
    gc_names, gc_groups, sc_names = {}, {}, {}
    with open(os.path.join(ucd, "PropertyValueAliases.txt"), encoding="utf-8") as f:
        for raw in f:
            body, _, comment = raw.partition("#")
            fields = [x.strip() for x in body.split(";")]
            if len(fields) < 3:
                continue
            if fields[0] == "gc":
                gc_names[fields[1]] = fields[1:]
                if comment.strip():
                    gc_groups[fields[1]] = [m.strip() for m in comment.split("|")]
            elif fields[0] == "sc":
                sc_names[fields[2]] = fields[1:]
    return gc_names, gc_groups, sc_names


def read_scripts(ucd, script_index):
    script = bytearray(MAX_CODE)  # 0 = Unknown
    for f in data_lines(os.path.join(ucd, "Scripts.txt")):
        a, b = code_range(f[0])
        idx = script_index[f[1]]
        for c in range(a, b + 1):
            script[c] = idx
    return script


def read_script_extensions(ucd, script, short_index):
    """The script-extension set of every code point, as a sorted tuple of script indexes."""
    ext = {}
    for f in data_lines(os.path.join(ucd, "ScriptExtensions.txt")):
        a, b = code_range(f[0])
        scripts = tuple(sorted(short_index[n] for n in f[1].split()))
        for c in range(a, b + 1):
            ext[c] = scripts
    return [ext.get(c, (script[c],)) for c in range(MAX_CODE)]


def read_binary(ucd):
    flags = bytearray(MAX_CODE)
    for bit, prop, fname in BINARY:
        seen = False
        for f in data_lines(os.path.join(ucd, fname)):
            if f[1] == prop:
                seen = True
                a, b = code_range(f[0])
                for c in range(a, b + 1):
                    flags[c] |= bit
        if not seen:
            sys.exit(f"{prop} not found in {fname}")
    return flags


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def wrap(items, indent="    ", width=100):
    lines, line = [], indent
    for item in items:
        piece = item + ","
        if len(line) + len(piece) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += piece + " "
    if line.strip():
        lines.append(line.rstrip())
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "src", "unicode_data_tables.cpp")
    version = version_of(ucd)

    category, upper, lower, title = read_unicode_data(ucd)
    fold = read_folding(ucd)
    gc_names, gc_groups, sc_names = read_aliases(ucd)

    # Script 0 is Unknown; the others in order of their long names.
    script_long = ["Unknown"] + sorted(n for n in sc_names if n != "Unknown")
    script_index = {n: i for i, n in enumerate(script_long)}
    if len(script_long) > 192 or len(script_long) > 0xFF:
        sys.exit("more scripts than the class mask of the traits leaves room for")
    script = read_scripts(ucd, script_index)
    short_index = {aliases[0]: script_index[long_name] for long_name, aliases in sc_names.items()}
    extensions = read_script_extensions(ucd, script, short_index)
    flags = read_binary(ucd)

    # Case entries: (fold, upper, lower, title) deltas; entry 0 maps everything to itself.
    case_entries = {(0, 0, 0, 0): 0}
    # Set 0 is {Unknown}, the set of every unassigned code point.
    ext_sets = {(0,): 0}
    records = {}
    record_of = [0] * MAX_CODE
    for c in range(MAX_CODE):
        deltas = (fold.get(c, c) - c, upper.get(c, c) - c, lower.get(c, c) - c, title.get(c, c) - c)
        ce = case_entries.setdefault(deltas, len(case_entries))
        ex = ext_sets.setdefault(extensions[c], len(ext_sets))
        rec = (category[c], script[c], ex, flags[c], ce)
        record_of[c] = records.setdefault(rec, len(records))
    if len(records) > 0xFFFF or len(case_entries) > 0xFFFF or len(ext_sets) > 0xFF:
        sys.exit("too many distinct records for 16-bit indexes")

    leaf_size, mid_size = 1 << LEAF_SHIFT, 1 << MID_SHIFT
    leaves, leaf_of = {}, []
    for start in range(0, MAX_CODE, leaf_size):
        leaf_of.append(leaves.setdefault(tuple(record_of[start:start + leaf_size]), len(leaves)))
    mids, top = {}, []
    for start in range(0, len(leaf_of), mid_size):
        top.append(mids.setdefault(tuple(leaf_of[start:start + mid_size]), len(mids)))
    if len(mids) > 0xFF or len(leaves) > 0xFFFF:
        sys.exit("the stage tables outgrow their index types")
    mid_table = [x for block in sorted(mids, key=mids.get) for x in block]
    leaf_table = [x for block in sorted(leaves, key=leaves.get) for x in block]

    # Property names, folded.
    names = {}

    def add(name, kind, value):
        key = loose(name)
        if key in names and names[key] != (kind, value):
            sys.exit(f"property name {name} means two things")
        names[key] = (kind, value)

    cat_bit = {c: 1 << i for i, c in enumerate(CATEGORIES)}
    for short, aliases in gc_names.items():
        if short in gc_groups:
            mask = 0
            for member in gc_groups[short]:
                mask |= cat_bit[member]
        else:
            mask = cat_bit[short]
        for alias in aliases:
            add(alias, KIND_CATEGORIES, mask)
    add("L&", KIND_CATEGORIES, names[loose("LC")][1])
    # A bare script name means the script extensions, as in Perl; "sc=" selects the script alone.
    for long_name, aliases in sc_names.items():
        for alias in aliases:
            add(alias, KIND_SCRIPT_EXTENSIONS, script_index[long_name])
    prop_aliases = {}
    for f in data_lines(os.path.join(ucd, "PropertyAliases.txt")):
        prop_aliases[f[1]] = f
    for bit, prop, _ in BINARY:
        for alias in prop_aliases.get(prop, [prop]):
            add(alias, KIND_BINARY, bit)
    add("Any", KIND_ANY, 0)
    name_list = sorted(names.items())

    with open(out, "w", encoding="utf-8") as f:
        w = f.write
        w("// SPDX-License-Identifier: MIT\n")
        w(f"// Unicode {version} character data. Generated by tools/gen_unicode_data.py from the\n")
        w("// Unicode Character Database (`make unicode-data` reruns it); do not edit.\n")
        w("#include \"unicode_data_tables.hpp\"\n\n")
        w("namespace tavix {\nnamespace unicode {\nnamespace tables {\n\n")
        w(f"const char version[] = {c_string(version)};\n\n")
        w(f"const std::uint8_t top[{len(top)}] = {{\n{wrap(str(x) for x in top)}\n}};\n\n")
        w(f"const std::uint16_t middle[{len(mid_table)}] = {{\n{wrap(str(x) for x in mid_table)}\n}};\n\n")
        w(f"const std::uint16_t leaves[{len(leaf_table)}] = {{\n{wrap(str(x) for x in leaf_table)}\n}};\n\n")
        recs = sorted(records, key=records.get)
        w(f"const record records[{len(recs)}] = {{\n")
        w(wrap("{%d, %d, %d, %d, %d}" % r for r in recs) + "\n};\n\n")
        sets = sorted(ext_sets, key=ext_sets.get)
        offsets, flat = [], []
        for st in sets:
            offsets.append(len(flat))
            flat.extend(st)
        offsets.append(len(flat))
        w(f"const std::uint16_t extension_offsets[{len(offsets)}] = {{\n{wrap(str(x) for x in offsets)}\n}};\n\n")
        w(f"const std::uint8_t extension_scripts[{len(flat)}] = {{\n{wrap(str(x) for x in flat)}\n}};\n\n")
        ces = sorted(case_entries, key=case_entries.get)
        w(f"const case_entry case_entries[{len(ces)}] = {{\n")
        w(wrap("{%d, %d, %d, %d}" % ce for ce in ces) + "\n};\n\n")
        folding = sorted(c for c, f in fold.items() if f != c)
        w(f"const char32_t folding[{len(folding)}] = {{\n")
        w(wrap("0x%X" % c for c in folding) + "\n};\n\n")
        w(f"const char* const script_names[{len(script_long)}] = {{\n")
        w(wrap(c_string(n) for n in script_long) + "\n};\n\n")
        w(f"const property_name property_names[{len(name_list)}] = {{\n")
        w(wrap("{%s, %d, %du}" % (c_string(k), kind, value) for k, (kind, value) in name_list) + "\n};\n\n")
        w("} // namespace tables\n} // namespace unicode\n} // namespace tavix\n")

    with open(os.path.join(os.path.dirname(out), "unicode_data_tables.hpp"), "w", encoding="utf-8") as f:
        w = f.write
        w("// SPDX-License-Identifier: MIT\n")
        w("// Declarations of the generated Unicode tables (written by tools/gen_unicode_data.py with\n")
        w("// unicode_data_tables.cpp); private to the library.\n")
        w("#ifndef TAVIX_REGEX_SRC_UNICODE_DATA_TABLES_HPP\n#define TAVIX_REGEX_SRC_UNICODE_DATA_TABLES_HPP\n\n")
        w("#include <cstdint>\n\n")
        w("namespace tavix {\nnamespace unicode {\nnamespace tables {\n\n")
        w(f"constexpr unsigned leaf_shift = {LEAF_SHIFT};\n")
        w(f"constexpr unsigned mid_shift = {MID_SHIFT};\n")
        w(f"constexpr std::uint32_t code_limit = 0x{MAX_CODE:X};\n\n")
        w("struct record {\n    std::uint8_t category;\n    std::uint8_t script;\n"
          "    std::uint8_t extensions; // script-extension set\n"
          "    std::uint8_t flags;      // binary_property bits\n    std::uint16_t case_index;\n};\n\n")
        w("// Simple mappings as differences from the code point.\n")
        w("struct case_entry {\n    std::int32_t fold;\n    std::int32_t upper;\n"
          "    std::int32_t lower;\n    std::int32_t title;\n};\n\n")
        w("// A loose name (lower case, no '_', '-' or space); kind is a property_kind.\n")
        w("struct property_name {\n    const char* name;\n    std::uint8_t kind;\n    std::uint32_t value;\n};\n\n")
        w("extern const char version[];\n")
        w(f"extern const std::uint8_t top[{len(top)}];\n")
        w(f"extern const std::uint16_t middle[{len(mid_table)}];\n")
        w(f"extern const std::uint16_t leaves[{len(leaf_table)}];\n")
        w(f"extern const record records[{len(records)}];\n")
        w(f"extern const case_entry case_entries[{len(case_entries)}];\n")
        w("// Set i holds extension_scripts[extension_offsets[i]] up to extension_offsets[i + 1].\n")
        w(f"extern const std::uint16_t extension_offsets[{len(ext_sets) + 1}];\n")
        w(f"extern const std::uint8_t extension_scripts[{sum(len(x) for x in ext_sets)}];\n")
        n_folding = sum(1 for c, f in fold.items() if f != c)
        w("// Ascending: every code point whose simple fold is another code point.\n")
        w(f"constexpr unsigned folding_count = {n_folding};\n")
        w(f"extern const char32_t folding[{n_folding}];\n")
        w(f"constexpr std::uint16_t script_count = {len(script_long)};\n")
        w(f"extern const char* const script_names[{len(script_long)}];\n")
        w(f"constexpr unsigned property_name_count = {len(name_list)};\n")
        w(f"extern const property_name property_names[{len(name_list)}];\n\n")
        w("} // namespace tables\n} // namespace unicode\n} // namespace tavix\n\n#endif\n")

    print(f"Unicode {version}: {len(mids)} middle blocks, {len(leaves)} leaves of {leaf_size}, "
          f"{len(records)} records, {len(case_entries)} case entries, {len(script_long)} scripts, "
          f"{len(name_list)} names -> {out}")


if __name__ == "__main__":
    main()
