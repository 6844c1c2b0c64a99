// SPDX-License-Identifier: MIT
// The matcher against PCRE2 under Perl rules: a few thousand generated patterns from the syntax
// both share, each searched in generated subjects; the overall match and every capture must
// agree. Seeded, so a failure repeats; smaller under the sanitizers.
//
// Known differences, steered around in the generator rather than excused in the comparison:
// - ^ and $ are line anchors here: PCRE2 runs with MULTILINE, subjects use LF as their only line
//   separator and never end with one (PCRE2 does not match ^ after a final newline).
// - the dot takes a newline here: PCRE2 runs with DOTALL.
// - a back-reference to a group that took part in nothing matches the empty string here: PCRE2
//   runs with MATCH_UNSET_BACKREF, and no back-reference is followed by a digit.
// - \Z allows any number of trailing separators here: never generated.
// - empty alternatives are refused here: never generated.
// - captures made inside an independent sub-expression keep their value here when matching
//   later backtracks past it: such groups hold no capturing group.
// - \B holds only inside a word here (both neighbours are word characters), not wherever \b
//   fails: never generated.
// - after an iteration that matched nothing a repeat stops looping here, while PCRE2 may still
//   take further, non-empty iterations: no fragment that can match empty is repeated.
// - a look-behind is measured by its first alternative here: look-behind bodies are fixed-width
//   sequences without alternation.
// PCRE2 runs with its start-of-match and auto-possessive optimisations off: in the packaged version
// they lose matches around independent groups and look-aheads that the plain algorithm finds.
#include <tavix/regex.hpp>

#include "span_groups_compare.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "pcre2_peer.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int pattern_count = 800;
#else
const int pattern_count = 6000;
#endif
const int subjects_per_pattern = 8;

// Builds random patterns over a small alphabet. Groups are numbered as they open; a
// back-reference names only a group that has already closed, as the compiler requires. Every
// fragment reports whether it can match the empty string, and such a fragment is never repeated.
class perl_pattern_generator {
public:
    explicit perl_pattern_generator(unsigned seed) : m_rng(seed) {}

    std::string next()
    {
        m_groups = 0;
        m_closed.clear();
        std::string p;
        if (pick(10) == 0)
            p = "(?i)";
        bool nullable;
        return p + alternation(0, true, nullable);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::string alternation(int depth, bool captures, bool& nullable)
    {
        std::string s = sequence(depth, captures, nullable);
        const int branches = depth < 2 && pick(4) == 0 ? 1 + pick(2) : 0;
        for (int i = 0; i < branches; ++i) {
            bool n;
            s += "|" + sequence(depth, captures, n);
            nullable = nullable || n;
        }
        return s;
    }

    std::string sequence(int depth, bool captures, bool& nullable)
    {
        std::string s;
        nullable = true;
        const int n = 1 + pick(depth ? 2 : 3);
        for (int i = 0; i < n; ++i) {
            bool p;
            s += piece(depth, captures, p);
            nullable = nullable && p;
        }
        return s;
    }

    std::string piece(int depth, bool captures, bool& nullable)
    {
        bool repeatable = true;
        std::string a = atom(depth, captures, repeatable, nullable);
        if (repeatable && !nullable && pick(3) == 0) {
            static const char* const q[] = {"*", "+", "?", "{2}", "{1,}", "{0,2}", "{1,3}", "{2,}"};
            static const bool min_zero[] = {true, false, true, false, false, true, false, false};
            const int k = pick(8);
            a += q[k];
            if (pick(3) == 0)
                a += "?";
            nullable = min_zero[k];
        }
        return a;
    }

    std::string literal()
    {
        static const char* const l[] = {"a", "a", "b", "b", "c", ".", "[ab]", "[^a]", "[a-c]", "\\w", "\\d",
                                        "\\s", "\\W", "A", "[b-c]", "\\.", " "};
        return l[pick(17)];
    }

    std::string atom(int depth, bool captures, bool& repeatable, bool& nullable)
    {
        nullable = false;
        const int k = depth >= 3 ? pick(8) : pick(20);
        switch (k) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            return literal();
        case 8: {
            repeatable = false;
            nullable = true;
            static const char* const anchors[] = {"^", "$", "\\b", "\\A", "\\z"};
            return anchors[pick(5)];
        }
        case 9: case 10: case 11:
            if (captures && m_groups < 9) {
                const int n = ++m_groups;
                std::string s = "(" + alternation(depth + 1, captures, nullable) + ")";
                m_closed.push_back(n);
                return s;
            }
            return "(?:" + alternation(depth + 1, captures, nullable) + ")";
        case 12:
            return "(?:" + alternation(depth + 1, captures, nullable) + ")";
        case 13: {
            repeatable = false;
            bool ignored;
            std::string s = std::string(pick(2) ? "(?=" : "(?!") + alternation(depth + 1, captures, ignored) + ")";
            nullable = true;
            return s;
        }
        case 14: {
            repeatable = false;
            nullable = true;
            std::string body;
            const int n = 1 + pick(2);
            for (int i = 0; i < n; ++i)
                body += literal();
            return std::string(pick(2) ? "(?<=" : "(?<!") + body + ")";
        }
        case 15:
            return "(?>" + alternation(depth + 1, false, nullable) + ")";
        case 16:
            if (!m_closed.empty()) {
                repeatable = false;
                nullable = true;
                return "\\" + std::to_string(m_closed[pick(static_cast<int>(m_closed.size()))]);
            }
            return literal();
        case 17:
            if (!m_closed.empty()) {
                repeatable = false;
                nullable = true;
                bool ignored;
                const int g = m_closed[pick(static_cast<int>(m_closed.size()))];
                return "(?(" + std::to_string(g) + ")" + sequence(depth + 1, false, ignored) + "|"
                       + sequence(depth + 1, false, ignored) + ")";
            }
            return literal();
        case 18:
            return "(?i:" + alternation(depth + 1, captures, nullable) + ")";
        default:
            return std::string(1, "abc"[pick(3)]);
        }
    }

