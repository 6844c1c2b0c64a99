// SPDX-License-Identifier: MIT
// The built-in traits tables: default role strings and role tables, class names, collating-element
// names and combining-mark ranges, with their lookups. Constant data only; the case helpers call
// the C library and so follow its current locale.
#include <tavix/regex/v4/regex_traits_defaults.hpp>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <iterator>

namespace tavix {
namespace re_detail {

namespace {

using namespace regex_constants;

// Indexed by role; "" where a role has no default character.
const char* const default_syntax_strings[syntax_max] = {
    /* 0 */ "", "(", ")", "$", "^",
    /* 5 */ ".", "*", "+", "?", "[",
    /* 10 */ "]", "|", "\\", "#", "-",
    /* 15 */ "{", "}", "0123456789", "b", "B",
    /* 20 */ "<", ">", "", "", "A`",
    /* 25 */ "z'", "\n", ",", "a", "f",
    /* 30 */ "n", "r", "t", "v", "x",
    /* 35 */ "c", ":", "=", "e", "h",
    /* 40 */ "H", "R", "o", "g", "k",
    /* 45 */ "K", "", "E", "Q", "X",
    /* 50 */ "C", "Z", "G", "!", "p",
    /* 55 */ "P", "N",
};
static_assert(sizeof(default_syntax_strings) / sizeof(default_syntax_strings[0]) == syntax_max,
              "one string per role");

// Role tables over the 128 ASCII codes; codes 128 to 255 have role 0.
struct role_tables {
    syntax_type syntax[128];
    escape_syntax_type escape[128];
};

constexpr role_tables make_role_tables()
{
    role_tables t{};
    // Outside an escape.
    t.syntax[static_cast<int>('\n')] = syntax_newline;
    t.syntax[static_cast<int>('!')] = syntax_not;
    t.syntax[static_cast<int>('#')] = syntax_hash;
    t.syntax[static_cast<int>('$')] = syntax_dollar;
    t.syntax[static_cast<int>('(')] = syntax_open_mark;
    t.syntax[static_cast<int>(')')] = syntax_close_mark;
    t.syntax[static_cast<int>('*')] = syntax_star;
    t.syntax[static_cast<int>('+')] = syntax_plus;
    t.syntax[static_cast<int>(',')] = syntax_comma;
    t.syntax[static_cast<int>('-')] = syntax_dash;
    t.syntax[static_cast<int>('.')] = syntax_dot;
    for (int c = '0'; c <= '9'; ++c)
        t.syntax[c] = syntax_digit;
    t.syntax[static_cast<int>(':')] = syntax_colon;
    t.syntax[static_cast<int>('<')] = escape_type_left_word;
    t.syntax[static_cast<int>('=')] = syntax_equal;
    t.syntax[static_cast<int>('>')] = escape_type_right_word;
    t.syntax[static_cast<int>('?')] = syntax_question;
    t.syntax[static_cast<int>('[')] = syntax_open_set;
    t.syntax[static_cast<int>('\\')] = syntax_escape;
    t.syntax[static_cast<int>(']')] = syntax_close_set;
    t.syntax[static_cast<int>('^')] = syntax_caret;
    t.syntax[static_cast<int>('{')] = syntax_open_brace;
    t.syntax[static_cast<int>('|')] = syntax_or;
    t.syntax[static_cast<int>('}')] = syntax_close_brace;

    // After an escape: every letter without a role of its own names a class (lower case) or
    // its complement (upper case).
    for (int c = 'a'; c <= 'z'; ++c)
        t.escape[c] = escape_type_class;
    for (int c = 'A'; c <= 'Z'; ++c)
        t.escape[c] = escape_type_not_class;
    t.escape[static_cast<int>('\'')] = escape_type_end_buffer;
    t.escape[static_cast<int>('(')] = syntax_open_mark;
    t.escape[static_cast<int>(')')] = syntax_close_mark;
    t.escape[static_cast<int>('+')] = syntax_plus;
    for (int c = '0'; c <= '9'; ++c)
        t.escape[c] = escape_type_decimal;
    t.escape[static_cast<int>('<')] = escape_type_left_word;
    t.escape[static_cast<int>('>')] = escape_type_right_word;
    t.escape[static_cast<int>('?')] = syntax_question;
    t.escape[static_cast<int>('A')] = escape_type_start_buffer;
    t.escape[static_cast<int>('B')] = escape_type_not_word_assert;
    t.escape[static_cast<int>('C')] = escape_type_C;
    t.escape[static_cast<int>('E')] = escape_type_E;
    t.escape[static_cast<int>('G')] = escape_type_G;
    t.escape[static_cast<int>('H')] = escape_type_not_horizontal_space;
    t.escape[static_cast<int>('K')] = escape_type_keep;
    t.escape[static_cast<int>('N')] = escape_type_named_char;
    t.escape[static_cast<int>('P')] = escape_type_not_property;
    t.escape[static_cast<int>('Q')] = escape_type_Q;
    t.escape[static_cast<int>('R')] = escape_type_line_break;
    t.escape[static_cast<int>('X')] = escape_type_X;
    t.escape[static_cast<int>('Z')] = escape_type_Z;
    t.escape[static_cast<int>('`')] = escape_type_start_buffer;
    t.escape[static_cast<int>('a')] = escape_type_control_a;
    t.escape[static_cast<int>('b')] = escape_type_word_assert;
    t.escape[static_cast<int>('c')] = escape_type_ascii_control;
    t.escape[static_cast<int>('e')] = escape_type_e;
    t.escape[static_cast<int>('f')] = escape_type_control_f;
    t.escape[static_cast<int>('g')] = escape_type_numbered_ref;
    t.escape[static_cast<int>('h')] = escape_type_horizontal_space;
    t.escape[static_cast<int>('k')] = escape_type_named_ref;
    t.escape[static_cast<int>('n')] = escape_type_control_n;
    t.escape[static_cast<int>('o')] = escape_type_octal;
    t.escape[static_cast<int>('p')] = escape_type_property;
    t.escape[static_cast<int>('r')] = escape_type_control_r;
    t.escape[static_cast<int>('t')] = escape_type_control_t;
    t.escape[static_cast<int>('v')] = escape_type_control_v;
    t.escape[static_cast<int>('x')] = escape_type_hex;
    t.escape[static_cast<int>('z')] = escape_type_end_buffer;
    t.escape[static_cast<int>('{')] = syntax_open_brace;
    t.escape[static_cast<int>('|')] = syntax_or;
    t.escape[static_cast<int>('}')] = syntax_close_brace;
    return t;
}

constexpr role_tables default_roles = make_role_tables();

// Ascending byte order, so that the binary search of get_default_class_id works.
const char* const class_names[default_class_count] = {
    /* 0 */ "alnum", "alpha", "blank", "cntrl", "d",
    /* 5 */ "digit", "graph", "l", "lower", "print",
    /* 10 */ "punct", "s", "space", "u", "unicode",
    /* 15 */ "upper", "w", "word", "xdigit",
};

// The same names as character ranges of both widths, built once from class_names.
template <class charT>
struct class_name_table {
    charT text[default_class_count][8];
    character_pointer_range<charT> ranges[default_class_count];

