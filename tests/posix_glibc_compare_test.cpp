// SPDX-License-Identifier: MIT
// The C interface against the C library's own regcomp/regexec on generated POSIX patterns: for
// every pattern, text and execute flag set both must agree on whether there is a match and on the
// overall match offsets (leftmost-longest). Seeded and small, so a run takes well under a second.
// The peer is only an oracle here: it is called, never copied.
#include <gtest/gtest.h>

#include <regex.h> // the peer; included before tavix/cregex.hpp, which takes over the REG_ names

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

// The peer's own flag values, captured before tavix/cregex.hpp removes its macros.
constexpr int cflag_extended = REG_EXTENDED;
constexpr int cflag_icase = REG_ICASE;
constexpr int eflag_notbol = REG_NOTBOL;
constexpr int eflag_noteol = REG_NOTEOL;

struct outcome {
    int compiled; // 0 when the pattern compiled
    bool matched;
    long so, eo;  // overall match, offsets from the start of the text
};

outcome run(const std::string& pattern, bool extended, bool icase, const std::string& text,
            int eflags)
{
    outcome out{0, false, -1, -1};
    ::regex_t re;
    out.compiled = ::regcomp(&re, pattern.c_str(), (extended ? cflag_extended : 0) | (icase ? cflag_icase : 0));
    if (out.compiled != 0)
        return out;
    ::regmatch_t m[1];
    if (::regexec(&re, text.c_str(), 1, m, eflags) == 0) {
        out.matched = true;
        out.so = m[0].rm_so;
        out.eo = m[0].rm_eo;
    }
    ::regfree(&re);
    return out;
}

} // namespace peer

#include <tavix/cregex.hpp>

namespace {

// ---- pattern generator ------------------------------------------------------------------------
//
// Patterns are trees over the alphabet {a, b, c} rendered in extended or basic syntax. The
// generator keeps to the constructs whose meaning both engines share; the documented differences
// of this library are steered around here, not hidden in the comparison:
// - A repeat directly after another repeat («a**», «a+?») is an error here (and «a*?» is a
//   non-greedy repeat in Perl syntax); the peer accepts stacked repeats. Never generated.
// - A repeat of an anchor («^*») is an error here. Anchors are never repeated.
// - An empty first or last alternative («|a», «a|») is an error here. Alternatives are non-empty.
// - ^ and $ are line anchors here in every syntax, buffer anchors in the peer without
//   REG_NEWLINE; texts hold no line separator, where the two agree. REG_NEWLINE is not compared:
//   here it only changes the dot, in the peer also the anchors and negated sets.
// - A bare { or } is a repeat-range error in extended syntax here; braces only appear as bounds.
// - Escapes are Perl escapes in extended syntax here (\w, \d, \1 as octal...) and GNU escapes in
//   the peer; no backslash is generated in extended patterns. Basic patterns use backslashes
//   only for \( \) and \{ \}: every other escape in basic syntax is the escaped character
//   here («\w» is the letter w, «\+» a plus), a GNU operator in the peer. Back-references are
//   not generated (the peer's leftmost-longest results with back-references are not reliable
//   enough to serve as an oracle).
// - A star right after \( repeats the group's opening here, so it matches nothing («\(*a\)»
//   finds "a" in "x*a"); the peer, as POSIX says, takes it as a literal star. Stars are only
//   generated after an atom.
// - Basic syntax has neither alternation nor + and ? here (POSIX basic); the generator renders
//   + and ? as \{1,\} and \{0,1\} and gives basic patterns no alternation. ^ and $ are anchors in
//   basic only at the start and the end of the pattern, so only there are they generated.
// - REG_BOUNDED here makes the range the whole text: ^ matches at its start unless REG_NOTBOL.
//   The peer's REG_STARTEND keeps the text starting at buf, so its ^ never matches at a range
//   start after buf. Bounded cases are therefore compared against the peer run on a copy of the
//   range, with its offsets moved by the range start: the same question asked both ways.
// - Searches here are bounded by a work budget (2 * 10^6 units plus three times the pattern length
//   times the text length) and end with REG_E_UNKNOWN past it. Under POSIX rules every way of
//   matching at a start position is explored, so a repeat over a group that itself holds repeats
//   can take work exponential in the text length: «((.[ab]|a*b?c?){2,})*c» runs out on a
//   12-character text, where the peer's automaton answers at once. Repeats that enclose repeats are
//   therefore bounded to at most two more iterations than their minimum; nested unbounded
//   repeats are left to the tables, which pin down that they end (regression rows in
//   posix_api_test.cpp).

struct rng {
    std::uint64_t state;
    unsigned below(unsigned n)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>(state % n);
    }
};

struct node {
    enum kind_t { lit, dot, set, group, alt, seq, repeat, bol, eol } kind;
    std::string text;        // lit: the character; set: the whole bracket expression
    std::vector<node> kids;  // group: 1 (an alt); alt: branches; seq: pieces; repeat: 1
    int min = 0, max = 0;    // repeat: max -1 for unbounded
};

