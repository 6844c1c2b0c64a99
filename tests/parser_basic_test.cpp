// SPDX-License-Identifier: MIT
// POSIX basic syntax and its emacs variant: which escaped and unescaped characters are operators
// under each basic-group modifier, as pattern -> program, pattern -> (code, position) and
// pattern -> overall match, narrow and wide. Start maps belong to the finaliser and are left out
// of the program summaries here; only the states the parser chose are compared.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <exception>
#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace tavix::regex_constants;
using compile_support::compile_error;
using compile_support::widen;

const syntax_option_type B = basic;
const syntax_option_type E = basic | emacs_extensions;

// The summary without the finaliser's analysis fields (maps, can-be-null bits, repeat ids and marks),
// which other tests pin down.
std::string parser_states(const std::string& summary)
{
    static const char* const dropped[] = {" null=", " next=[", " skip=[", " id=", " leading=", " possessive", " stops=["};
    std::string s = summary;
    for (const char* d : dropped) {
        const std::string key = d;
        std::size_t pos;
        while ((pos = s.find(key)) != std::string::npos) {
            std::size_t e = pos + key.size();
            if (key.back() == '[') {
                // A map ends at the first "]" that is not escaped.
                while (e < s.size() && s[e] != ']')
                    e += s[e] == '\\' ? 2 : 1;
                ++e;
            } else {
                while (e < s.size() && s[e] != ' ')
                    ++e;
            }
            s.erase(pos, e - pos);
        }
    }
    return s;
}

template <class charT>
std::string states(const tavix::basic_regex<charT>& e)
{
    return parser_states(compile_support::summary(e));
}

struct program_case {
    const char* pattern;
    syntax_option_type flags;
    const char* states;
};

void PrintTo(const program_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec;
}

