// SPDX-License-Identifier: MIT
// The compiled-program format read back through the dump: records laid out by hand in raw
// storage, linked by offsets, turned into pointers, then printed.
#include <tavix/regex/v4/program_dump.hpp>
#include <tavix/regex/v4/states.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tavix::re_detail;

struct plain_traits {
    typedef std::uint32_t char_class_type;
};

template <class charT>
using program = regex_data<charT, plain_traits>;

// Lays out records the way the compiler does: aligned, linked by offsets, then finished by
// turning offsets into pointers and appending match plus the pattern copy.
template <class charT>
class program_builder {
public:
    explicit program_builder(program<charT>& d) : m_data(d) {}

    template <class Record>
    std::size_t append(syntax_element_type kind, std::size_t trailing_bytes = 0)
    {
        m_data.m_data.align();
        std::size_t off = m_data.m_data.size();
        if (m_last != npos)
            at<re_syntax_base>(m_last)->next.i = std::ptrdiff_t(off - m_last);
        void* p = m_data.m_data.extend(sizeof(Record) + trailing_bytes);
        std::memset(p, 0, sizeof(Record) + trailing_bytes);
        static_cast<re_syntax_base*>(p)->type = kind;
        m_last = off;
        return off;
    }

    std::size_t literal(const std::basic_string<charT>& text)
    {
        std::size_t off = append<re_literal>(syntax_element_literal, text.size() * sizeof(charT));
        at<re_literal>(off)->length = static_cast<unsigned>(text.size());
        std::memcpy(at<re_literal>(off) + 1, text.data(), text.size() * sizeof(charT));
        return off;
    }

    void set_alt(std::size_t from, std::size_t to) { at<re_jump>(from)->alt.i = std::ptrdiff_t(to) - std::ptrdiff_t(from); }

    template <class Record>
    Record* at(std::size_t off) { return reinterpret_cast<Record*>(static_cast<unsigned char*>(m_data.m_data.data()) + off); }

    // Appends match and the pattern copy, then converts every link into a pointer.
    std::size_t finish(const std::basic_string<charT>& pattern, const std::vector<std::size_t>& jumps)
    {
        std::size_t match = append<re_syntax_base>(syntax_element_match);
        m_data.m_data.align();
        charT* text = static_cast<charT*>(m_data.m_data.extend((pattern.size() + 1) * sizeof(charT)));
        std::memcpy(text, pattern.c_str(), (pattern.size() + 1) * sizeof(charT));
        m_data.m_expression = text;
        m_data.m_expression_len = std::ptrdiff_t(pattern.size());
        unsigned char* base = static_cast<unsigned char*>(m_data.m_data.data());
        for (std::size_t j : jumps) {
            re_jump* r = at<re_jump>(j);
            r->alt.p = reinterpret_cast<re_syntax_base*>(base + j + r->alt.i);
        }
        re_syntax_base* s = reinterpret_cast<re_syntax_base*>(base);
        while (s->next.i) {
            s->next.p = reinterpret_cast<re_syntax_base*>(reinterpret_cast<unsigned char*>(s) + s->next.i);
            s = s->next.p;
        }
        s->next.p = nullptr;
        m_data.m_first_state = reinterpret_cast<re_syntax_base*>(base);
        m_data.m_status = 0;
        return match;
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);
    program<charT>& m_data;
    std::size_t m_last = npos;
};

TEST(program_format_test, fresh_program_reports_empty)
{
    program<char> d{std::shared_ptr<tavix::regex_traits_wrapper<plain_traits>>()};
    EXPECT_EQ(d.m_status, tavix::regex_constants::error_empty);
    EXPECT_EQ(d.m_mark_count, 0u);
    EXPECT_EQ(d.m_first_state, nullptr);
    EXPECT_EQ(d.m_data.size(), 0u);
}

TEST(program_format_test, single_literal_then_match_then_pattern_text)
{
    program<char> d{std::shared_ptr<tavix::regex_traits_wrapper<plain_traits>>()};
    program_builder<char> b(d);
    b.literal("a");
    std::size_t match = b.finish("a", {});
    d.m_mark_count = 1;
    EXPECT_EQ(match % 4, 0u) << "records start on the alignment unit";
    EXPECT_STREQ(d.m_expression, "a");
    EXPECT_EQ(dump_program(d), "restart=any null=0 marks=1 map=[]\n"
                               "0 literal \"a\"\n"
                               "32 match\n");
}