    std::mt19937 m_rng;
    int m_groups = 0;
    std::vector<int> m_closed;
};

std::string random_subject(std::mt19937& rng)
{
    static const char alphabet[] = "aaabbbcccAB _1\n";
    std::uniform_int_distribution<int> len(0, 12), ch(0, sizeof(alphabet) - 2);
    std::string s;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        s += alphabet[ch(rng)];
    while (!s.empty() && s.back() == '\n')
        s.back() = 'a';
    return s;
}

typedef std::vector<long> spans; // (start, end) per sub-match, -1 when unset; empty: no match

#ifdef TAVIX_HAVE_PCRE2
// ^ and $ at line ends, as the matcher's default, and no implied anchor for a leading .*.
constexpr std::uint32_t peer_options = PCRE2_MULTILINE | PCRE2_NO_DOTSTAR_ANCHOR | pcre2_peer::base_options;
#endif

std::string show(const spans& s)
{
    if (s.empty())
        return "no match";
    std::string r;
    for (std::size_t i = 0; i < s.size(); i += 2)
        r += "(" + std::to_string(s[i]) + "," + std::to_string(s[i + 1]) + ")";
    return r;
}

std::string escape(const std::string& s)
{
    std::string r;
    for (char c : s)
        r += c == '\n' ? std::string("\\n") : std::string(1, c);
    return r;
}

// This library's answer in the peer's form; throws what the search throws (a work bound).
spans search_here(const tavix::regex& e, const std::string& subject)
{
    spans got;
    const std::string::const_iterator b = subject.begin();
    tavix::smatch m;
    if (tavix::regex_search(subject.begin(), subject.end(), m, e)) {
        // The group finder, given the span, picks the groups the backtracker picked.
        const auto same = span_groups_testing::compare_with_backtracker(e, b, b, subject.end(), tavix::regex_constants::match_default);
        EXPECT_NE(same.result, span_groups_testing::verdict::differs)
            << "«" << e.str() << "» on «" << escape(subject) << "»: " << same.detail;
        for (std::size_t k = 0; k < m.size(); ++k) {
            got.push_back(m[k].matched ? static_cast<long>(m[k].first - b) : -1);
            got.push_back(m[k].matched ? static_cast<long>(m[k].second - b) : -1);
        }
    }
    return got;
}