// No sets here: these compile to the same states narrow and wide.
const program_case program_cases[] = {
    // \( \) group; bare parentheses, braces and bars are text.
    {"a\\(b\\)c", B,
     "literal \"a\" | startmark index=1 | literal \"b\" | endmark index=1 | literal \"c\" | match"},
    {"a(b)c{1}|d", B, "literal \"a(b)c{1}|d\" | match"},
    {"\\(a\\)\\1", B,
     "startmark index=1 | literal \"a\" | endmark index=1 | backref index=1 | match"},
    {"\\(\\)", B, "startmark index=1 | endmark index=1 | match"},
    // A star with nothing to repeat, or right after ^, is a character.
    {"*a", B, "literal \"*a\" | match"},
    {"^*a", B, "start_line | literal \"*a\" | match"},
    {"\\(^*a\\)", B, "startmark index=1 | start_line | literal \"*a\" | endmark index=1 | match"},
    // After an opening group the star goes to the repeat routine, which repeats the opening.
    {"\\(*a\\)", B,
     "rep min=0 max=inf greedy=1 alt=#3 | startmark index=1 | jump alt=#0 | literal \"a\" | endmark index=1 | match"},
    // Only the last character of a run repeats; a closed group repeats whole.
    {"ab*", B,
     "literal \"a\" | char_rep min=0 max=inf greedy=1 alt=#4 | literal \"b\" | jump alt=#1 | match"},
    {"\\(ab\\)*", B,
     "rep min=0 max=inf greedy=1 alt=#5 | startmark index=1 | literal \"ab\" | endmark index=1 | jump alt=#0 | match"},
    // Anchors wherever they stand.
    {"a^b$c", B, "literal \"a\" | start_line | literal \"b\" | end_line | literal \"c\" | match"},
    // Bounds.
    {"a\\{2\\}", B, "char_rep min=2 max=2 greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a\\{2,\\}", B, "char_rep min=2 max=inf greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a\\{ 1 , 3 \\}", B, "char_rep min=1 max=3 greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a\\{2\\}", B | no_bounded_repeats, "literal \"a{2}\" | match"},
    {"a\\}", B | no_bounded_repeats, "literal \"a}\" | match"},
    // + ? | are operators only under their modifiers (or unescaped, for + and ?, in emacs).
    {"a+b?", B, "literal \"a+b?\" | match"},
    {"a\\+b\\?", B, "literal \"a+b?\" | match"},
    {"a\\+", B | escaped_plus_question,
     "char_rep min=1 max=inf greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a\\?", B | escaped_plus_question,
     "char_rep min=0 max=1 greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a\\|b", B, "literal \"a|b\" | match"},
    {"a\\|b", B | escaped_bar, "alt alt=#3 | literal \"a\" | jump alt=#4 | literal \"b\" | match"},
    {"\\(a\\|b\\)c", B | escaped_bar,
     "startmark index=1 | alt alt=#4 | literal \"a\" | jump alt=#5 | literal \"b\" | endmark index=1 | literal \"c\" | match"},
    // Other escapes stand for the character after the backslash; \0 is octal.
    {"\\n\\t\\w\\b\\<\\`\\.\\*\\[", B, "literal \"ntwb<`.*[\" | match"},
    {"\\0\\012", B, "literal \"\\x00\\x0a\" | match"},
    // Emacs: unescaped + and ? repeat, a ? after a repeat makes it non-greedy.
    {"a+", E, "char_rep min=1 max=inf greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a?", E, "char_rep min=0 max=1 greedy=1 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"a*?", E, "char_rep min=0 max=inf greedy=0 alt=#3 | literal \"a\" | jump alt=#0 | match"},
    {"+a?b", E,
     "literal \"+\" | char_rep min=0 max=1 greedy=1 alt=#4 | literal \"a\" | jump alt=#1 | literal \"b\" | match"},
    {"^+a", E, "start_line | literal \"+a\" | match"},
    {"a\\+", E, "literal \"a+\" | match"},
    // Emacs assertions.
    {"\\<word\\>", E, "word_start | literal \"word\" | word_end | match"},
    {"\\bx\\B", E, "word_boundary | literal \"x\" | within_word | match"},
    {"\\`a\\'", E, "buffer_start | literal \"a\" | buffer_end | match"},
    {"\\Aa\\z", E, "buffer_start | literal \"a\" | buffer_end | match"},
    // Without emacs_extensions "?" is a character, so there are no (? constructs.
    {"\\(?:a\\)", B, "startmark index=1 | literal \"?:a\" | endmark index=1 | match"},
    // Emacs (? constructs.
    {"\\(?:a\\)", E, "startmark index=0 | literal \"a\" | endmark index=0 | match"},
    {"\\(?i:a\\)b", E,
     "startmark index=0 | toggle_case icase=1 | literal \"a\" | toggle_case icase=0 | endmark index=0 | literal \"b\" | match"},
    {"a\\(?=b\\)", E,
     "literal \"a\" | startmark index=-1 | jump alt=#4 | literal \"b\" | endmark index=-1 | match"},
    // Other emacs escapes are the character itself.
    {"\\n\\q", E, "literal \"nq\" | match"},
};

class parser_basic_program_test : public ::testing::TestWithParam<program_case> {};

TEST_P(parser_basic_program_test, narrow)
{
    const program_case& c = GetParam();
    EXPECT_EQ(states(tavix::regex(c.pattern, c.flags)), c.states);
}

TEST_P(parser_basic_program_test, wide)
{
    const program_case& c = GetParam();
    EXPECT_EQ(states(tavix::wregex(widen(c.pattern), c.flags)), c.states);
}

INSTANTIATE_TEST_SUITE_P(table, parser_basic_program_test, ::testing::ValuesIn(program_cases));

// Sets, narrow: 256-entry tables.
const program_case narrow_set_cases[] = {
    {"\\sw\\w\\W", E, "set [0-9,A-Z,_,a-z] | set [0-9,A-Z,_,a-z] | set [\\x00-/,:-@,[-^,`,{-\\xff] | match"},
    {"\\s_\\s.", E, "set [$,&,*-+,\\-,<,>,_] | set [!-/,:-@,[-`,{-~] | match"},
    {"\\s(\\s)\\s\"\\s'\\s<\\s>", E,
     "set [(,[,{] | set [),\\],}] | set [\\\",',`] | set [#,',\\,] | set [;] | set [\\x0a,\\x0c] | match"},
    {"\\s \\ss\\S ", E, "set [\\x09-\\x0d, ] | set [\\x09-\\x0d, ] | set [\\x00-\\x08,\\x0e-\\x1f,!-\\xff] | match"},
    // Without emacs_extensions \s is the letter s.
    {"\\sw", B, "literal \"sw\" | match"},
    // Class names in sets unless no_class_names; then "[:" is text.
    {"[[:digit:]]", B, "set [0-9] | match"},
    {"[[:digit:]]", B | no_class_names, "set [:,[,d,g,i,t] | literal \"]\" | match"},
    // Without no_escape_in_sets (which basic carries) a backslash escapes in a set.
    {"[\\n]", B, "set [\\\\,n] | match"},
    {"[\\n]", basic_group, "set [\\x0a] | match"},
};

TEST(parser_basic_sets_test, narrow)
{
    for (const program_case& c : narrow_set_cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(states(tavix::regex(c.pattern, c.flags)), c.states);
    }
}

// Wide emacs sets: long sets with the same members.
TEST(parser_basic_sets_test, wide_emacs_codes)
{
    const tavix::wregex e(L"\\s_\\S(", E);
    EXPECT_EQ(states(e),
              "long_set singles=8 ranges=0 equivs=0 classes=0x0 isnot=0 singleton=1 "
              "\"$\" \"&\" \"*\" \"+\" \"-\" \"_\" \"<\" \">\" | "
              "long_set singles=3 ranges=0 equivs=0 classes=0x0 isnot=1 singleton=1 \"(\" \"[\" \"{\" | match");
}

struct error_case {
    const char* pattern;
    syntax_option_type flags;
    int code;
    long position;
};

void PrintTo(const error_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec;
}

const error_case error_cases[] = {
    {"", B, error_empty, 0},
    {"", E, error_empty, 0},
    // Repeats: stacked, of an anchor, or with nothing before them.
    {"a**", B, error_badrepeat, 3},
    {"^\\{1\\}", B, error_badrepeat, 6},
    {"\\{1\\}", B, error_badrepeat, 5},
    {"a+*", E, error_badrepeat, 3},
    {"a\\?\\+", B | escaped_plus_question, error_badrepeat, 5},
    // Bounds: the closing brace needs its backslash too.
    {"a\\{2}", B, error_badbrace, 4},
    {"a\\{2", B, error_brace, 4},
    {"a\\{2\\", B, error_brace, 5},
    {"a\\{,2\\}", B, error_badbrace, 3},
    {"a\\{x\\}", B, error_badbrace, 3},
    {"a\\{3,2\\}", B, error_range, 8},
    {"a\\}", B, error_brace, 2},
    // Groups.
    {"\\(a", B, error_paren, 3},
    {"\\(", B, error_paren, 2},
    {"a\\)", B, error_paren, 2},
    {"\\(a)", B, error_paren, 4},
    {"\\(?:a", E, error_paren, 5},
    {"\\(?=\\)", E, error_empty, 6},
    // Back-references to groups that have not closed.
    {"\\1", B, error_backref, 1},
    {"\\(a\\1\\)", B, error_backref, 4},
    {"\\(a\\)\\2", B, error_backref, 6},
    // Escapes.
    {"a\\", B, error_escape, 2},
    {"a\\", E, error_escape, 2},
    {"\\cA", E, error_escape, 1},
    {"\\C", E, error_escape, 1},
    {"\\s", E, error_escape, 2},
    {"\\sx", E, error_ctype, 2},
    {"\\S-", E, error_ctype, 2},
    // Alternation under escaped_bar: empty first or last alternative.
    {"a\\|", B | escaped_bar, error_empty, 3},
    {"\\|a", B | escaped_bar, error_empty, 1},
    {"\\(\\|a\\)", B | escaped_bar, error_empty, 3},
    // Sets.
    {"[a", B, error_brack, 2},
    {"[[:nosuch:]]", B, error_ctype, 3},
    // Basic and literal together name no syntax.
    {"a", basic_group | literal, error_bad_pattern, 0},
};

class parser_basic_error_test : public ::testing::TestWithParam<error_case> {};

TEST_P(parser_basic_error_test, narrow)
{
    const error_case& c = GetParam();
    EXPECT_EQ(compile_error<char>(c.pattern, c.flags), std::make_pair(c.code, c.position));
}

TEST_P(parser_basic_error_test, wide)
{
    const error_case& c = GetParam();
    EXPECT_EQ(compile_error<wchar_t>(widen(c.pattern), c.flags), std::make_pair(c.code, c.position));
}

INSTANTIATE_TEST_SUITE_P(table, parser_basic_error_test, ::testing::ValuesIn(error_cases));

TEST(parser_basic_error_test, no_throw_records_the_code)
{
    tavix::regex e;
    EXPECT_EQ(e.set_expression("a\\{2}", B), unsigned(error_badbrace));
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.set_expression("\\(a\\)\\1", B), 0u);
    EXPECT_EQ(e.mark_count(), 2u);
}

