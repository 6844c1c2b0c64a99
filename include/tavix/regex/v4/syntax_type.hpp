// SPDX-License-Identifier: MIT
// The syntax roles: one-byte numbers that a traits class gives each pattern character, outside an
// escape (syntax_type) and after the escape character (escape_syntax_type). Both questions share
// one number space, so several names stand for the same value. The numbers are fixed; which
// characters carry them is up to the traits class.
#ifndef TAVIX_REGEX_V4_SYNTAX_TYPE_HPP
#define TAVIX_REGEX_V4_SYNTAX_TYPE_HPP

namespace tavix {
namespace regex_constants {

typedef unsigned char syntax_type;
typedef unsigned char escape_syntax_type;

// Roles outside an escape. The default character of each role is in its comment.
constexpr syntax_type syntax_char = 0;         // every character without another role
constexpr syntax_type syntax_open_mark = 1;    // (
constexpr syntax_type syntax_close_mark = 2;   // )
constexpr syntax_type syntax_dollar = 3;       // $
constexpr syntax_type syntax_caret = 4;        // ^
constexpr syntax_type syntax_dot = 5;          // .
constexpr syntax_type syntax_star = 6;         // *
constexpr syntax_type syntax_plus = 7;         // +
constexpr syntax_type syntax_question = 8;     // ?
constexpr syntax_type syntax_open_set = 9;     // [
constexpr syntax_type syntax_close_set = 10;   // ]
constexpr syntax_type syntax_or = 11;          // vertical bar
constexpr syntax_type syntax_escape = 12;      // backslash
constexpr syntax_type syntax_hash = 13;        // #
constexpr syntax_type syntax_dash = 14;        // -
constexpr syntax_type syntax_open_brace = 15;  // {
constexpr syntax_type syntax_close_brace = 16; // }
constexpr syntax_type syntax_digit = 17;       // 0-9
constexpr syntax_type syntax_newline = 26;     // line feed
constexpr syntax_type syntax_comma = 27;       // ,
constexpr syntax_type syntax_colon = 36;       // :
constexpr syntax_type syntax_equal = 37;       // =
constexpr syntax_type syntax_not = 53;         // !

// Roles after the escape character.
constexpr escape_syntax_type escape_type_identity = 0;        // the character stands for itself
constexpr escape_syntax_type escape_type_unicode = 0;
constexpr escape_syntax_type escape_type_decimal = 17;        // 0-9
constexpr escape_syntax_type escape_type_backref = 17;
constexpr escape_syntax_type escape_type_word_assert = 18;    // b
constexpr escape_syntax_type escape_type_not_word_assert = 19; // B
constexpr escape_syntax_type escape_type_left_word = 20;      // <
constexpr escape_syntax_type escape_type_right_word = 21;     // >
constexpr escape_syntax_type escape_type_class = 22;          // a lower-case letter naming a class
constexpr escape_syntax_type escape_type_not_class = 23;      // an upper-case letter: the complement
constexpr escape_syntax_type escape_type_start_buffer = 24;   // A and grave accent
constexpr escape_syntax_type escape_type_end_buffer = 25;     // z and '
constexpr escape_syntax_type escape_type_control_a = 28;      // a
constexpr escape_syntax_type escape_type_control_f = 29;      // f
constexpr escape_syntax_type escape_type_control_n = 30;      // n
constexpr escape_syntax_type escape_type_control_r = 31;      // r
constexpr escape_syntax_type escape_type_control_t = 32;      // t
constexpr escape_syntax_type escape_type_control_v = 33;      // v
constexpr escape_syntax_type escape_type_hex = 34;            // x
constexpr escape_syntax_type escape_type_ascii_control = 35;  // c
constexpr escape_syntax_type escape_type_e = 38;              // e
constexpr escape_syntax_type escape_type_horizontal_space = 39;     // h
constexpr escape_syntax_type escape_type_not_horizontal_space = 40; // H
constexpr escape_syntax_type escape_type_line_break = 41;           // R
constexpr escape_syntax_type escape_type_octal = 42;                // o
constexpr escape_syntax_type escape_type_numbered_ref = 43;         // g
constexpr escape_syntax_type escape_type_named_ref = 44;            // k
constexpr escape_syntax_type escape_type_keep = 45;                 // K
// 46 is unassigned.
constexpr escape_syntax_type escape_type_E = 47;              // E
constexpr escape_syntax_type escape_type_Q = 48;              // Q
constexpr escape_syntax_type escape_type_X = 49;              // X
constexpr escape_syntax_type escape_type_C = 50;              // C
constexpr escape_syntax_type escape_type_Z = 51;              // Z
constexpr escape_syntax_type escape_type_G = 52;              // G
constexpr escape_syntax_type escape_type_property = 54;       // p
constexpr escape_syntax_type escape_type_not_property = 55;   // P
constexpr escape_syntax_type escape_type_named_char = 56;     // N

// One past the highest role; tables indexed by role have this many entries.
constexpr syntax_type syntax_max = 57;

} // namespace regex_constants
} // namespace tavix

#endif