// Whether n holds a repeat that may iterate more than once.
bool has_loop(const node& n)
{
    if (n.kind == node::repeat && (n.max == -1 || n.max > 1))
        return true;
    for (const node& k : n.kids)
        if (has_loop(k))
            return true;
    return false;
}

class generator {
public:
    generator(std::uint64_t seed, bool basic) : m_rng{seed}, m_basic(basic) {}

    node pattern()
    {
        node top = m_basic ? branch(2) : alternation(2);
        if (m_rng.below(8) == 0)
            top = with_anchor(top, node{node::bol, "", {}}, true);
        if (m_rng.below(8) == 0)
            top = with_anchor(top, node{node::eol, "", {}}, false);
        return top;
    }

private:
    static node with_anchor(const node& body, node anchor, bool front)
    {
        node s{node::seq, "", {}};
        if (front)
            s.kids.push_back(anchor);
        s.kids.push_back(body);
        if (!front)
            s.kids.push_back(anchor);
        return s;
    }

    node alternation(int depth)
    {
        node a{node::alt, "", {}};
        const unsigned n = 1 + (m_rng.below(3) == 0 ? 1 + m_rng.below(2) : 0);
        for (unsigned i = 0; i < n; ++i)
            a.kids.push_back(branch(depth));
        return a;
    }

    node branch(int depth)
    {
        node s{node::seq, "", {}};
        const unsigned n = 1 + m_rng.below(3);
        for (unsigned i = 0; i < n; ++i)
            s.kids.push_back(piece(depth));
        return s;
    }

    node piece(int depth)
    {
        node a = atom(depth);
        if (m_rng.below(3) != 0)
            return a;
        node r{node::repeat, "", {a}};
        switch (m_rng.below(6)) {
        case 0: r.min = 0; r.max = -1; break;
        case 1: r.min = 1; r.max = -1; break;
        case 2: r.min = 0; r.max = 1; break;
        case 3: r.min = r.max = static_cast<int>(m_rng.below(3)); break;
        case 4: r.min = static_cast<int>(m_rng.below(3)); r.max = -1; break;
        default:
            r.min = static_cast<int>(m_rng.below(3));
            r.max = r.min + static_cast<int>(m_rng.below(3));
            break;
        }
        if (has_loop(a) && (r.max == -1 || r.max > r.min + 2))
            r.max = r.min + 2;
        return r;
    }

    node atom(int depth)
    {
        static const char* const sets[] = {"[ab]", "[^a]", "[a-b]", "[^bc]", "[[:lower:]]", "[c]"};
        const unsigned pick = m_rng.below(depth > 0 ? 10 : 8);
        if (pick < 5)
            return node{node::lit, std::string(1, static_cast<char>('a' + m_rng.below(3))), {}};
        if (pick == 5)
            return node{node::dot, "", {}};
        if (pick < 8)
            return node{node::set, sets[m_rng.below(6)], {}};
        node g{node::group, "", {}};
        if (m_rng.below(12) == 0)
            g.kids.push_back(node{node::seq, "", {}}); // an empty group
        else
            g.kids.push_back(m_basic ? branch(depth - 1) : alternation(depth - 1));
        return g;
    }

    rng m_rng;
    bool m_basic;
};

std::string render(const node& n, bool basic)
{
    const char* open = basic ? "\\(" : "(";
    const char* close = basic ? "\\)" : ")";
    switch (n.kind) {
    case node::lit:
    case node::set:
        return n.text;
    case node::dot:
        return ".";
    case node::bol:
        return "^";
    case node::eol:
        return "$";
    case node::group:
        return open + render(n.kids[0], basic) + close;
    case node::alt: {
        std::string s;
        for (size_t i = 0; i < n.kids.size(); ++i)
            s += (i ? "|" : "") + render(n.kids[i], basic);
        return s;
    }
    case node::seq: {
        std::string s;
        for (const node& k : n.kids)
            s += render(k, basic);
        return s;
    }
    case node::repeat: {
        const std::string body = render(n.kids[0], basic);
        if (n.min == 0 && n.max == -1)
            return body + "*";
        if (!basic && n.min == 1 && n.max == -1)
            return body + "+";
        if (!basic && n.min == 0 && n.max == 1)
            return body + "?";
        const std::string lo = std::to_string(n.min);
        const std::string range = n.max == n.min ? lo
                                  : n.max == -1  ? lo + ","
                                                 : lo + "," + std::to_string(n.max);
        return body + (basic ? "\\{" + range + "\\}" : "{" + range + "}");
    }
    }
    return std::string();
}

struct ours_outcome {
    int compiled;
    bool matched;
    long so, eo;
};

