// SPDX-License-Identifier: MIT
// Compiled programs: pattern -> expected program summary (header line, then the states with
// links as state numbers), for literals, repeats, alternation, inline options, assertions,
// conditionals, sets and the final analysis. Every narrow program without a set must come out
// identical when compiled wide; sets have their own narrow and wide tables.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace tavix::regex_constants;
using compile_support::widen;

// One row of a program table. program_cases, narrow_set_cases and wide_set_cases share this
// layout, and rows are filled by position, so a field moved here silently changes the meaning of
// every row: three of the four fields are plain C strings and would still convert. The strings are
// literals, so a row copied by the test framework carries only pointers that stay valid for the
// whole run.
struct program_case {
    // Written as a C++ literal, so each backslash of the expression is doubled. It is handed over
    // as a NUL-terminated string, so a zero character has to be spelled as an escape, as in
    // "[\\x00a]"; a real NUL would end the pattern early.
    const char* pattern;
    // Goes to the constructor unchanged and can alone decide the program. "a b # note" compiles to
    // the literal "ab" under free_spacing, but to a literal of the whole text under perl.
    syntax_option_type flags;
    // Expected result of the final analysis. marks counts the whole match too, so "(a)|b" has
    // marks=2. null=3 means the analysis does not rule out an empty match, not that one exists:
    // "a{2,}" needs two characters, yet expects null=3 and the full map, because the skip branch
    // of a repeat is followed whatever its minimum is. "abc*" begins with a fixed literal and so
    // has null=0 and map=[a].
    const char* header;
    // States are separated by " | " and numbered from #0, and alt=#n names one of them, so adding
    // a state to a row shifts the links past it. In "abc*" #0 is "ab", #1 the repeat, #2 "c", #3
    // the jump back to #1 and #4 the match, which the repeat leaves to by alt=#4. In a state, null
    // has bit 1 when the next branch can be empty and bit 2 when the skip branch can: the second
    // alt of "a||b" has null=1, the repeat of "abc*" has null=2.
    const char* states;
};

// The test framework finds this function by argument-dependent lookup, so it must stay in the
// namespace of program_case; without it a failing row would be shown as raw bytes. The expected
// strings are left out because a failed comparison prints them anyway. std::hex sticks to the
// stream, which belongs to the caller, so std::dec has to put it back.
void PrintTo(const program_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec;
}