    class_name_table()
    {
        for (int i = 0; i < default_class_count; ++i) {
            int n = 0;
            for (const char* p = class_names[i]; *p; ++p)
                text[i][n++] = static_cast<charT>(*p);
            ranges[i].p1 = text[i];
            ranges[i].p2 = text[i] + n;
        }
    }
};

template <class charT>
int find_class_id(const charT* p1, const charT* p2)
{
    static const class_name_table<charT> table;
    const character_pointer_range<charT> key = {p1, p2};
    const character_pointer_range<charT>* first = table.ranges;
    const character_pointer_range<charT>* last = table.ranges + default_class_count;
    const character_pointer_range<charT>* found = std::lower_bound(first, last, key);
    if (found != last && *found == key)
        return static_cast<int>(found - first);
    return -1;
}

// Names of the codes 0 to 127, the position being the code; "" terminates.
const char* const def_coll_names[] = {
    /* 0 */ "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "alert",
    /* 8 */ "backspace", "tab", "newline", "vertical-tab", "form-feed", "carriage-return", "SO", "SI",
    /* 16 */ "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
    /* 24 */ "CAN", "EM", "SUB", "ESC", "IS4", "IS3", "IS2", "IS1",
    /* 32 */ "space", "exclamation-mark", "quotation-mark", "number-sign", "dollar-sign",
    /* 37 */ "percent-sign", "ampersand", "apostrophe", "left-parenthesis", "right-parenthesis",
    /* 42 */ "asterisk", "plus-sign", "comma", "hyphen", "period", "slash",
    /* 48 */ "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    /* 58 */ "colon", "semicolon", "less-than-sign", "equals-sign", "greater-than-sign",
    /* 63 */ "question-mark", "commercial-at",
    /* 65 */ "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    /* 78 */ "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    /* 91 */ "left-square-bracket", "backslash", "right-square-bracket", "circumflex",
    /* 95 */ "underscore", "grave-accent",
    /* 97 */ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    /* 110 */ "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    /* 123 */ "left-curly-bracket", "vertical-line", "right-curly-bracket", "tilde", "DEL",
    /* 128 */ "",
};
static_assert(sizeof(def_coll_names) / sizeof(def_coll_names[0]) == 129,
              "128 code names and the terminator");

// Multi-character collating elements; "" terminates.
const char* const def_multi_coll[] = {
    "ae", "Ae", "AE", "ch", "Ch", "CH", "ll", "Ll", "LL", "ss", "Ss",
    "SS", "nj", "Nj", "NJ", "dz", "Dz", "DZ", "lj", "Lj", "LJ", "",
};
static_assert(sizeof(def_multi_coll) / sizeof(def_multi_coll[0]) == 22,
              "21 elements and the terminator");

// Inclusive ranges, ascending, closed by a sentinel that stops every search.
const std::uint16_t combining_ranges[] = {
    0x0300, 0x0361, 0x0483, 0x0486, 0x0903, 0x0903, 0x093E, 0x0940, 0x0949, 0x094C,
    0x0982, 0x0983, 0x09BE, 0x09C0, 0x09C7, 0x09CC, 0x09D7, 0x09D7, 0x0A3E, 0x0A40,
    0x0A83, 0x0A83, 0x0ABE, 0x0AC0, 0x0AC9, 0x0ACC, 0x0B02, 0x0B03, 0x0B3E, 0x0B3E,
    0x0B40, 0x0B40, 0x0B47, 0x0B4C, 0x0B57, 0x0B57, 0x0B83, 0x0B83, 0x0BBE, 0x0BBF,
    0x0BC1, 0x0BCC, 0x0BD7, 0x0BD7, 0x0C01, 0x0C03, 0x0C41, 0x0C44, 0x0C82, 0x0C83,
    0x0CBE, 0x0CBE, 0x0CC0, 0x0CC4, 0x0CC7, 0x0CCB, 0x0CD5, 0x0CD6, 0x0D02, 0x0D03,
    0x0D3E, 0x0D40, 0x0D46, 0x0D4C, 0x0D57, 0x0D57, 0x0F7F, 0x0F7F, 0x20D0, 0x20E1,
    0x3099, 0x309A, 0xFE20, 0xFE23, 0xFFFF, 0xFFFF,
};
static_assert(sizeof(combining_ranges) / sizeof(combining_ranges[0]) == 2 * (37 + 1),
              "37 ranges and the sentinel");

} // namespace

const char* get_default_syntax(regex_constants::syntax_type n)
{
    return n < syntax_max ? default_syntax_strings[n] : "";
}

regex_constants::syntax_type get_default_syntax_type(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 128 ? default_roles.syntax[u] : 0;
}

regex_constants::escape_syntax_type get_default_escape_syntax_type(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 128 ? default_roles.escape[u] : 0;
}

int get_default_class_id(const char* p1, const char* p2)
{
    return find_class_id(p1, p2);
}

int get_default_class_id(const wchar_t* p1, const wchar_t* p2)
{
    return find_class_id(p1, p2);
}

std::string lookup_default_collate_name(const std::string& name)
{
    for (unsigned i = 0; *def_coll_names[i]; ++i) {
        if (name == def_coll_names[i])
            return std::string(1, static_cast<char>(i));
    }
    for (unsigned i = 0; *def_multi_coll[i]; ++i) {
        if (name == def_multi_coll[i])
            return name;
    }
    return std::string();
}

bool is_combining_implementation(std::uint16_t c)
{
    const std::uint16_t* p = combining_ranges;
    while (p[1] < c)
        p += 2;
    return c >= p[0];
}

char do_global_lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

char do_global_upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

wchar_t do_global_lower(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}

wchar_t do_global_upper(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
}

} // namespace re_detail
} // namespace tavix
