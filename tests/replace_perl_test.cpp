// SPDX-License-Identifier: MIT
// regex_replace in the default grammar against Perl's s///g on generated (pattern, format, text)
// cases. One perl process runs every case; the generator keeps to what both read the same way.
// Perl missing: skipped, except under CI, where it is a failure.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <tavix/regex.hpp>

namespace {

// Generated patterns over the alphabet a, b, c. Left out, because the two engines differ there:
// anchors, back-references, empty alternatives, and repeats of groups that can match the empty
// string or hold captures (what such repeats leave in a capture is a matter of engine policy).
class pattern_gen {
public:
    explicit pattern_gen(std::mt19937& r) : rng(r) {}

    std::string pattern(int& groups)
    {
        groups = 0;
        bool nullable = false;
        return alternation(2, groups, nullable);
    }

private:
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::string alternation(int depth, int& groups, bool& nullable)
    {
        bool n1 = false;
        std::string s = sequence(depth, groups, n1);
        nullable = n1;
        if (pick(4) == 0) {
            bool n2 = false;
            s += "|" + sequence(depth, groups, n2);
            nullable = n1 || n2;
        }
        return s;
    }

    std::string sequence(int depth, int& groups, bool& nullable)
    {
        std::string s;
        nullable = true;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            bool pn = false;
            s += piece(depth, groups, pn);
            nullable = nullable && pn;
        }
        return s;
    }

    std::string piece(int depth, int& groups, bool& nullable)
    {
        bool atom_nullable = false;
        bool has_groups = false;
        std::string a = atom(depth, groups, atom_nullable, has_groups);
        nullable = atom_nullable;
        if (atom_nullable || has_groups)
            return a;
        static const char* const quantifiers[] = {"", "", "", "*", "+", "?", "{1,2}", "*?", "+?", "??", "{2}"};
        const char* q = quantifiers[pick(static_cast<int>(sizeof(quantifiers) / sizeof(quantifiers[0])))];
        if (*q == '*' || *q == '?')
            nullable = true;
        return a + q;
    }

    std::string atom(int depth, int& groups, bool& nullable, bool& has_groups)
    {
        static const char* const simple[] = {"a", "b", "c", "a", "b", ".", "[ab]", "[^a]", "\\w"};
        const int k = pick(depth > 0 && groups < 3 ? 12 : 9);
        if (k < 9) {
            nullable = false;
            return simple[k];
        }
        const bool capture = k != 11;
        const int groups_before = groups;
        if (capture)
            ++groups;
        std::string inner = alternation(depth - 1, groups, nullable);
        has_groups = groups != groups_before;
        return (capture ? "(" : "(?:") + inner + ")";
    }

    std::mt19937& rng;
};

// Formats from references and text that Perl's replacement (a double-quoted string) reads as
// this grammar does: no "$`" (Perl's prefix runs from the start of the string), "$'" only
// before punctuation (Perl would read "$'x" as a variable in package main), no digit after a
// numbered reference, and only single, unnested case escapes.
std::string make_format(std::mt19937& rng)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const plain[] = {"x", "y", "X", "=", ",", "$&", "$1", "$2", "$3", "\\1", "$'=",
                                        "\\t", "\\x41", "\\x{42}", "\\e", "\\0", "\\cA"};
    const int plain_count = static_cast<int>(sizeof(plain) / sizeof(plain[0]));
    std::string f;
    const int n = pick(4);
    for (int i = 0; i < n; ++i) {
        switch (pick(6)) {
        case 0:
            f += std::string(pick(2) ? "\\u" : "\\l") + (pick(2) ? "x" : "X");
            break;
        case 1:
            f += std::string(pick(2) ? "\\U" : "\\L") + plain[pick(plain_count)] + plain[pick(plain_count)] + "\\E";
            break;
        default:
            f += plain[pick(plain_count)];
            break;
        }
    }
    return f;
}

std::string make_text(std::mt19937& rng)
{
    std::string t;
    const int n = static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i)
        t += "abcab"[rng() % 5];
    return t;
}

struct perl_case {
    std::string pattern, format, text;
};

bool have_perl() { return std::system("perl -e 1 >/dev/null 2>&1") == 0; }

// Runs every case through one perl process; one output line per case.
std::vector<std::string> run_perl(const std::vector<perl_case>& cases)
{
    char script_name[] = "/tmp/tavix_replace_perl_XXXXXX";
    const int fd = mkstemp(script_name);
    if (fd < 0)
        return {};
    std::string script = "use strict; no warnings;\n";
    for (const perl_case& c : cases)
        script += "{ my $s = '" + c.text + "'; $s =~ s/" + c.pattern + "/" + c.format + "/g; print $s, \"\\n\"; }\n";
    const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    std::vector<std::string> lines;
    if (written) {
        FILE* p = popen((std::string("perl ") + script_name).c_str(), "r");
        if (p) {
            std::string line;
            int ch;
            while ((ch = std::fgetc(p)) != EOF) {
                if (ch == '\n') {
                    lines.push_back(line);
                    line.clear();
                } else {
                    line += static_cast<char>(ch);
                }
            }
            pclose(p);
        }
    }
    unlink(script_name);
    return lines;
}

TEST(replace_perl_test, generated_cases_agree_with_perl)
{
    if (!have_perl()) {
        if (std::getenv("CI"))
            FAIL() << "perl is required under CI";
        GTEST_SKIP() << "perl not installed";
    }
    std::mt19937 rng(20261220);
    pattern_gen gen(rng);
    std::vector<perl_case> cases;
    for (int i = 0; i < 120; ++i) {
        int groups = 0;
        const std::string pattern = gen.pattern(groups);
        const std::string format = make_format(rng);
        for (int j = 0; j < 4; ++j)
            cases.push_back({pattern, format, make_text(rng)});
    }
    const std::vector<std::string> expected = run_perl(cases);
    ASSERT_EQ(expected.size(), cases.size()) << "perl did not run every case";
    int failures = 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const perl_case& c = cases[i];
        changed += expected[i] != c.text;
        if (std::getenv("TAVIX_SHOW_CASES"))
            std::printf("s/%s/%s/g \"%s\" -> \"%s\"\n", c.pattern.c_str(), c.format.c_str(), c.text.c_str(),
                        expected[i].c_str());
        const std::string got = tavix::regex_replace(c.text, tavix::regex(c.pattern), c.format);
        EXPECT_EQ(got, expected[i]) << "s/" << c.pattern << "/" << c.format << "/g on \"" << c.text << "\"";
        if (got != expected[i] && ++failures > 20)
            FAIL() << "too many differences";
    }
    // Most cases must replace something, or the comparison says little.
    EXPECT_GT(changed, cases.size() / 2);
}

} // namespace