// The index of a startmark tells the kind of group: a positive number captures, 0 does not, -1 and
// -2 are positive and negative assertions, -3 is an independent group and -4 a conditional. The
// jump after -1, -2 and -3 leads to the matching endmark. backstep holds the width to step back:
// in "(?<=(?=xy)a(?<!b)c)d" the inner assertions count as zero, which leaves a and c, so 2. An
// option such as (?s) still emits an empty index=0 pair, which takes two state numbers, while (?i)
// puts a toggle_case between them.
const program_case program_cases[] = {
    // Literals and repeats: only the last character of a literal run repeats; a group repeats whole.
    {"a", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a\" | match"},
    {"abc", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"abc\" | match"},
    {"abc*", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"ab\" | char_rep min=0 max=inf id=0 leading=0 greedy=1 alt=#4 null=2 next=[c] skip=[\\x00-\\xff] | literal \"c\" | jump alt=#1 | match"},
    {"ab+", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a\" | char_rep min=1 max=inf id=0 leading=0 greedy=1 alt=#4 null=2 next=[b] skip=[\\x00-\\xff] | literal \"b\" | jump alt=#1 | match"},
    {"(ab)+", perl,
     "restart=any null=3 marks=2 map=[\\x00-\\xff]",
     "rep min=1 max=inf id=0 leading=0 greedy=1 alt=#5 null=2 next=[a] skip=[\\x00-\\xff] | startmark index=1 | literal \"ab\" | endmark index=1 | jump alt=#0 | match"},
    {"a{2,}", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "char_rep min=2 max=inf id=0 leading=1 greedy=1 alt=#3 null=2 next=[a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#0 | match"},
    {"a{ 2 , 3 }", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "char_rep min=2 max=3 id=0 leading=1 greedy=1 alt=#3 null=2 next=[a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#0 | match"},
    {"a*?", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "char_rep min=0 max=inf id=0 leading=1 greedy=0 alt=#3 null=2 next=[a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#0 | match"},
    {"a{2,}", extended,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "char_rep min=2 max=inf id=0 leading=1 greedy=1 alt=#3 null=2 next=[a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#0 | match"},
    // Alternation: alt before each alternative but the last, jumps to the end.
    {"(a)|b", perl,
     "restart=any null=0 marks=2 map=[a-b]",
     "alt alt=#5 null=0 next=[a] skip=[b] | startmark index=1 | literal \"a\" | endmark index=1 | jump alt=#6 | literal \"b\" | match"},
    {"a||b", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "alt alt=#3 null=2 next=[a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#6 | alt alt=#5 null=1 next=[\\x00-\\xff] skip=[b] | jump alt=#6 | literal \"b\" | match"},
    {"(?:a|b)c", perl,
     "restart=any null=0 marks=1 map=[a-b]",
     "startmark index=0 | alt alt=#4 null=0 next=[a] skip=[b] | literal \"a\" | jump alt=#5 | literal \"b\" | endmark index=0 | literal \"c\" | match"},
    {"(a|b)*c", perl,
     "restart=any null=0 marks=2 map=[a-c]",
     "rep min=0 max=inf id=0 leading=0 greedy=1 alt=#8 null=0 next=[a-b] skip=[c] | startmark index=1 | alt alt=#5 null=0 next=[a] skip=[b] | literal \"a\" | jump alt=#6 | literal \"b\" | endmark index=1 | jump alt=#0 | literal \"c\" | match"},
    // Inline options and their toggle_case states.
    {"(?i)a(?-i)b", perl,
     "restart=any null=0 marks=1 map=[A,a]",
     "startmark index=0 | toggle_case icase=1 | endmark index=0 | literal \"a\" | startmark index=0 | toggle_case icase=0 | endmark index=0 | literal \"b\" | match"},
    {"(a(?i)b|c)d", perl,
     "restart=any null=0 marks=2 map=[C,a,c]",
     "startmark index=1 | alt alt=#8 null=0 next=[a] skip=[C,c] | literal \"a\" | startmark index=0 | toggle_case icase=1 | endmark index=0 | literal \"b\" | jump alt=#10 | toggle_case icase=1 | literal \"c\" | toggle_case icase=0 | endmark index=1 | literal \"d\" | match"},
    {"(?i:a)b", perl,
     "restart=any null=0 marks=1 map=[A,a]",
     "startmark index=0 | toggle_case icase=1 | literal \"a\" | toggle_case icase=0 | endmark index=0 | literal \"b\" | match"},
    {"(?s).(?-s).", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "startmark index=0 | endmark index=0 | wild mask=2 | startmark index=0 | endmark index=0 | wild mask=0 | match"},
    {"(?x)a b", perl,
     "restart=any null=0 marks=1 map=[a]",
     "startmark index=0 | endmark index=0 | literal \"ab\" | match"},
    // Comments and free spacing.
    {"(?#comment)a", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a\" | match"},
    {"(?#open", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "match"},
    {"a b # note", free_spacing,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"ab\" | match"},
    {"a\\ b", free_spacing,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a b\" | match"},
    {"a b # note", perl,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a b # note\" | match"},
    {"a b", no_perl_extensions | free_spacing,
     "restart=any null=0 marks=1 map=[a]",
     "literal \"a b\" | match"},
    // Assertions, independent sub-expressions and conditionals.
    {"(?=a)b", perl,
     "restart=any null=0 marks=1 map=[b]",
     "startmark index=-1 | jump alt=#3 | literal \"a\" | endmark index=-1 | literal \"b\" | match"},
    {"(?!a)b", perl,
     "restart=any null=0 marks=1 map=[b]",
     "startmark index=-2 | jump alt=#3 | literal \"a\" | endmark index=-2 | literal \"b\" | match"},
    {"(?>ab)", perl,
     "restart=any null=0 marks=1 map=[a]",
     "startmark index=-3 | jump alt=#3 | literal \"ab\" | endmark index=-3 | match"},
    {"(?<=)", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "startmark index=-1 | jump alt=#3 | backstep index=0 | endmark index=-1 | match"},
    {"(?<=ab)c", perl,
     "restart=any null=0 marks=1 map=[c]",
     "startmark index=-1 | jump alt=#4 | backstep index=2 | literal \"ab\" | endmark index=-1 | literal \"c\" | match"},
    {"(?<=a|bc)c", perl,
     "restart=any null=0 marks=1 map=[c]",
     "startmark index=-1 | jump alt=#7 | backstep index=1 | alt alt=#6 null=0 next=[a] skip=[b] | literal \"a\" | jump alt=#7 | literal \"bc\" | endmark index=-1 | literal \"c\" | match"},
    {"(?<=(?=xy)a(?<!b)c)d", perl,
     "restart=any null=0 marks=1 map=[d]",
     "startmark index=-1 | jump alt=#14 | backstep index=2 | startmark index=-1 | jump alt=#6 | literal \"xy\" | endmark index=-1 | literal \"a\" | startmark index=-2 | jump alt=#12 | backstep index=1 | literal \"b\" | endmark index=-2 | literal \"c\" | endmark index=-1 | literal \"d\" | match"},
    {"(?(1)a)", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "startmark index=-4 | alt alt=#4 null=2 next=[a] skip=[\\x00-\\xff] | assert_backref index=1 | literal \"a\" | endmark index=-4 | match"},
    {"(a)(?(1)a|b)", perl,
     "restart=any null=0 marks=2 map=[a]",
     "startmark index=1 | literal \"a\" | endmark index=1 | startmark index=-4 | alt alt=#8 null=0 next=[a] skip=[b] | assert_backref index=1 | literal \"a\" | jump alt=#9 | literal \"b\" | endmark index=-4 | match"},
    {"(?(?=a)a|b)", perl,
     "restart=any null=0 marks=1 map=[a-b]",
     "startmark index=-4 | alt alt=#8 null=0 next=[a] skip=[b] | startmark index=-1 | jump alt=#5 | literal \"a\" | endmark index=-1 | literal \"a\" | jump alt=#9 | literal \"b\" | endmark index=-4 | match"},
    {"(?(?<!a)b)", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "startmark index=-4 | alt alt=#8 null=2 next=[b] skip=[\\x00-\\xff] | startmark index=-2 | jump alt=#6 | backstep index=1 | literal \"a\" | endmark index=-2 | literal \"b\" | endmark index=-4 | match"},
    // Start maps, restart types and leading repeats.
    {"a*b", perl,
     "restart=any null=0 marks=1 map=[a-b]",
     "char_rep min=0 max=inf id=0 leading=1 greedy=1 possessive alt=#3 null=0 next=[a] skip=[b] | literal \"a\" | jump alt=#0 | literal \"b\" | match"},
    {"(a)\\1*", perl,
     "restart=any null=0 marks=2 map=[a]",
     "startmark index=1 | literal \"a\" | endmark index=1 | rep min=0 max=inf id=0 leading=0 greedy=1 alt=#6 null=3 next=[\\x00-\\xff] skip=[\\x00-\\xff] | backref index=1 | jump alt=#3 | match"},
    {"a?", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "char_rep min=0 max=1 id=0 leading=1 greedy=1 alt=#3 null=2 next=[a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#0 | match"},
    {"^abc", perl,
     "restart=line null=0 marks=1 map=[a]",
     "start_line | literal \"abc\" | match"},
    {"\\Gabc", perl,
     "restart=continue null=0 marks=1 map=[a]",
     "restart_continue | literal \"abc\" | match"},
    {"(\\bx)", perl,
     "restart=any null=0 marks=2 map=[x]",
     "startmark index=1 | word_boundary | literal \"x\" | endmark index=1 | match"},
    {"\\Aa", perl,
     "restart=buf null=0 marks=1 map=[a]",
     "buffer_start | literal \"a\" | match"},
    {"\\<a", perl,
     "restart=word null=0 marks=1 map=[a]",
     "word_start | literal \"a\" | match"},
    {"(?:^)a", perl,
     "restart=line null=0 marks=1 map=[a]",
     "startmark index=0 | start_line | endmark index=0 | literal \"a\" | match"},
    {"x(?i)A", perl,
     "restart=any null=0 marks=1 map=[x]",
     "literal \"x\" | startmark index=0 | toggle_case icase=1 | endmark index=0 | literal \"a\" | match"},
    {"(?i)a*", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "startmark index=0 | toggle_case icase=1 | endmark index=0 | char_rep min=0 max=inf id=0 leading=0 greedy=1 alt=#6 null=2 next=[A,a] skip=[\\x00-\\xff] | literal \"a\" | jump alt=#3 | match"},
    {".*", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "dot_rep min=0 max=inf id=0 leading=1 greedy=1 alt=#3 null=2 next=[\\x00-\\xff] skip=[\\x00-\\xff] | wild mask=1 | jump alt=#0 | match"},
    {"$", perl,
     "restart=any null=3 marks=1 map=[\\x0a,\\x0c-\\x0d,\\x85]",
     "end_line | match"},
    // \Z admits every separator its matcher lets stand before the end, as $ does.
    {"\\Z", perl,
     "restart=any null=3 marks=1 map=[\\x0a,\\x0c-\\x0d,\\x85]",
     "soft_buffer_end | match"},
    {"\\Xa", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "combining | literal \"a\" | match"},
    {"(?:(?:a)*)*b", perl,
     "restart=any null=0 marks=1 map=[a-b]",
     "rep min=0 max=inf id=0 leading=0 greedy=1 alt=#9 null=0 next=[a-b] skip=[b] | startmark index=0 | rep min=0 max=inf id=1 leading=0 greedy=1 alt=#7 null=0 next=[a] skip=[a-b] | startmark index=0 | literal \"a\" | endmark index=0 | jump alt=#2 | endmark index=0 | jump alt=#0 | literal \"b\" | match"},
    // Options: no_multiline anchors and the dot's newline policy.
    {"^a$", no_multiline,
     "restart=buf null=0 marks=1 map=[a]",
     "buffer_start | literal \"a\" | buffer_end | match"},
    {".", dot_matches_newline,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "wild mask=2 | match"},
    {".", dot_excludes_newline,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "wild mask=0 | match"},
    {".", dot_matches_newline | dot_excludes_newline,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "wild mask=0 | match"},
};

// Carries no state; it exists to tie program_cases to the tests below. Any TEST_P added to this
// fixture runs once for each row of that table, so it has to hold for all of them.
class compile_program_test : public ::testing::TestWithParam<program_case> {};

// Checks the char build of each row. The wide test below reuses the same expected strings, so a
// row corrected to suit this test must still hold there.
TEST_P(compile_program_test, narrow)
{
    // The reference points at the parameter the framework keeps for the running test, so no copy
    // is needed.
    const program_case& c = GetParam();
    // No row sets no_throw, so a pattern that fails to compile throws here. The exception leaves
    // the test body and is reported as a failure of this row, before either comparison can look at
    // an empty expression.
    const tavix::regex e(c.pattern, c.flags);
    // EXPECT rather than ASSERT, so that a wrong start map or restart type does not hide the state
    // list, which usually shows where the difference comes from.
    EXPECT_EQ(compile_support::header(e), c.header);
    // This comparison is exact, down to state numbers and repeat ids. A change that emits one more
    // state fails here even when the new program would match the same texts.
    EXPECT_EQ(compile_support::summary(e), c.states);
}

// Holds only for rows whose program does not depend on the character width, so a pattern with a
// set does not belong in program_cases. "\\d+", for example, starts with short_set_rep when narrow
// and long_set_rep when wide, and therefore has a row in each of the two set tables.
TEST_P(compile_program_test, wide_is_the_same_program)
{
    // The same row as in the narrow test, with nothing adjusted for the width.
    const program_case& c = GetParam();
    // Only the pattern is widened. The flags are the same, so any difference in the result comes
    // from the character type.
    const tavix::wregex e(widen(c.pattern), c.flags);
    // The map is written over the values 0 to 255 for wide expressions as well, which is why "."
    // expects [\\x00-\\xff] in both tests.
    EXPECT_EQ(compile_support::header(e), c.header);
    // Literal characters print the same for both widths as well, so c.states needs no wide
    // variant.
    EXPECT_EQ(compile_support::summary(e), c.states);
}

// Without this line the rows would never reach the two tests. Rows are named by position, as in
// table/compile_program_test.narrow/0, so inserting one in the middle renumbers those after it; a
// saved test filter may then select another pattern.
INSTANTIATE_TEST_SUITE_P(table, compile_program_test, ::testing::ValuesIn(program_cases));

// Bracket expressions and class escapes: narrow ones become 256-entry tables unless they hold a
// two-character element; wide ones are always long sets with their strings after the record.
const program_case narrow_set_cases[] = {
    {"[]]", perl,
     "restart=any null=0 marks=1 map=[\\]]",
     "set [\\]] | match"},
    {"[^]]", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\\\,^-\\xff]",
     "set [\\x00-\\\\,^-\\xff] | match"},
    {"[]-a]", perl,
     "restart=any null=0 marks=1 map=[\\]-a]",
     "set [\\]-a] | match"},
    {"[-a]", perl,
     "restart=any null=0 marks=1 map=[\\-,a]",
     "set [\\-,a] | match"},
    {"[a-]", perl,
     "restart=any null=0 marks=1 map=[\\-,a]",
     "set [\\-,a] | match"},
    {"[a-]b]", perl,
     "restart=any null=0 marks=1 map=[\\-,a]",
     "set [\\-,a] | literal \"b]\" | match"},
    {"[[:alpha:]0-9_]", perl,
     "restart=any null=0 marks=1 map=[0-9,A-Z,_,a-z]",
     "set [0-9,A-Z,_,a-z] | match"},
    {"[[:<:]]", perl,
     "restart=word null=3 marks=1 map=[0-9,A-Z,_,a-z]",
     "word_start | match"},
    {"[[:>:]]", perl,
     "restart=any null=3 marks=1 map=[\\x00-/,:-@,[-^,`,{-\\xff]",
     "word_end | match"},
    {"[^[:<:]]", perl,
     "restart=word null=3 marks=1 map=[0-9,A-Z,_,a-z]",
     "word_start | match"},
    {"[\\d]", perl,
     "restart=any null=0 marks=1 map=[0-9]",
     "set [0-9] | match"},
    {"[\\w-]", perl,
     "restart=any null=0 marks=1 map=[\\-,0-9,A-Z,_,a-z]",
     "set [\\-,0-9,A-Z,_,a-z] | match"},
    {"[\\n]", perl,
     "restart=any null=0 marks=1 map=[\\x0a]",
     "set [\\x0a] | match"},
    {"[\\b]", perl,
     "restart=any null=0 marks=1 map=[\\x08]",
     "set [\\x08] | match"},
    {"[[.hyphen.]]", perl,
     "restart=any null=0 marks=1 map=[\\-]",
     "set [\\-] | match"},
    {"[[.ch.]]", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=0 \"ch\" | match"},
    {"[a[.ch.]-d]", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "long_set singles=2 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=0 \"a\" \"ch\" \"ch\"-\"d\" | match"},
    {"[a-z]", perl,
     "restart=any null=0 marks=1 map=[a-z]",
     "set [a-z] | match"},
    {"[^a]", perl,
     "restart=any null=0 marks=1 map=[\\x00-`,b-\\xff]",
     "set [\\x00-`,b-\\xff] | match"},
    {"[[=a=]]", perl,
     "restart=any null=0 marks=1 map=[A,a]",
     "set [A,a] | match"},
    {"[\\x00a]", perl,
     "restart=any null=0 marks=1 map=[\\x00,a]",
     "set [\\x00,a] | match"},
    {"[\\Qa]", perl,
     "restart=any null=0 marks=1 map=[Q,a]",
     "set [Q,a] | match"},
    {"\\d+", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "short_set_rep min=1 max=inf id=0 leading=1 greedy=1 alt=#3 null=2 next=[0-9] skip=[\\x00-\\xff] | set [0-9] | jump alt=#0 | match"},
    {"\\D", perl,
     "restart=any null=0 marks=1 map=[\\x00-/,:-\\xff]",
     "set [\\x00-/,:-\\xff] | match"},
    {"\\P{alpha}", perl,
     "restart=any null=0 marks=1 map=[\\x00-@,[-`,{-\\xff]",
     "set [\\x00-@,[-`,{-\\xff] | match"},
    {"\\pd", perl,
     "restart=any null=0 marks=1 map=[0-9]",
     "set [0-9] | match"},
    {"\\w", perl,
     "restart=any null=0 marks=1 map=[0-9,A-Z,_,a-z]",
     "set [0-9,A-Z,_,a-z] | match"},
    {"[A-C]", icase,
     "restart=any null=0 marks=1 map=[A-C,a-c]",
     "set [a-c] | match"},
    {"[[:lower:]]", icase,
     "restart=any null=0 marks=1 map=[A-Z,a-z]",
     "set [A-Z,a-z] | match"},
    {"aBc", icase,
     "restart=any null=0 marks=1 map=[A,a]",
     "literal \"abc\" | match"},
    {"[a-c]", no_escape_in_sets | collate,
     "restart=any null=0 marks=1 map=[a-c]",
     "set [a-c] | match"},
    {"[\\d]", no_escape_in_sets,
     "restart=any null=0 marks=1 map=[0-9]",
     "set [0-9] | match"},
    {"[\\n]", no_escape_in_sets,
     "restart=any null=0 marks=1 map=[\\\\,n]",
     "set [\\\\,n] | match"},
};