struct match_case {
    const char* pattern;
    syntax_option_type flags;
    const char* text;
    long so, eo;           // overall match, -1 for none
    long so1 = -2, eo1 = -2; // group 1 when not -2; -1 for unmatched
};

void PrintTo(const match_case& c, std::ostream* os)
{
    *os << "\"" << c.pattern << "\" flags=0x" << std::hex << c.flags << std::dec << " on \"" << c.text << "\"";
}

const match_case match_cases[] = {
    {"a\\(b\\)c", B, "xabc", 1, 4, 2, 3},
    {"a(b)c", B, "xa(b)c", 1, 6},
    {"a(b)c", B, "abc", -1, -1},
    {"\\(a\\)\\1", B, "abaa", 2, 4, 2, 3},
    {"\\(a*\\)b\\1", B, "aabaa", 0, 5, 0, 2},
    {"*a", B, "a*a", 1, 3},
    {"\\(*a\\)", B, "*a", 1, 2, 1, 2},
    // The repeated opening stays before the group's first alternative.
    {"\\(*a\\|b\\)", B | escaped_bar, "xb", 1, 2, 1, 2},
    {"\\(*\\|a\\)b", B | escaped_bar, "xab", 1, 3, 1, 2},
    {"a\\{2\\}", B, "aaa", 0, 2},
    {"a\\{2\\}", B | no_bounded_repeats, "aa a{2}", 3, 7},
    {"a\\+", B, "aa+", 1, 3},
    {"a\\+", B | escaped_plus_question, "baa", 1, 3},
    {"a\\|b", B, "b", -1, -1},
    {"a\\|b", B, "a|b", 0, 3},
    {"a\\|b", B | escaped_bar, "cb", 1, 2},
    {"\\w", B, "aw", 1, 2},
    {"a$", B, "ab", -1, -1},
    {"a$", B, "ba\nb", 1, 2},     // a line anchor
    {"b^", B, "b^", -1, -1},      // an anchor, not a character
    // Basic syntax keeps POSIX leftmost-longest rules...
    {"a*\\(ab\\)*", B, "aabab", 0, 5, 3, 5},
    {"\\(a\\|ab\\)\\(c\\|bcd\\)", B | escaped_bar, "abcd", 0, 4},
    // ... and the emacs variant takes Perl's first match.
    {"\\(a\\|ab\\)\\(c\\|bcd\\)", E | escaped_bar, "abcd", 0, 4, 0, 1},
    {"a*?", E, "aa", 0, 0},
    {"a+", E, "baa", 1, 3},
    {"a?b", E, "xab", 1, 3},
    {"\\<word\\>", E, "swordy word.", 7, 11},
    {"\\bx", E, "axx x", 4, 5},
    {"\\`a", E, "ba", -1, -1},
    {"a\\'", E, "ab", -1, -1},
    {"a\\'", E, "ba", 1, 2},
    {"\\sw\\s_", E, "-x$", 1, 3},
    {"\\S ", E, " x", 1, 2},
    {"\\s(\\s)", E, "a{]", 1, 3},
    {"\\(?:ab\\)\\{2\\}", E, "abab", 0, 4},
    {"\\(?i:a\\)b", E, "AB Ab", 3, 5},
    {"\\w\\W", E, "ab-", 1, 3},
    {"[[:digit:]]", B | no_class_names, "t]", 0, 2},
};

