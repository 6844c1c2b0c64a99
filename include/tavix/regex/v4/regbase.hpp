// SPDX-License-Identifier: MIT
// The syntax options of an expression: a 32-bit bit set. The two lowest bits choose the syntax,
// bits 8-13 are modifiers whose meaning depends on the syntax, bits 16-22 apply to every syntax.
// Every name is declared in regex_constants and, through regbase, at class scope of basic_regex.
#ifndef TAVIX_REGEX_V4_REGBASE_HPP
#define TAVIX_REGEX_V4_REGBASE_HPP

#include <cstdint>

namespace tavix {
namespace regex_constants {

typedef std::uint32_t syntax_option_type;

// Syntax selector.
constexpr syntax_option_type syntax_group_mask = 0x3;
constexpr syntax_option_type perl_group = 0;
constexpr syntax_option_type basic_group = 1;
constexpr syntax_option_type literal = 2;

// Modifiers of the perl group.
constexpr syntax_option_type no_backrefs = 0x100;        // \digit is an octal escape
constexpr syntax_option_type no_perl_extensions = 0x200; // no (? constructs, no non-greedy ?
constexpr syntax_option_type no_multiline = 0x400;       // ^ and $ only at text start and end
constexpr syntax_option_type free_spacing = 0x800;       // white space ignored, # comments
constexpr syntax_option_type dot_matches_newline = 0x1000;
constexpr syntax_option_type dot_excludes_newline = 0x2000; // wins over dot_matches_newline
// Modifiers of the basic group (same bits, other meanings).
constexpr syntax_option_type no_class_names = 0x100;        // [: is ordinary text in a set
constexpr syntax_option_type no_bounded_repeats = 0x200;    // \{ \} are literal braces
constexpr syntax_option_type escaped_plus_question = 0x400; // \+ \? repeat
constexpr syntax_option_type escaped_bar = 0x800;           // \| alternates
constexpr syntax_option_type emacs_extensions = 0x1000;

// Options common to every syntax.
constexpr syntax_option_type no_escape_in_sets = 0x10000;
constexpr syntax_option_type newline_alternation = 0x20000; // accepted, no effect
constexpr syntax_option_type no_throw = 0x40000;            // errors go to the status
constexpr syntax_option_type fail_flag = 0x80000;           // searches report no match
constexpr syntax_option_type icase = 0x100000;
constexpr syntax_option_type collate = 0x200000;            // ranges compare collation keys
constexpr syntax_option_type nosubs = 0x400000;             // groups do not capture

// Named syntaxes.
constexpr syntax_option_type perl = perl_group;
constexpr syntax_option_type normal = perl;
constexpr syntax_option_type ECMAScript = perl;
constexpr syntax_option_type JavaScript = perl;
constexpr syntax_option_type extended = perl_group | no_backrefs | no_perl_extensions
                                        | no_escape_in_sets | collate;
constexpr syntax_option_type egrep = extended;
constexpr syntax_option_type awk = extended;
constexpr syntax_option_type basic = basic_group | no_escape_in_sets | collate;
constexpr syntax_option_type sed = basic;
constexpr syntax_option_type grep = basic;

static_assert(extended == 0x210300, "extended option set");
static_assert(basic == 0x210001, "basic option set");

} // namespace regex_constants

// Base of basic_regex: carries the option names at class scope (regex::icase) and no data.
class regbase {
public:
    typedef regex_constants::syntax_option_type flag_type;

    static constexpr flag_type syntax_group_mask = regex_constants::syntax_group_mask;
    static constexpr flag_type perl_group = regex_constants::perl_group;
    static constexpr flag_type basic_group = regex_constants::basic_group;
    static constexpr flag_type literal = regex_constants::literal;
    static constexpr flag_type no_backrefs = regex_constants::no_backrefs;
    static constexpr flag_type no_perl_extensions = regex_constants::no_perl_extensions;
    static constexpr flag_type no_multiline = regex_constants::no_multiline;
    static constexpr flag_type free_spacing = regex_constants::free_spacing;
    static constexpr flag_type dot_matches_newline = regex_constants::dot_matches_newline;
    static constexpr flag_type dot_excludes_newline = regex_constants::dot_excludes_newline;
    static constexpr flag_type no_class_names = regex_constants::no_class_names;
    static constexpr flag_type no_bounded_repeats = regex_constants::no_bounded_repeats;
    static constexpr flag_type escaped_plus_question = regex_constants::escaped_plus_question;
    static constexpr flag_type escaped_bar = regex_constants::escaped_bar;
    static constexpr flag_type emacs_extensions = regex_constants::emacs_extensions;
    static constexpr flag_type no_escape_in_sets = regex_constants::no_escape_in_sets;
    static constexpr flag_type newline_alternation = regex_constants::newline_alternation;
    static constexpr flag_type no_throw = regex_constants::no_throw;
    static constexpr flag_type fail_flag = regex_constants::fail_flag;
    static constexpr flag_type icase = regex_constants::icase;
    static constexpr flag_type collate = regex_constants::collate;
    static constexpr flag_type nosubs = regex_constants::nosubs;
    static constexpr flag_type perl = regex_constants::perl;
    static constexpr flag_type normal = regex_constants::normal;
    static constexpr flag_type ECMAScript = regex_constants::ECMAScript;
    static constexpr flag_type JavaScript = regex_constants::JavaScript;
    static constexpr flag_type extended = regex_constants::extended;
    static constexpr flag_type egrep = regex_constants::egrep;
    static constexpr flag_type awk = regex_constants::awk;
    static constexpr flag_type basic = regex_constants::basic;
    static constexpr flag_type sed = regex_constants::sed;
    static constexpr flag_type grep = regex_constants::grep;

    regbase() = default;
};

} // namespace tavix

#endif