// Row for row the same patterns, flags and headers as narrow_set_cases; only the states differ.
// Keep the order, so that an index names one pattern in both: row 5 is "[a-]b]" in each. Negation
// stays a flag (isnot=1) with the excluded members listed, where the narrow table shows the
// complement. Single elements print before ranges whatever the pattern's order: "[[:alpha:]0-9_]"
// gives "_" and then "0"-"9". singleton=0 marks the sets that hold the two-character "ch"; their
// map is full. Classes combine as bits: the value for \\w contains those of alpha (0x400) and \\d
// (0x800).
const program_case wide_set_cases[] = {
    {"[]]", perl,
     "restart=any null=0 marks=1 map=[\\]]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"]\" | match"},
    {"[^]]", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\\\,^-\\xff]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=1 singleton=1 \"]\" | match"},
    {"[]-a]", perl,
     "restart=any null=0 marks=1 map=[\\]-a]",
     "long_set singles=0 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=1 \"]\"-\"a\" | match"},
    {"[-a]", perl,
     "restart=any null=0 marks=1 map=[\\-,a]",
     "long_set singles=2 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"-\" \"a\" | match"},
    {"[a-]", perl,
     "restart=any null=0 marks=1 map=[\\-,a]",
     "long_set singles=2 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\" \"-\" | match"},
    {"[a-]b]", perl,
     "restart=any null=0 marks=1 map=[\\-,a]",
     "long_set singles=2 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\" \"-\" | literal \"b]\" | match"},
    {"[[:alpha:]0-9_]", perl,
     "restart=any null=0 marks=1 map=[0-9,A-Z,_,a-z]",
     "long_set singles=1 ranges=1 equivs=0 classes=0x400 isnot=0 singleton=1 \"_\" \"0\"-\"9\" | match"},
    {"[[:<:]]", perl,
     "restart=word null=3 marks=1 map=[0-9,A-Z,_,a-z]",
     "word_start | match"},
    {"[[:>:]]", perl,
     "restart=any null=3 marks=1 map=[\\x00-/,:-@,[-^,`,{-\\xff]",
     "word_end | match"},
    {"[^[:<:]]", perl,
     "restart=word null=3 marks=1 map=[0-9,A-Z,_,a-z]",
     "word_start | match"},
    {"[\\d]", perl,
     "restart=any null=0 marks=1 map=[0-9]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x800 isnot=0 singleton=1 | match"},
    {"[\\w-]", perl,
     "restart=any null=0 marks=1 map=[\\-,0-9,A-Z,_,a-z]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x2000c00 isnot=0 singleton=1 \"-\" | match"},
    {"[\\n]", perl,
     "restart=any null=0 marks=1 map=[\\x0a]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"\\x0a\" | match"},
    {"[\\b]", perl,
     "restart=any null=0 marks=1 map=[\\x08]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"\\x08\" | match"},
    {"[[.hyphen.]]", perl,
     "restart=any null=0 marks=1 map=[\\-]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"-\" | match"},
    {"[[.ch.]]", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=0 \"ch\" | match"},
    {"[a[.ch.]-d]", perl,
     "restart=any null=0 marks=1 map=[\\x00-\\xff]",
     "long_set singles=2 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=0 \"a\" \"ch\" \"ch\"-\"d\" | match"},
    {"[a-z]", perl,
     "restart=any null=0 marks=1 map=[a-z]",
     "long_set singles=0 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\"-\"z\" | match"},
    {"[^a]", perl,
     "restart=any null=0 marks=1 map=[\\x00-`,b-\\xff]",
     "long_set singles=1 ranges=0 equivs=0 classes=0x0 isnot=1 singleton=1 \"a\" | match"},
    {"[[=a=]]", perl,
     "restart=any null=0 marks=1 map=[A,a]",
     "long_set singles=0 ranges=0 equivs=1 classes=0x0 isnot=0 singleton=1 =\"a\" | match"},
    {"[\\x00a]", perl,
     "restart=any null=0 marks=1 map=[\\x00,a]",
     "long_set singles=2 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"\\x00\" \"a\" | match"},
    {"[\\Qa]", perl,
     "restart=any null=0 marks=1 map=[Q,a]",
     "long_set singles=2 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"Q\" \"a\" | match"},
    {"\\d+", perl,
     "restart=any null=3 marks=1 map=[\\x00-\\xff]",
     "long_set_rep min=1 max=inf id=0 leading=1 greedy=1 alt=#3 null=2 next=[0-9] skip=[\\x00-\\xff] | long_set singles=0 ranges=0 equivs=0 classes=0x800 isnot=0 singleton=1 | jump alt=#0 | match"},
    {"\\D", perl,
     "restart=any null=0 marks=1 map=[\\x00-/,:-\\xff]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x800 isnot=1 singleton=1 | match"},
    {"\\P{alpha}", perl,
     "restart=any null=0 marks=1 map=[\\x00-@,[-`,{-\\xff]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x400 isnot=1 singleton=1 | match"},
    {"\\pd", perl,
     "restart=any null=0 marks=1 map=[0-9]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x800 isnot=0 singleton=1 | match"},
    {"\\w", perl,
     "restart=any null=0 marks=1 map=[0-9,A-Z,_,a-z]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x2000c00 isnot=0 singleton=1 | match"},
    {"[A-C]", icase,
     "restart=any null=0 marks=1 map=[A-C,a-c]",
     "long_set singles=0 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\"-\"c\" | match"},
    {"[[:lower:]]", icase,
     "restart=any null=0 marks=1 map=[A-Z,a-z]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x600 isnot=0 singleton=1 | match"},
    {"aBc", icase,
     "restart=any null=0 marks=1 map=[A,a]",
     "literal \"abc\" | match"},
    {"[a-c]", no_escape_in_sets | collate,
     "restart=any null=0 marks=1 map=[a-c]",
     "long_set singles=0 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\"-\"c\" | match"},
    {"[\\d]", no_escape_in_sets,
     "restart=any null=0 marks=1 map=[0-9]",
     "long_set singles=0 ranges=0 equivs=0 classes=0x800 isnot=0 singleton=1 | match"},
    {"[\\n]", no_escape_in_sets,
     "restart=any null=0 marks=1 map=[\\\\,n]",
     "long_set singles=2 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 \"\\\\\" \"n\" | match"},
};

