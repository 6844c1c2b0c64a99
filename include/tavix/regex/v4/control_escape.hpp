// SPDX-License-Identifier: MIT
// The control escapes: the characters that "\a", "\e", "\f", "\n", "\r", "\t", "\v" and "\cX"
// stand for. The pattern parser knows an escape by the traits' escape role of its letter, the
// format-string interpreter by the default letter itself; both read this one table. What the
// two treat differently ("\b", "\c" at the end of the text, "\x", octal, references) stays with
// each of them.
#ifndef TAVIX_REGEX_V4_CONTROL_ESCAPE_HPP
#define TAVIX_REGEX_V4_CONTROL_ESCAPE_HPP

#include <tavix/regex/v4/syntax_type.hpp>

namespace tavix {
namespace re_detail {

struct control_escape {
    regex_constants::escape_syntax_type role; // the escape role of the letter (pattern side)
    char letter;                              // the role's default letter (format side)
    unsigned char code;                       // the character the escape stands for
};

constexpr control_escape control_escapes[] = {
    {regex_constants::escape_type_control_a, 'a', 7},  {regex_constants::escape_type_control_f, 'f', 12},
    {regex_constants::escape_type_control_n, 'n', 10}, {regex_constants::escape_type_control_r, 'r', 13},
    {regex_constants::escape_type_control_t, 't', 9},  {regex_constants::escape_type_control_v, 'v', 11},
    {regex_constants::escape_type_e, 'e', 27},
};

// The character of the control escape with this role, or -1 when the role names none.
constexpr int control_escape_by_role(regex_constants::escape_syntax_type role)
{
    for (const control_escape& e : control_escapes) {
        if (e.role == role)
            return e.code;
    }
    return -1;
}

// The character of the control escape with this default letter, or -1 when it names none.
template <class charT>
int control_escape_by_letter(charT c)
{
    for (const control_escape& e : control_escapes) {
        if (c == static_cast<charT>(e.letter))
            return e.code;
    }
    return -1;
}

// "\cX": the value of X modulo 32, as the remainder of a truncating division of its signed
// value, so that a negative character gives a negative remainder.
template <class charT>
charT ascii_control(charT c)
{
    return static_cast<charT>(static_cast<long>(c) % 32);
}

} // namespace re_detail
} // namespace tavix

#endif
