// SPDX-License-Identifier: MIT
// The compiled-program format, read back from programs the compiler built: records at aligned
// offsets, links turned into pointers, the match state followed by the pattern copy, and the
// dump that prints them.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/program_dump.hpp>
#include <tavix/regex/v4/states.hpp>

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavix::re_detail;

// Returns the storage as bytes, so that differences between pointers into it come out in bytes.
// The pointer is only good while e keeps its current program.
template <class charT>
const unsigned char* storage_of(const tavix::basic_regex<charT>& e)
{
    return static_cast<const unsigned char*>(e.get_data().m_data.data());
}

// Byte distance of s from the start of e's storage. The state must belong to e itself: subtracting
// pointers into two different programs has no meaning.
template <class charT>
std::size_t offset_of(const tavix::basic_regex<charT>& e, const re_syntax_base* s)
{
    return std::size_t(reinterpret_cast<const unsigned char*>(s) - storage_of(e));
}

// The states in chain order.
template <class charT>
std::vector<const re_syntax_base*> chain_of(const tavix::basic_regex<charT>& e)
{
    // Follows next.p only, never the alt links, until a null link. A program without a first state
    // gives an empty vector.
    std::vector<const re_syntax_base*> states;
    for (const re_syntax_base* s = e.get_data().m_first_state; s; s = s->next.p)
        states.push_back(s);
    return states;
}

// The dump's state lines: each starts with the state's offset in storage, in chain order.
template <class charT>
void expect_dump_offsets_match_the_chain(const tavix::basic_regex<charT>& e)
{
    std::istringstream dump(dump_program(e.get_data()));
    std::string line;
    std::getline(dump, line); // header
    std::getline(dump, line);
    EXPECT_EQ(line.rfind("engine: ", 0), 0u) << "the engine line follows the header: " << line;
    for (const re_syntax_base* s : chain_of(e)) {
        // A failed ASSERT returns from this helper alone, not from the calling test, and it needs
        // a function that returns void.
        ASSERT_TRUE(std::getline(dump, line));
        // The offset is the text before the first space, so "32 match" gives "32".
        EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(offset_of(e, s))) << line;
    }
    EXPECT_FALSE(std::getline(dump, line)) << "a line for no state: " << line;
}

TEST(program_format_test, imbued_expression_has_an_empty_program)
{
    tavix::regex e("abc");
    // A pattern is compiled first so that imbue has a program to discard. The checks below would
    // prove little on an expression that never had one.
    e.imbue(std::locale());
    const auto& d = e.get_data();
    EXPECT_EQ(d.m_status, tavix::regex_constants::error_empty);
    EXPECT_EQ(d.m_mark_count, 0u);
    EXPECT_EQ(d.m_first_state, nullptr);
    EXPECT_EQ(d.m_data.size(), 0u);
}

TEST(program_format_test, single_literal_then_match_then_pattern_text)
{
    const tavix::regex e("a");
    const std::vector<const re_syntax_base*> states = chain_of(e);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], e.get_data().m_first_state);
    EXPECT_EQ(offset_of(e, states[0]), 0u);
    EXPECT_EQ(states[1]->type, syntax_element_match);
    EXPECT_EQ(offset_of(e, states[1]) % padding_size, 0u) << "records start on the alignment unit";
    // The pattern copy follows the match state and ends the storage.
    EXPECT_EQ(reinterpret_cast<const char*>(states[1] + 1), e.get_data().m_expression);
    EXPECT_STREQ(e.get_data().m_expression, "a");
    // The copy is 'a' and its terminator, two characters, so m_expression + 2 must be the very
    // end: no padding follows the pattern.
    EXPECT_EQ(storage_of(e) + e.get_data().m_data.size(), reinterpret_cast<const unsigned char*>(e.get_data().m_expression + 2));
    // The whole dump is compared here, so the 32 also fixes the room the literal's record takes.
    // marks=1 for a pattern without groups shows that the whole match is counted.
    EXPECT_EQ(dump_program(e.get_data()), "restart=any null=0 marks=1 map=[a]\n"
                                          "engine: regular, automaton\n"
                                          "0 literal \"a\"\n"
                                          "32 match\n");
}