TEST(peer_pcre2_test, generated_patterns_agree_under_perl_rules)
{
#ifndef TAVIX_HAVE_PCRE2
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true")
        FAIL() << "PCRE2 is required under CI";
    GTEST_SKIP() << "PCRE2 not available";
#else
    perl_pattern_generator gen(20261220u);
    std::mt19937 subject_rng(4242u);
    int compared = 0, gave_up = 0, failures = 0;
    for (int i = 0; i < pattern_count && failures < 20; ++i) {
        const std::string pattern = gen.next();
        tavix::regex e;
        try {
            e.assign(pattern);
        } catch (const tavix::regex_error& ex) {
            ADD_FAILURE() << "rejected «" << pattern << "»: " << ex.what();
            ++failures;
            continue;
        }
        const pcre2_peer peer(pattern, peer_options);
        if (!peer.compiled()) {
            ADD_FAILURE() << "PCRE2 rejected «" << pattern << "»";
            ++failures;
            continue;
        }
        for (int j = 0; j < subjects_per_pattern; ++j) {
            const std::string subject = random_subject(subject_rng);
            spans want;
            if (!peer.search(subject, e.mark_count(), want)) {
                ++gave_up;
                continue;
            }
            spans got;
            try {
                got = search_here(e, subject);
            } catch (const std::runtime_error&) {
                ++gave_up;
                continue;
            }
            ++compared;
            if (got != want) {
                ADD_FAILURE() << "«" << pattern << "» on «" << escape(subject) << "»: here " << show(got) << ", PCRE2 "
                              << show(want);
                ++failures;
            }
        }
    }
    EXPECT_GT(compared, pattern_count * subjects_per_pattern * 9 / 10);
    EXPECT_LT(gave_up, pattern_count / 10);
#endif
}

// Possessive repeats: every repeatable atom under every possessive quantifier, before every
// follower, searched in every subject over {a, b} up to five characters. Differences kept on
// purpose, steered around here:
// - atoms that can match the empty string are not repeated (see the repeat difference above).
// - a repeat after a possessive or a lazy one (a*+*, a*?+) is refused by both, but the error
//   offset here is just past the refused quantifier, where PCRE2 points at it.
TEST(peer_pcre2_test, possessive_repeats_agree)
{
#ifndef TAVIX_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 not available";
#else
    static const char* const atoms[] = {"a", "b", ".", "[ab]", "[^b]", "\\w", "(a)", "(a|ab)", "(?:ab|a)", "(?:(a)b?)",
                                        "(?:a|b)", "(b|ab|a)"};
    static const char* const quantifiers[] = {"*+", "++", "?+", "{2}+", "{1,2}+", "{0,}+", "{2,3}+", "{0,1}+"};
    static const char* const followers[] = {"", "a", "b", "ab", "$", "(b)", "\\b", "(?:a|b)b"};
    std::vector<std::string> subjects{""};
    for (std::size_t i = 0; i < subjects.size() && subjects[i].size() < 5; ++i)
        for (char c : {'a', 'b'})
            subjects.push_back(subjects[i] + c);
    int compared = 0, failures = 0;
    for (const char* atom : atoms)
        for (const char* q : quantifiers)
            for (const char* follower : followers) {
                const std::string pattern = std::string(atom) + q + follower;
                const tavix::regex e(pattern);
                const pcre2_peer peer(pattern, peer_options);
                ASSERT_TRUE(peer.compiled()) << pattern;
                for (const std::string& subject : subjects) {
                    spans want;
                    ASSERT_TRUE(peer.search(subject, e.mark_count(), want)) << pattern;
                    const spans got = search_here(e, subject);
                    ++compared;
                    if (got != want && ++failures <= 20)
                        ADD_FAILURE() << "«" << pattern << "» on «" << subject << "»: here " << show(got)
                                      << ", PCRE2 " << show(want);
                }
            }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(compared, 0);
#endif
}

