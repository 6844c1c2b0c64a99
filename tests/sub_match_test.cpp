// SPDX-License-Identifier: MIT
// sub_match as a value: construction, text, length and the ordering in which an unmatched entry
// comes before every matched one. Needs no expression.
#include <tavix/regex/v4/sub_match.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using tavix::csub_match;
using tavix::wssub_match;

// Sets the three members directly, so a test can pair any range with either flag, including a
// non-empty range marked unmatched.
csub_match make(const char* first, const char* second, bool matched)
{
    csub_match m;
    m.first = first;
    m.second = second;
    m.matched = matched;
    return m;
}

TEST(sub_match_test, default_and_iterator_construction_are_empty_and_unmatched)
{
    csub_match d;
    EXPECT_FALSE(d.matched);
    EXPECT_EQ(d.first, nullptr);
    EXPECT_EQ(d.second, nullptr);
    EXPECT_EQ(d.length(), 0);
    EXPECT_EQ(d.str(), "");

    const char* text = "abc";
    // Both ends sit at offset 2, on the 'c': the range is empty but, unlike the default one, still
    // records a position.
    csub_match at(text + 2);
    EXPECT_FALSE(at.matched);
    EXPECT_EQ(at.first, text + 2);
    EXPECT_EQ(at.second, text + 2);
}

TEST(sub_match_test, text_length_and_copies_carry_all_three_members)
{
    const char* text = "xabcx";
    // The end is exclusive: offsets 1 and 4 cover "abc" without either 'x', giving length 4 - 1 =
    // 3.
    csub_match m = make(text + 1, text + 4, true);
    EXPECT_EQ(m.length(), 3);
    EXPECT_EQ(m.str(), "abc");
    EXPECT_EQ(static_cast<std::string>(m), "abc");
    csub_match copy(m, false); // the flag argument is ignored
    EXPECT_TRUE(copy.matched);
    EXPECT_EQ(copy.first, m.first);
    EXPECT_EQ(copy.second, m.second);
    // Starts out unmatched with null ends, so the checks after the assignment pass only if it
    // replaced the flag and the range.
    csub_match assigned;
    assigned = m;
    EXPECT_TRUE(assigned.matched);
    EXPECT_EQ(assigned.str(), "abc");

    // str() does not look at the flag.
    EXPECT_EQ(make(text, text + 2, false).str(), "xa");

    std::ostringstream os;
    os << m;
    EXPECT_EQ(os.str(), "abc");
}

TEST(sub_match_test, unmatched_orders_before_matched_then_text_decides)
{
    const char* text = "abcabd";
    csub_match unmatched = make(text, text, false);
    // Has the same empty range as the unmatched entry above, so only the flag can order the two.
    csub_match empty_matched = make(text, text, true);
    csub_match abc = make(text, text + 3, true);
    // Equal in length to the first "abc", so the third character decides: 'c' sorts before 'd'.
    csub_match abd = make(text + 3, text + 6, true);
    csub_match abc_unmatched = make(text, text + 3, false);

    EXPECT_LT(unmatched.compare(empty_matched), 0);
    EXPECT_TRUE(unmatched < empty_matched);
    EXPECT_TRUE(empty_matched > unmatched);
    EXPECT_LT(abc_unmatched.compare(empty_matched), 0); // the flag wins over the text
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abc <= abc);
    EXPECT_TRUE(abc == make(text, text + 3, true));
    EXPECT_TRUE(abc != abd);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(std::string("abd") == abd);
    EXPECT_TRUE(abc != std::string("abd"));
}

TEST(sub_match_test, wide_string_iterators)
{
    // The entry holds iterators into this string, not a copy, so the string must outlive it and
    // stay unmodified. Skipping the 'h' leaves four wide characters, counted as elements rather
    // than bytes.
    const std::wstring text = L"h\u00e9llo";
    wssub_match m;
    m.first = text.begin() + 1;
    m.second = text.end();
    m.matched = true;
    EXPECT_EQ(m.length(), 4);
    EXPECT_EQ(m.str(), L"\u00e9llo");
}

} // namespace