TEST(program_format_test, alternation_shape_links_alt_and_jump)
{
    // (a)|b : alt->b', startmark(1), literal a, endmark(1), jump->match, b': literal b, match
    const tavix::regex e("(a)|b");
    const std::vector<const re_syntax_base*> s = chain_of(e);
    ASSERT_EQ(s.size(), 7u);
    const syntax_element_type kinds[] = {syntax_element_alt,     syntax_element_startmark, syntax_element_literal,
                                         syntax_element_endmark, syntax_element_jump,      syntax_element_literal,
                                         syntax_element_match};
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(s[i]->type, kinds[i]) << "state " << i;
    // The first branch is reached through next and the second through alt, here the literal b. The
    // jump that closes the first branch then passes over that literal to the match state.
    EXPECT_EQ(static_cast<const re_alt*>(s[0])->alt.p, s[5]);
    EXPECT_EQ(static_cast<const re_jump*>(s[4])->alt.p, s[6]);
    EXPECT_EQ(static_cast<const re_brace*>(s[1])->index, 1);
    EXPECT_EQ(static_cast<const re_brace*>(s[3])->index, 1);
    // Compared for equality rather than tested for a bit: 'a' may start only the first branch and
    // 'b' only the second, so neither entry may carry both masks.
    EXPECT_EQ(unsigned(static_cast<const re_alt*>(s[0])->_map['a']), unsigned(mask_next));
    EXPECT_EQ(unsigned(static_cast<const re_alt*>(s[0])->_map['b']), unsigned(mask_alt));
    for (const re_syntax_base* state : s) {
        if (state->type != syntax_element_match) {
            EXPECT_NE(state->next.p, nullptr) << "only match ends the chain";
        }
    }

    const std::string dump = dump_program(e.get_data());
    // Offsets past the first state are computed, not written out, so the expectation does not
    // depend on record sizes.
    const std::string expected = "restart=any null=0 marks=2 map=[a-b]\n"
                                 "engine: regular, automaton\n"
                                 "0 alt alt=" + std::to_string(offset_of(e, s[5])) + " null=0 next=[a] skip=[b]\n";
    EXPECT_EQ(dump.substr(0, expected.size()), expected) << dump;
    // The closing newline makes the number match whole; without it an offset of 12 would also be
    // found in 128.
    EXPECT_NE(dump.find(" jump alt=" + std::to_string(offset_of(e, s[6])) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" startmark index=1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" endmark index=1\n"), std::string::npos) << dump;
    expect_dump_offsets_match_the_chain(e);
}

TEST(program_format_test, wide_long_set_data_reads_back)
{
    // [a-z] in a wide program: no singles, one range "a" "z", each zero-terminated.
    const tavix::wregex e(L"[a-z]");
    const std::vector<const re_syntax_base*> s = chain_of(e);
    ASSERT_EQ(s.size(), 2u);
    // Has to stop the test on failure, since the cast below is valid only for a long set.
    ASSERT_EQ(s[0]->type, syntax_element_long_set);
    // The class type must be the one from the program's own traits: it is part of the record's
    // type, and set + 1 finds the characters only if the size is right.
    typedef re_set_long<tavix::wregex::traits_type::char_class_type> long_set;
    const long_set* set = static_cast<const long_set*>(s[0]);
    EXPECT_EQ(set->csingles, 0u);
    EXPECT_EQ(set->cranges, 1u);
    EXPECT_TRUE(set->singleton);
    const wchar_t* data = reinterpret_cast<const wchar_t*>(set + 1);
    // Both strings are built with explicit lengths because the data holds zeros, at which a C
    // string comparison would stop after "a".
    EXPECT_EQ(std::wstring(data, data + 4), (std::wstring{L'a', 0, L'z', 0}));
    const std::string dump = dump_program(e.get_data());
    EXPECT_NE(dump.find("0 long_set singles=0 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\"-\"z\"\n"),
              std::string::npos)
        << dump;
    expect_dump_offsets_match_the_chain(e);
}

TEST(program_format_test, wide_characters_and_controls_are_escaped)
{
    const tavix::wregex e(std::wstring(L"\u00e9\n\"") + wchar_t(0x1F600));
    const std::string dump = dump_program(e.get_data());
    // Three forms of escape: two hex digits for e9 and 0a, a backslash before the quote, and
    // braces for 1f600, which does not fit in two digits.
    EXPECT_NE(dump.find("0 literal \"\\xe9\\x0a\\\"\\x{1f600}\"\n"), std::string::npos) << dump;
    expect_dump_offsets_match_the_chain(e);
}

TEST(program_format_test, start_map_ranges_ignore_the_filled_marker)
{
    // Entry 0 of a filled map carries the filled marker; it is printed only when 0 itself is in.
    const tavix::regex without_nul("[-0-9]");
    // Exact equality shows that the entry holds the marker and neither of the bits that would
    // admit character 0.
    ASSERT_EQ(unsigned(without_nul.get_data().m_startmap[0]), unsigned(mask_filled));
    // The '-' member is escaped because a bare one joins the ends of a range. It stays apart from
    // 0-9, as '.' and '/' lie between them.
    EXPECT_EQ(dump_map(without_nul.get_data().m_startmap, mask_both), "\\-,0-9");
    const std::string dump = dump_program(without_nul.get_data());
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "restart=any null=0 marks=1 map=[\\-,0-9]");
    const tavix::regex with_nul("[-0-9\\x{0}]");
    // With 0 in the set its entry has branch bits beside any marker, so it is listed, first
    // because the map is read in character order.
    EXPECT_EQ(dump_map(with_nul.get_data().m_startmap, mask_both), "\\x00,\\-,0-9");
}

} // namespace
