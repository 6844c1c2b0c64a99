// SPDX-License-Identifier: MIT
// The matcher against the C library's regexec for POSIX extended patterns under POSIX rules: a
// few thousand generated patterns, each searched in generated subjects; the overall match
// (leftmost, then longest) must agree. Seeded; smaller under the sanitizers.
//
// Known differences, steered around in the generator rather than excused in the comparison:
// - ^ and $ are line anchors here and the dot takes a newline: subjects hold no line separator.
// - empty groups and empty alternatives are refused here: never generated.
// - the C library lets ^ and $ inside a group match away from the ends of the text (it finds
//   «aa» for «(^a){1,3}»): anchors appear only outside groups.
// - after an iteration that matched nothing a repeat stops looping here, while the C library may
//   still take a further, non-empty iteration: no fragment that can match empty is repeated.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include <regex.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int pattern_count = 800;
#else
const int pattern_count = 5000;
#endif
const int subjects_per_pattern = 8;

class ere_pattern_generator {
public:
    explicit ere_pattern_generator(unsigned seed) : m_rng(seed) {}

    std::string next()
    {
        bool nullable;
        return alternation(0, nullable);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::string alternation(int depth, bool& nullable)
    {
        std::string s = sequence(depth, nullable);
        const int branches = depth < 2 && pick(3) == 0 ? 1 + pick(2) : 0;
        for (int i = 0; i < branches; ++i) {
            bool n;
            s += "|" + sequence(depth, n);
            nullable = nullable || n;
        }
        return s;
    }

    std::string sequence(int depth, bool& nullable)
    {
        std::string s;
        nullable = true;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            bool p;
            s += piece(depth, p);
            nullable = nullable && p;
        }
        return s;
    }

    std::string piece(int depth, bool& nullable)
    {
        bool repeatable = true;
        std::string a = atom(depth, repeatable, nullable);
        if (repeatable && !nullable && pick(3) == 0) {
            static const char* const q[] = {"*", "+", "?", "{2}", "{1,}", "{0,2}", "{1,3}", "{2,}"};
            static const bool min_zero[] = {true, false, true, false, false, true, false, false};
            const int k = pick(8);
            a += q[k];
            nullable = min_zero[k];
        }
        return a;
    }

    std::string atom(int depth, bool& repeatable, bool& nullable)
    {
        nullable = false;
        const int k = depth >= 2 ? pick(6) : pick(10);
        switch (k) {
        case 0: case 1: case 2:
            return std::string(1, "abc"[pick(3)]);
        case 3: {
            static const char* const sets[] = {".", "[ab]", "[^a]", "[a-c]", "[[:alpha:]]", "[^bc]"};
            return sets[pick(6)];
        }
        case 4:
            return std::string(1, "ab"[pick(2)]);
        case 5:
            if (depth == 0 && pick(4) == 0) {
                repeatable = false;
                nullable = true;
                return pick(2) ? "^" : "$";
            }
            return "a";
        default:
            return "(" + alternation(depth + 1, nullable) + ")";
        }
    }

    std::mt19937 m_rng;
};

std::string random_subject(std::mt19937& rng)
{
    static const char alphabet[] = "aaabbbcccd";
    std::uniform_int_distribution<int> len(0, 14), ch(0, sizeof(alphabet) - 2);
    std::string s;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        s += alphabet[ch(rng)];
    return s;
}

TEST(peer_posix_test, generated_extended_patterns_agree_on_the_overall_match)
{
    ere_pattern_generator gen(7771u);
    std::mt19937 subject_rng(99u);
    int compared = 0, gave_up = 0, failures = 0;
    for (int i = 0; i < pattern_count && failures < 20; ++i) {
        const std::string pattern = gen.next();
        regex_t peer;
        if (regcomp(&peer, pattern.c_str(), REG_EXTENDED) != 0) {
            ADD_FAILURE() << "regcomp rejected «" << pattern << "»";
            ++failures;
            continue;
        }
        tavix::regex e;
        try {
            e.assign(pattern, tavix::regex::extended);
        } catch (const tavix::regex_error& ex) {
            ADD_FAILURE() << "rejected «" << pattern << "»: " << ex.what();
            ++failures;
            regfree(&peer);
            continue;
        }
        for (int j = 0; j < subjects_per_pattern; ++j) {
            const std::string subject = random_subject(subject_rng);
            regmatch_t pm[1];
            long want_first = -1, want_second = -1;
            if (regexec(&peer, subject.c_str(), 1, pm, 0) == 0) {
                want_first = static_cast<long>(pm[0].rm_so);
                want_second = static_cast<long>(pm[0].rm_eo);
            }
            long got_first = -1, got_second = -1;
            tavix::smatch m;
            try {
                if (tavix::regex_search(subject, m, e)) {
                    got_first = static_cast<long>(m.position(0));
                    got_second = got_first + static_cast<long>(m.length(0));
                }
            } catch (const std::runtime_error&) {
                ++gave_up; // POSIX rules explore every path; nested repeats may exhaust the budget
                continue;
            }
            ++compared;
            if (got_first != want_first || got_second != want_second) {
                ADD_FAILURE() << "«" << pattern << "» on «" << subject << "»: here (" << got_first << "," << got_second
                              << "), regexec (" << want_first << "," << want_second << ")";
                ++failures;
            }
        }
        regfree(&peer);
    }
    EXPECT_EQ(compared + gave_up, pattern_count * subjects_per_pattern);
    EXPECT_LT(gave_up, pattern_count * subjects_per_pattern / 50);
}

} // namespace