ours_outcome run_ours(const std::string& pattern, bool extended, bool icase,
                      const std::string& text, int eflags, long range_so, long range_eo)
{
    ours_outcome out{0, false, -1, -1};
    tavix::regex_tA re{};
    out.compiled = tavix::regcompA(&re, pattern.c_str(),
                                   (extended ? tavix::REG_EXTENDED : 0) | (icase ? tavix::REG_ICASE : 0));
    if (out.compiled != 0)
        return out;
    tavix::regmatch_t m[1];
    m[0].rm_so = range_so;
    m[0].rm_eo = range_eo;
    const int rc = tavix::regexecA(&re, text.c_str(), 1, m, eflags);
    if (rc == 0) {
        out.matched = true;
        out.so = m[0].rm_so;
        out.eo = m[0].rm_eo;
    } else if (rc != static_cast<int>(tavix::REG_NOMATCH)) {
        out.compiled = -rc; // a search failure: reported as a disagreement
    }
    tavix::regfreeA(&re);
    return out;
}

std::string random_text(rng& r, bool mixed_case)
{
    std::string t;
    const unsigned len = r.below(9);
    for (unsigned i = 0; i < len; ++i) {
        char c = static_cast<char>('a' + r.below(3));
        if (mixed_case && r.below(2) == 0)
            c = static_cast<char>(c - 'a' + 'A');
        t += c;
    }
    return t;
}

// Runs `count` generated patterns with several texts and flag sets each; returns the
// disagreements, one line each.
std::vector<std::string> compare(bool basic, std::uint64_t seed, int count)
{
    std::vector<std::string> faults;
    int runs = 0, matches = 0;
    generator gen(seed, basic);
    rng r{seed * 2654435761u + 1};
    for (int p = 0; p < count; ++p) {
        const std::string pattern = render(gen.pattern(), basic);
        const bool icase = r.below(4) == 0;
        for (int t = 0; t < 6; ++t) {
            const std::string text = random_text(r, icase);
            // Flag sets: plain, REG_NOTBOL, REG_NOTEOL, and a bounded range.
            const unsigned which = r.below(4);
            int ours_flags = 0, peer_flags = 0;
            long so = 0, eo = static_cast<long>(text.size());
            if (which == 1) {
                ours_flags = tavix::REG_NOTBOL;
                peer_flags = peer::eflag_notbol;
            } else if (which == 2) {
                ours_flags = tavix::REG_NOTEOL;
                peer_flags = peer::eflag_noteol;
            } else if (which == 3) {
                so = static_cast<long>(r.below(static_cast<unsigned>(text.size()) + 1));
                eo = so + static_cast<long>(r.below(static_cast<unsigned>(text.size() - so) + 1));
                ours_flags = tavix::REG_BOUNDED;
            }
            peer::outcome theirs;
            if (which == 3) {
                theirs = peer::run(pattern, !basic, icase, text.substr(so, eo - so), 0);
                if (theirs.matched) {
                    theirs.so += so;
                    theirs.eo += so;
                }
            } else {
                theirs = peer::run(pattern, !basic, icase, text, peer_flags);
            }
            const ours_outcome ours = run_ours(pattern, !basic, icase, text, ours_flags, so, eo);
            const bool agree = (theirs.compiled == 0) == (ours.compiled == 0)
                               && (ours.compiled != 0
                                   || (theirs.matched == ours.matched && theirs.so == ours.so
                                       && theirs.eo == ours.eo));
            ++runs;
            matches += theirs.matched ? 1 : 0;
            if (!agree) {
                faults.push_back("pattern «" + pattern + "» text «" + text + "» flags "
                                 + std::to_string(which) + " range " + std::to_string(so) + ","
                                 + std::to_string(eo) + (icase ? " icase" : "") + ": peer "
                                 + std::to_string(theirs.compiled) + "/"
                                 + std::to_string(theirs.so) + "," + std::to_string(theirs.eo)
                                 + " ours " + std::to_string(ours.compiled) + "/"
                                 + std::to_string(ours.so) + "," + std::to_string(ours.eo));
            }
            if (theirs.compiled != 0 || ours.compiled != 0)
                break; // one report per pattern that does not compile on one side
        }
    }
    // A comparison where nearly everything matches, or nothing does, would say little.
    EXPECT_GT(matches, runs / 5) << "of " << runs;
    EXPECT_LT(matches, runs - runs / 5) << "of " << runs;
    return faults;
}

void expect_no_faults(const std::vector<std::string>& faults)
{
    for (size_t i = 0; i < faults.size() && i < 25; ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_EQ(faults.size(), 0u);
}

TEST(posix_glibc_compare_test, extended_patterns_agree_on_the_overall_match)
{
    expect_no_faults(compare(false, 0x7a11c0de, 400));
}

TEST(posix_glibc_compare_test, basic_patterns_agree_on_the_overall_match)
{
    expect_no_faults(compare(true, 0xba51c5, 300));
}

} // namespace