TEST(program_format_test, alternation_shape_links_alt_and_jump)
{
    // (a)|b : alt->b', startmark(1), literal a, endmark(1), jump->match, b': literal b, match
    program<char> d{std::shared_ptr<tavix::regex_traits_wrapper<plain_traits>>()};
    program_builder<char> b(d);
    std::size_t alt = b.append<re_alt>(syntax_element_alt);
    b.at<re_brace>(b.append<re_brace>(syntax_element_startmark))->index = 1;
    b.literal("a");
    std::size_t close = b.append<re_brace>(syntax_element_endmark);
    b.at<re_brace>(close)->index = 1;
    std::size_t jump = b.append<re_jump>(syntax_element_jump);
    std::size_t second = b.literal("b");
    b.set_alt(alt, second);
    b.at<re_alt>(alt)->_map['a'] = mask_next;
    b.at<re_alt>(alt)->_map['b'] = mask_alt;
    // The jump's target is the match state, appended by finish(); its offset is known now.
    const std::size_t expected_match = (second + sizeof(re_literal) + 1 + padding_mask) & ~padding_mask;
    b.set_alt(jump, expected_match);
    std::size_t match = b.finish("(a)|b", {alt, jump});
    ASSERT_EQ(match, expected_match);
    d.m_mark_count = 2;
    d.m_startmap['a'] = d.m_startmap['b'] = mask_both;

    const std::string dump = dump_program(d);
    const std::string expected = "restart=any null=0 marks=2 map=[a-b]\n"
                                 "0 alt alt=" + std::to_string(second) + " null=0 next=[a] skip=[b]\n";
    EXPECT_EQ(dump.substr(0, expected.size()), expected) << dump;
    EXPECT_NE(dump.find(" jump alt=" + std::to_string(match) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" startmark index=1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" endmark index=1\n"), std::string::npos) << dump;

    int states = 0;
    for (const re_syntax_base* s = d.m_first_state; s; s = s->next.p) {
        ++states;
        if (s->type != syntax_element_match) {
            EXPECT_NE(s->next.p, nullptr) << "only match ends the chain";
        }
    }
    EXPECT_EQ(states, 7);
}

TEST(program_format_test, wide_long_set_data_reads_back)
{
    // [a-z] in a wide program: no singles, one range "a" "z", each zero-terminated.
    program<wchar_t> d{std::shared_ptr<tavix::regex_traits_wrapper<plain_traits>>()};
    program_builder<wchar_t> b(d);
    const wchar_t data[] = {L'a', 0, L'z', 0};
    std::size_t off = b.append<re_set_long<std::uint32_t>>(syntax_element_long_set, sizeof data);
    auto* set = b.at<re_set_long<std::uint32_t>>(off);
    set->cranges = 1;
    set->singleton = true;
    std::memcpy(set + 1, data, sizeof data);
    b.finish(L"[a-z]", {});
    const std::string dump = dump_program(d);
    EXPECT_NE(dump.find("0 long_set singles=0 ranges=1 equivs=0 classes=0x0 isnot=0 singleton=1 \"a\"-\"z\"\n"),
              std::string::npos)
        << dump;
}

TEST(program_format_test, wide_characters_and_controls_are_escaped)
{
    program<wchar_t> d{std::shared_ptr<tavix::regex_traits_wrapper<plain_traits>>()};
    program_builder<wchar_t> b(d);
    b.literal(std::wstring(L"\u00e9\n\"") + wchar_t(0x1F600));
    b.finish(L"x", {});
    EXPECT_NE(dump_program(d).find("literal \"\\xe9\\x0a\\\"\\x{1f600}\""), std::string::npos) << dump_program(d);
}

TEST(program_format_test, start_map_ranges_ignore_the_filled_marker)
{
    unsigned char map[256] = {};
    map[0] = mask_filled;
    for (int c = '0'; c <= '9'; ++c)
        map[c] = mask_both;
    map['-'] = mask_both;
    EXPECT_EQ(dump_map(map, mask_both), "\\-,0-9");
    map[0] |= mask_next;
    EXPECT_EQ(dump_map(map, mask_both), "\\x00,\\-,0-9");
}

} // namespace