// The set tests need one fixture per table, because an instantiation feeds its rows to every
// TEST_P of its fixture, and narrow and wide programs expect different states.
class compile_narrow_set_test : public ::testing::TestWithParam<program_case> {};
// Rows without a set in their program, such as "aBc" under icase or "[[:<:]]", expect the same
// states here as in the narrow table.
class compile_wide_set_test : public ::testing::TestWithParam<program_case> {};

// Narrow sets print as their finished membership table, so different spellings give one result:
// "[\\d]", "\\pd" and "[\\d]" under no_escape_in_sets all expect set [0-9].
TEST_P(compile_narrow_set_test, program)
{
    // Rows come from narrow_set_cases, through the instantiation at the end.
    const program_case& c = GetParam();
    // Throws on a pattern that does not compile, since no row asks for no_throw; that fails the
    // row at once.
    const tavix::regex e(c.pattern, c.flags);
    // Under icase the map lists both cases although the set may hold one: "[A-C]" expects
    // map=[A-C,a-c] but set [a-c].
    EXPECT_EQ(compile_support::header(e), c.header);
    // A set with a two-character element cannot be a 256-entry table, so "[[.ch.]]" expects a
    // long_set even here.
    EXPECT_EQ(compile_support::summary(e), c.states);
}

// Checks the record of a wide set by its counts, flags and strings, so it also sees how the set
// was stored: "[-a]" and "[a-]" accept the same characters but list their two singles in a
// different order.
TEST_P(compile_wide_set_test, program)
{
    // Rows come from wide_set_cases.
    const program_case& c = GetParam();
    // The pattern is widened while the flags stay as in the narrow row of the same index.
    const tavix::wregex e(widen(c.pattern), c.flags);
    // The headers equal the narrow ones, so this line shows that the long set yields the same
    // start map below 256 as the table does.
    EXPECT_EQ(compile_support::header(e), c.header);
    // Strings are compared after case folding: "[A-C]" under icase expects the range "a"-"c".
    EXPECT_EQ(compile_support::summary(e), c.states);
}

// The prefix "table" may be used again because the fixture name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(table, compile_narrow_set_test, ::testing::ValuesIn(narrow_set_cases));
// Pair each fixture with its own table: both tables have the same type, so a swap would compile
// and show up only as failing rows.
INSTANTIATE_TEST_SUITE_P(table, compile_wide_set_test, ::testing::ValuesIn(wide_set_cases));

} // namespace
