// SPDX-License-Identifier: MIT
// u8_iterator: the units it reads from well-formed, malformed and truncated UTF-8, the same units
// walking back as forward over any bytes, no read outside the text (the text lives in a heap
// block of exactly its size, so the address sanitizer sees a stray read), and the encoder that
// gives invalid bytes back unchanged.
#include <tavix/regex/v4/u8_iterator.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

typedef tavix::u8_iterator<const char*> it;

constexpr std::uint32_t bad(unsigned byte) { return tavix::u8_invalid_base + byte; }

struct decode_case {
    const char* name;
    std::string bytes;
    std::vector<std::uint32_t> units;
};

void PrintTo(const decode_case& c, std::ostream* os) { *os << c.name; }

const decode_case decode_cases[] = {
    {"ascii", "az", {'a', 'z'}},
    {"two_byte", "\xC3\xA9", {0xE9}},
    {"three_byte", "\xE2\x82\xAC", {0x20AC}},
    {"four_byte", "\xF0\x9F\x98\x80", {0x1F600}},
    {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
    {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", {'a', 0xE9, 0x20AC, 0x1F600, 'z'}},
    {"nul_is_a_character", std::string("a\0b", 3), {'a', 0, 'b'}},
    // Each byte that starts no well-formed unit is one unit of its own.
    {"lone_continuation", "\x80" "a", {bad(0x80), 'a'}},
    {"overlong_two", "\xC0\xAF", {bad(0xC0), bad(0xAF)}},
    {"overlong_three", "\xE0\x80\xAF", {bad(0xE0), bad(0x80), bad(0xAF)}},
    {"overlong_four", "\xF0\x8F\xBF\xBF", {bad(0xF0), bad(0x8F), bad(0xBF), bad(0xBF)}},
    {"surrogate", "\xED\xA0\x80", {bad(0xED), bad(0xA0), bad(0x80)}},
    {"past_10FFFF", "\xF4\x90\x80\x80", {bad(0xF4), bad(0x90), bad(0x80), bad(0x80)}},
    {"never_a_lead", "\xF5\xFF\xFE", {bad(0xF5), bad(0xFF), bad(0xFE)}},
    {"lead_then_ascii", "\xC3" "a", {bad(0xC3), 'a'}},
    {"too_many_continuations", "\xC3\xA9\xA9", {0xE9, bad(0xA9)}},
    // Truncated by the end of the text.
    {"truncated_two", "a\xC3", {'a', bad(0xC3)}},
    {"truncated_four", "\xF0\x9F\x98", {bad(0xF0), bad(0x9F), bad(0x98)}},
};

class u8_decode_test : public ::testing::TestWithParam<decode_case> {};

TEST_P(u8_decode_test, forward_and_backward_give_the_units)
{
    const decode_case& c = GetParam();
    // Exactly the text's bytes on the heap: a read before or past them is an ASan report.
    std::unique_ptr<char[]> block(new char[c.bytes.size()]);
    std::copy(c.bytes.begin(), c.bytes.end(), block.get());
    const char* b = block.get();
    const char* e = b + c.bytes.size();

    std::vector<std::uint32_t> forward;
    std::vector<const char*> starts;
    for (it i(b, b, e), end(e, b, e); i != end; ++i) {
        forward.push_back(static_cast<std::uint32_t>(*i));
        starts.push_back(i.base());
    }
    EXPECT_EQ(forward, c.units);

    std::vector<std::uint32_t> backward;
    std::vector<const char*> back_starts;
    for (it i(e, b, e), begin(b, b, e); i != begin;) {
        --i;
        backward.push_back(static_cast<std::uint32_t>(*i));
        back_starts.push_back(i.base());
    }
    EXPECT_EQ(std::vector<std::uint32_t>(backward.rbegin(), backward.rend()), c.units);
    EXPECT_EQ(std::vector<const char*>(back_starts.rbegin(), back_starts.rend()), starts);
}

INSTANTIATE_TEST_SUITE_P(units, u8_decode_test, ::testing::ValuesIn(decode_cases),
                         [](const ::testing::TestParamInfo<decode_case>& i) { return std::string(i.param.name); });

// Over random bytes biased towards UTF-8 shapes, walking back from every unit start reaches the
// unit starts forward decoding found, and a zigzag never leaves the text.
TEST(u8_iterator_test, backward_agrees_with_forward_on_random_bytes)
{
    const unsigned char alphabet[] = {'a', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                      0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 rng(21);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t n = rng() % 12;
        std::unique_ptr<char[]> block(new char[n + 1]);
        for (std::size_t k = 0; k < n; ++k)
            block[k] = static_cast<char>(alphabet[rng() % sizeof(alphabet)]);
        const char* b = block.get();
        const char* e = b + n;
        std::vector<const char*> starts;
        for (it i(b, b, e), end(e, b, e); i != end; ++i) {
            ASSERT_GE(i.unit_length(), 1u);
            starts.push_back(i.base());
        }
        std::vector<const char*> back;
        for (it i(e, b, e); i.base() != b;)
            back.insert(back.begin(), (--i).base());
        ASSERT_EQ(back, starts) << "round " << round;

        it i(b, b, e);
        for (int step = 0; step < 20; ++step) {
            if (rng() % 2)
                ++i;
            else
                --i;
            ASSERT_TRUE(i.base() >= b && i.base() <= e);
        }
    }
}

TEST(u8_iterator_test, steps_past_either_end_stay_put)
{
    const std::string s = "\xC3\xA9";
    typedef tavix::u8_iterator<std::string::const_iterator> sit;
    sit begin(s.begin(), s.begin(), s.end());
    sit end(s.end(), s.begin(), s.end());
    sit i = begin;
    --i;
    EXPECT_TRUE(i == begin);
    i = end;
    ++i;
    EXPECT_TRUE(i == end);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(end.unit_length(), 0u);
}

TEST(u8_iterator_test, works_over_a_list)
{
    const std::string s = "x\xF0\x9F\x98\x80\xC3";
    const std::list<char> l(s.begin(), s.end());
    typedef tavix::u8_iterator<std::list<char>::const_iterator> lit;
    std::vector<std::uint32_t> units;
    lit end(l.end(), l.begin(), l.end());
    for (lit i(l.begin(), l.begin(), l.end()); i != end; ++i)
        units.push_back(static_cast<std::uint32_t>(*i));
    EXPECT_EQ(units, (std::vector<std::uint32_t>{'x', 0x1F600, bad(0xC3)}));
    lit i = end;
    --i;
    --i;
    EXPECT_EQ(static_cast<std::uint32_t>(*i), 0x1F600u);
}

TEST(u8_iterator_test, encode_round_trips_any_bytes)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string s(rng() % 10, '\0');
        for (char& c : s)
            c = static_cast<char>(rng());
        std::string out;
        for (it i(s.data(), s.data(), s.data() + s.size()), end(s.data() + s.size(), s.data(), s.data() + s.size());
             i != end; ++i)
            tavix::u8_encode(static_cast<std::uint32_t>(*i), std::back_inserter(out));
        ASSERT_EQ(out, s);
    }
    std::string out;
    tavix::u8_encode(0xD800, std::back_inserter(out));
    tavix::u8_encode(0x1F600, std::back_inserter(out));
    EXPECT_EQ(out, "\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

} // namespace
