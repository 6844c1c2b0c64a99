// SPDX-License-Identifier: MIT
// The ASCII path of UTF-8 searches: over ASCII text an ASCII pattern is searched by its narrow
// twin. Every form (search, whole-text match, continued searches, the iterator and replace) must
// give what the code-point path gives, for patterns over classes, anchors, word edges, case
// folding and look-around, and text that turns non-ASCII part way must leave the twin.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "u8_spans.hpp"

namespace {

namespace rc = tavix::regex_constants;

struct path_case {
    const char* pattern;
    rc::syntax_option_type options;
};

void PrintTo(const path_case& c, std::ostream* os) { *os << "\"" << c.pattern << "\""; }

const path_case path_cases[] = {
    {"\\w+", rc::perl},
    {"\\b\\w", rc::perl},
    {"\\B.", rc::perl},
    {"\\<\\w+\\>", rc::perl},
    {"^\\s*\\S+$", rc::perl},
    {"(?i)[k-s]+", rc::perl},
    {"(?i)SHE", rc::perl},
    {"[[:punct:]][[:alpha:]]", rc::perl},
    {"[[:upper:]][[:lower:]]+", rc::perl | rc::icase},
    {"(?<=\\s)\\w{2}", rc::perl},
    {"(\\w)\\1", rc::perl},
    {"\\d+(?!\\.)", rc::perl},
    {"a|ab|abc", rc::extended},
    {"x*", rc::perl},
    {"$", rc::perl},
    {".", rc::perl | rc::dot_excludes_newline},
    {"\\R", rc::perl},
    {"[^\\x80-\\xFF]{3}", rc::perl},
};

const char* const texts[] = {
    "She sells sea shells; KSK ks.\nabba 12.5 x  y\r\nlast",
    "",
    "a\n\nb\f\vc",
    "word caf\xC3\xA9 word", // the twin must not take text beyond ASCII
};

typedef std::vector<std::vector<long>> walk;

walk iterate(const std::string& text, const tavix::u8regex& e)
{
    walk out;
    for (tavix::u8sregex_iterator i(text.begin(), text.end(), e), end; i != end; ++i)
        out.push_back(u8_spans::flatten(*i, true));
    return out;
}

// Continued searches of one text, as a caller counting matches runs them.
walk continued(const std::string& text, const tavix::u8regex& e)
{
    walk out;
    tavix::u8match m;
    const char* b = text.data();
    const char* end = b + text.size();
    const char* at = b;
    rc::match_flag_type flags = rc::match_default;
    while (at <= end && tavix::u8regex_search_from(b, at, end, m, e, flags, {})) {
        out.push_back(u8_spans::flatten(m, true));
        if (m[0].second == m[0].first) {
            if (m[0].second == end)
                break;
            at = m[0].second + 1;
        } else {
            at = m[0].second;
        }
        flags = rc::match_prev_avail;
    }
    return out;
}

struct answers {
    std::vector<long> search, match;
    walk iteration, continuation;
    std::string replaced, formatted;
};

answers all_forms(const std::string& text, const tavix::u8regex& e)
{
    answers a;
    a.search = u8_spans::over_pointers(e, text);
    tavix::u8smatch m;
    a.match = u8_spans::flatten(m, tavix::u8regex_match(text, m, e));
    a.iteration = iterate(text, e);
    if (std::string(text).find('\xC3') == std::string::npos)
        a.continuation = continued(text, e);
    a.replaced = tavix::u8regex_replace(text, e, "<\\U$&\\E>", rc::format_all);
    if (tavix::u8regex_search(text, m, e))
        a.formatted = m.format("[\\u$&|$`]", e, rc::format_all);
    return a;
}

class u8regex_ascii_path_test : public ::testing::TestWithParam<path_case> {};

TEST_P(u8regex_ascii_path_test, twin_and_code_points_agree_on_every_form)
{
    const tavix::u8regex e(GetParam().pattern, GetParam().options);
    ASSERT_NE(e.ascii_twin(), nullptr);
    for (const char* text : texts) {
        answers twin, plain;
        {
            const u8_spans::ascii_path_set on(true);
            twin = all_forms(text, e);
        }
        {
            const u8_spans::ascii_path_set off(false);
            plain = all_forms(text, e);
        }
        EXPECT_EQ(twin.search, plain.search) << text;
        EXPECT_EQ(twin.match, plain.match) << text;
        EXPECT_EQ(twin.iteration, plain.iteration) << text;
        EXPECT_EQ(twin.continuation, plain.continuation) << text;
        EXPECT_EQ(twin.replaced, plain.replaced) << text;
        EXPECT_EQ(twin.formatted, plain.formatted) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(table, u8regex_ascii_path_test, ::testing::ValuesIn(path_cases));

// Only ASCII patterns whose escapes and class names mean on ASCII what the Unicode ones do get a
// twin: not [:blank:] (the narrow class takes a vertical tab), nor the Unicode traits' own names.
TEST(u8regex_ascii_twin_test, which_patterns_have_one)
{
    EXPECT_NE(tavix::u8regex("a\\w").ascii_twin(), nullptr);
    EXPECT_EQ(tavix::u8regex("é").ascii_twin(), nullptr);
    EXPECT_EQ(tavix::u8regex("\\p{L}").ascii_twin(), nullptr);
    EXPECT_EQ(tavix::u8regex("\\x{100}").ascii_twin(), nullptr);
    EXPECT_EQ(tavix::u8regex("[[:blank:]]").ascii_twin(), nullptr);
    // Found by fuzz_u8regex: the Unicode traits read \M as "not a mark" where the narrow ones
    // read a literal M, so the twin gave another first match of "(.)\M" in "M1".
    EXPECT_EQ(tavix::u8regex("(.)\\M").ascii_twin(), nullptr);
    EXPECT_NE(tavix::u8regex("[[:alpha:]\\d]").ascii_twin(), nullptr);
}

// A continued search that resumes after a character beyond ASCII reads it through the
// code-point path, so \b sees a letter there.
TEST(u8regex_ascii_twin_test, the_character_before_a_resumed_search_counts)
{
    const std::string text = "\xC3\xA9x";
    const tavix::u8regex e("\\bx");
    tavix::u8match m;
    const char* b = text.data();
    EXPECT_FALSE(tavix::u8regex_search_from(b, b + 2, b + 3, m, e, rc::match_prev_avail, {}));
    EXPECT_TRUE(tavix::u8regex_search_from(b + 2, b + 2, b + 3, m, e, rc::match_prev_avail, {}));
}

// The remembered scan belongs to one text: after its bytes change, forget_text() makes the next
// search look again.
TEST(u8regex_ascii_twin_test, a_changed_buffer_is_scanned_again)
{
    std::string buffer = "ab ab";
    const tavix::u8regex e("a..");
    tavix::u8match m;
    const char* b = buffer.data();
    ASSERT_TRUE(tavix::u8regex_search_from(b, b, b + 5, m, e, rc::match_default, {}));
    EXPECT_EQ(m.length(), 3);
    buffer.replace(0, 5, "a\xC3\xA9 x");
    m.forget_text();
    ASSERT_TRUE(tavix::u8regex_search_from(b, b, b + 5, m, e, rc::match_default, {}));
    EXPECT_EQ(m.length(), 4); // a, é and the space: three characters
}

} // namespace