class parser_basic_match_test : public ::testing::TestWithParam<match_case> {};

template <class charT>
void check_match(const match_case& c)
{
    const std::basic_string<charT> text = std::basic_string<charT>(c.text, c.text + std::strlen(c.text));
    const std::string narrow_pattern = c.pattern;
    const tavix::basic_regex<charT> e(std::basic_string<charT>(narrow_pattern.begin(), narrow_pattern.end()), c.flags);
    tavix::match_results<typename std::basic_string<charT>::const_iterator> m;
    const bool found = tavix::regex_search(text, m, e);
    if (c.so < 0) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(m.position(0), c.so);
    EXPECT_EQ(m.position(0) + m.length(0), c.eo);
    if (c.so1 == -2)
        return;
    if (c.so1 == -1) {
        EXPECT_FALSE(m[1].matched);
        return;
    }
    ASSERT_TRUE(m[1].matched);
    EXPECT_EQ(m.position(1), c.so1);
    EXPECT_EQ(m.position(1) + m.length(1), c.eo1);
}

TEST_P(parser_basic_match_test, narrow) { check_match<char>(GetParam()); }
TEST_P(parser_basic_match_test, wide) { check_match<wchar_t>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(table, parser_basic_match_test, ::testing::ValuesIn(match_cases));

// Nesting: a basic group goes through one more routine per level than an extended one, and must
// still reach the nesting limit on a small stack and fail cleanly past it.
std::string nested(const std::string& open, const std::string& close, unsigned depth)
{
    std::string s;
    for (unsigned i = 0; i < depth; ++i)
        s += open;
    s += "a";
    for (unsigned i = 0; i < depth; ++i)
        s += close;
    return s;
}

bool run_on_small_stack(std::size_t bytes, const std::function<void()>& body)
{
    struct box {
        const std::function<void()>* body;
        std::exception_ptr error;
    } b{&body, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t t;
    const int rc = pthread_create(
        &t, &attr,
        [](void* p) -> void* {
            box* bp = static_cast<box*>(p);
            try {
                (*bp->body)();
            } catch (...) {
                bp->error = std::current_exception();
            }
            return nullptr;
        },
        &b);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    pthread_join(t, nullptr);
    if (b.error)
        std::rethrow_exception(b.error);
    return true;
}

TEST(parser_basic_nesting_threads, limit_and_past_it_on_a_256_kib_stack)
{
    const unsigned limit = TAVIX_REGEX_MAX_NESTING_DEPTH;
    const struct {
        const char* open;
        syntax_option_type flags;
    } shapes[] = {{"\\(", B}, {"\\(", E}, {"\\(?:", E}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.open);
        const std::string open = s.open;
        std::pair<int, long> at_limit, narrow, wide;
        ASSERT_TRUE(run_on_small_stack(256 * 1024, [&] {
            at_limit = compile_error<char>(nested(open, "\\)", limit), s.flags);
            narrow = compile_error<char>(nested(open, "\\)", limit + 1), s.flags);
            wide = compile_error<wchar_t>(widen(nested(open, "\\)", limit + 1)), s.flags);
        }));
        // Reported at the "(" of the group that goes one level too deep.
        const long where = static_cast<long>(limit * open.size() + 1);
        EXPECT_EQ(at_limit, std::make_pair(0, -1L));
        EXPECT_EQ(narrow, std::make_pair(int(error_stack), where));
        EXPECT_EQ(wide, narrow);
    }
}

} // namespace