// \R, \h, \H, \N, \o{...} and \g, alone and in sequences, searched in every subject over {a, space,
// tab, CR, LF} up to four characters. Differences kept on purpose, steered around here:
// - \R and \N follow this library's line separators (LF, FF and CR; for wide characters also NEL,
//   LS and PS): PCRE2's \R also takes a vertical tab and a narrow NEL, and its \N refuses only LF.
//   Subjects hold no vertical tab, form feed or NEL, and \N is only searched in subjects without CR.
TEST(peer_pcre2_test, line_break_and_space_escapes_agree)
{
#ifndef TAVIX_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 not available";
#else
    static const char* const patterns[] = {"\\R",      "\\R\\n",    "a\\R",    "\\R+",    "(\\R)\\R",  "\\R{2}a",
                                           "(?:\\R|a)+", "\\h+",   "\\H+",    "[\\h]a",  "[^\\h]+",  "(\\h)\\H",
                                           "\\o{141}+", "[\\o{11}a]+", "\\N+",    "(\\N)\\n", "\\N\\h",  "(a\\N*)\\s",
                                           "(a|\\h)\\g1", "(a)(\\R)\\g{-1}\\g{1}", "(\\h+)a\\g-1"};
    static const char alphabet[] = {'a', ' ', '\t', '\r', '\n'};
    std::vector<std::string> subjects{""};
    for (std::size_t i = 0; i < subjects.size() && subjects[i].size() < 4; ++i)
        for (char c : alphabet)
            subjects.push_back(subjects[i] + c);
    int compared = 0, failures = 0;
    for (const char* pattern : patterns) {
        const tavix::regex e(pattern);
        const pcre2_peer peer(pattern, peer_options);
        ASSERT_TRUE(peer.compiled()) << pattern;
        const bool takes_no_cr = std::string(pattern).find("\\N") != std::string::npos;
        for (const std::string& subject : subjects) {
            if (takes_no_cr && subject.find('\r') != std::string::npos)
                continue;
            spans want;
            ASSERT_TRUE(peer.search(subject, e.mark_count(), want)) << pattern;
            const spans got = search_here(e, subject);
            ++compared;
            if (got != want && ++failures <= 20)
                ADD_FAILURE() << "«" << pattern << "» on «" << escape(subject) << "»: here " << show(got) << ", PCRE2 "
                              << show(want);
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(compared, 0);
#endif
}

// Named groups and references, \K, branch resets, calls and recursion: generated patterns,
// each searched in every subject over {a, b, c} up to five characters. Differences kept on
// purpose, steered around in the generator:
// - \K inside a look-around is refused here: \K stands only outside assertions.
// - a called group runs with the caller's inline options here, with its own (lexically) in
//   PCRE2: patterns with calls hold no inline options.
// - recursion that consumes nothing ends here in "Regular expression too big", where PCRE2
//   reports a recursion loop: a group calls itself only after its first literal, and a call
//   to another group names one already closed (no mutual recursion). Either side stopping by a
//   bound skips the case.
// - a repeat stops after an iteration that matched nothing (see above): calls, references and
//   \K are never repeated.
// - a name is given once except inside one branch reset: names are never repeated.
class perl_extension_generator {
public:
    // Without back-references, only calls refer to groups (see the comparison with Perl).
    explicit perl_extension_generator(unsigned seed, bool backrefs = true) : m_rng(seed), m_backrefs(backrefs) {}

    std::string next()
    {
        m_groups = 0;
        m_closed.clear();
        m_open.clear();
        return sequence(0, 1 + pick(3), true);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    struct group {
        int number;
        std::string name; // empty for a numbered group
    };

    std::string literal()
    {
        static const char* const l[] = {"a", "b", "c", "[ab]", ".", "a+", "b?", "[bc]*"};
        return l[pick(8)];
    }

    // One that always consumes, so that a call after it cannot recurse without consuming.
    std::string solid_literal()
    {
        static const char* const l[] = {"a", "b", "c", "[ab]", ".", "a+"};
        return l[pick(6)];
    }

    // A reference to any closed group, or a call of one: neither is ever repeated.
    std::string reference()
    {
        const group& g = m_closed[static_cast<std::size_t>(pick(static_cast<int>(m_closed.size())))];
        if (g.name.empty()) {
            static const char* const forms[] = {"(?%)", "\\g{%}", "\\%"};
            std::string f = forms[m_backrefs ? pick(3) : 0];
            return f.replace(f.find('%'), 1, std::to_string(g.number));
        }
        static const char* const forms[] = {"(?&%)", "(?P>%)", "\\k<%>", "\\k'%'", "\\k{%}", "\\g{%}", "(?P=%)"};
        std::string f = forms[m_backrefs ? pick(7) : pick(2)];
        return f.replace(f.find('%'), 1, g.name);
    }

    std::string open_group(group& g)
    {
        g.number = ++m_groups;
        if (pick(2)) {
            g.name = "n" + std::to_string(g.number);
            static const char* const forms[] = {"(?<%>", "(?'%'", "(?P<%>"};
            std::string f = forms[pick(3)];
            return f.replace(f.find('%'), 1, g.name);
        }
        return "(";
    }

    std::string atom(int depth, bool top)
    {
        const int k = depth >= 2 ? pick(6) : pick(14);
        switch (k) {
        case 6: case 7: { // a group, which may call itself after its first literal
            group g;
            std::string s = open_group(g) + solid_literal();
            m_open.push_back(g);
            if (pick(3) == 0)
                s += "(?:" + std::string(g.name.empty() ? "(?" + std::to_string(g.number) + ")"
                                                        : "(?&" + g.name + ")") + ")?";
            if (pick(4) == 0)
                s += g.name.empty() || pick(2) ? "(?(R)b|c)" : "(?(R&" + g.name + ")b|c)";
            s += sequence(depth + 1, pick(2), false) + ")";
            m_open.pop_back();
            m_closed.push_back(g);
            return s;
        }
        case 8: { // a branch reset
            const int first = m_groups;
            int last = first;
            std::string s = "(?|";
            for (int branch = 0, n = 2 + pick(2); branch < n; ++branch) {
                m_groups = first;
                if (branch)
                    s += "|";
                const int groups = pick(3);
                for (int i = 0; i < groups; ++i)
                    s += "(" + literal() + ")";
                s += literal();
                last = std::max(last, m_groups);
            }
            m_groups = last;
            for (int i = first + 1; i <= last; ++i)
                m_closed.push_back(group{i, std::string()});
            return s + ")";
        }
        case 9: case 10:
            if (!m_closed.empty())
                return reference();
            return literal();
        case 11:
            return top && m_open.empty() ? "\\K" : literal();
        case 12:
            if (!m_closed.empty()) {
                const group& g = m_closed[static_cast<std::size_t>(pick(static_cast<int>(m_closed.size())))];
                const std::string condition = g.name.empty() ? std::to_string(g.number)
                                                             : (pick(2) ? "<" + g.name + ">" : g.name);
                return "(?(" + condition + ")" + literal() + "|" + literal() + ")";
            }
            return literal();
        case 13:
            return "(?:" + sequence(depth + 1, 1 + pick(2), false) + ")" + (pick(2) ? "+" : "*");
        default:
            return literal();
        }
    }

    std::string sequence(int depth, int n, bool top)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += atom(depth, top);
        return s;
    }

    std::mt19937 m_rng;
    bool m_backrefs;
    int m_groups = 0;
    std::vector<group> m_closed;
    std::vector<group> m_open;
};

TEST(peer_pcre2_test, perl_extensions_agree)
{
#ifndef TAVIX_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 not available";
#else
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int patterns = 150;
#else
    const int patterns = 600;
#endif
    std::vector<std::string> subjects{""};
    for (std::size_t i = 0; i < subjects.size() && subjects[i].size() < 5; ++i)
        for (char c : {'a', 'b', 'c'})
            subjects.push_back(subjects[i] + c);
    perl_extension_generator gen(20261221u);
    int compared = 0, gave_up = 0, failures = 0;
    for (int i = 0; i < patterns && failures < 20; ++i) {
        const std::string pattern = gen.next();
        tavix::regex e;
        try {
            e.assign(pattern);
        } catch (const tavix::regex_error& ex) {
            ADD_FAILURE() << "rejected «" << pattern << "»: " << ex.what() << " at " << ex.position();
            ++failures;
            continue;
        }
        const pcre2_peer peer(pattern, peer_options);
        if (!peer.compiled()) {
            ADD_FAILURE() << "PCRE2 rejected «" << pattern << "»";
            ++failures;
            continue;
        }
        for (const std::string& subject : subjects) {
            spans want, got;
            if (!peer.search(subject, e.mark_count(), want)) {
                ++gave_up;
                continue;
            }
            try {
                got = search_here(e, subject);
            } catch (const std::runtime_error&) {
                ++gave_up;
                continue;
            }
            ++compared;
            if (got != want && ++failures <= 20)
                ADD_FAILURE() << "«" << pattern << "» on «" << subject << "»: here " << show(got) << ", PCRE2 "
                              << show(want);
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(compared, patterns * 300);
    EXPECT_LT(gave_up, compared / 100);
#endif
}

// The same kind of patterns against Perl itself, run once over every case through a pipe.
// Beside the differences listed above for PCRE2: a back-reference to a group that took part in
// nothing fails in Perl, so the patterns hold calls but no back-references. A perl that cannot
// be started skips the test (outside CI, which must have one).
TEST(peer_perl_test, perl_extensions_agree_with_perl)
{
    // ctest runs this program once per engine setting at the same time: the files carry the
    // process id so that no run reads another's half-written input.
    const std::string stem = testing::TempDir() + "tavix_peer_perl." + std::to_string(getpid());
    const std::string script_path = stem + ".pl";
    const std::string input_path = stem + ".txt";
    {
        std::FILE* script = std::fopen(script_path.c_str(), "w");
        ASSERT_NE(script, nullptr);
        std::fputs("while (defined(my $p = <STDIN>)) { chomp $p; my $t = <STDIN>; chomp $t;\n"
                   "  my $r = eval { my $ok = $t =~ /$p/; my $o = '';\n"
                   "    if ($ok) { for my $i (0 .. $#+) { $o .= defined $-[$i] ? \"$-[$i],$+[$i] \" : '-1,-1 ' } }\n"
                   "    $o } ;\n"
                   "  print defined $r ? \"$r\\n\" : \"?\\n\" }\n",
                   script);
        std::fclose(script);
    }
    std::vector<std::string> subjects{""};
    for (std::size_t i = 0; i < subjects.size() && subjects[i].size() < 4; ++i)
        for (char c : {'a', 'b', 'c'})
            subjects.push_back(subjects[i] + c);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int patterns = 60;
#else
    const int patterns = 300;
#endif
    perl_extension_generator gen(20261222u, false);
    std::vector<std::pair<std::string, std::string>> cases;
    {
        std::FILE* input = std::fopen(input_path.c_str(), "w");
        ASSERT_NE(input, nullptr);
        for (int i = 0; i < patterns; ++i) {
            const std::string pattern = gen.next();
            for (const std::string& subject : subjects) {
                cases.emplace_back(pattern, subject);
                std::fprintf(input, "%s\n%s\n", pattern.c_str(), subject.c_str());
            }
        }
        std::fclose(input);
    }
    const std::string command = "perl " + script_path + " < " + input_path + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> answers;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        answers.emplace_back(line, std::strcspn(line, "\n"));
    const int status = pclose(pipe);
    if (answers.empty() || status != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "perl is required under CI";
        GTEST_SKIP() << "perl not available";
    }
    ASSERT_EQ(answers.size(), cases.size());
    int compared = 0, gave_up = 0, failures = 0;
    for (std::size_t i = 0; i < cases.size() && failures < 20; ++i) {
        if (answers[i] == "?") {
            ++gave_up; // perl stopped (a recursion limit)
            continue;
        }
        spans got;
        try {
            got = search_here(tavix::regex(cases[i].first), cases[i].second);
        } catch (const std::runtime_error&) {
            ++gave_up;
            continue;
        }
        std::string mine;
        for (std::size_t k = 0; k < got.size(); k += 2)
            mine += std::to_string(got[k]) + "," + std::to_string(got[k + 1]) + " ";
        ++compared;
        if (mine != answers[i]) {
            ADD_FAILURE() << "«" << cases[i].first << "» on «" << cases[i].second << "»: here " << mine << ", perl "
                          << answers[i];
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(compared, patterns * 100);
    EXPECT_LT(gave_up, compared / 100 + 1);
    std::remove(script_path.c_str());
    std::remove(input_path.c_str());
}

} // namespace
