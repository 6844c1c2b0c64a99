// SPDX-License-Identifier: MIT
// tavix-grep in a UTF-8 locale: patterns and text are UTF-8 and matched by character, so -o and
// --color never split one, and an invalid pattern is refused at its byte offset; in the C locale
// or under --bytes the same command matches bytes. Each row runs over the whole-buffer search,
// line by line and with tiny reads, which must all agree; where GNU grep is installed, -o and -c
// must agree with it in the same locale.
#include <tavix/regex.hpp>

#include "file_test_support.hpp"
#include "grep_run_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h> // access

namespace {

using tavix_test::grep_command;
using tavix_test::run_in;
using tavix_test::run_result;
using tavix_test::scratch_dir;
using tavix_test::write_file;

const char* const text =
    "naïve café\n"
    "CAFÉ NOIR\n"
    "жук и жуки\n"
    "emoji 😀 here\n"
    "bad \xFF byte\n"
    "cut \xC3\n";

struct utf8_case {
    std::string locale; // LC_ALL
    std::vector<std::string> args;
    std::string out;
    int status;
};

const utf8_case utf8_cases[] = {
    // By character in a UTF-8 locale, whatever the locale's name looks like.
    {"C.UTF-8", {"-o", "f."}, "fé\n", 0},
    {"en_US.utf8", {"-o", "ж.."}, "жук\nжук\n", 0},
    {"C.UTF-8", {"-c", "^.{10}$"}, "3\n", 0},
    {"C.UTF-8", {"-o", "[à-ü]+"}, "ï\né\n", 0},
    {"C.UTF-8", {"-o", "\\x{1F600}"}, "😀\n", 0},
    {"C.UTF-8", {"-o", "i ."}, "i 😀\n", 0},
    // Invalid bytes are single units that only a dot or a negated set matches.
    {"C.UTF-8", {"-o", "d .."}, "d \xFF \n", 0},
    {"C.UTF-8", {"-c", "t .$"}, "1\n", 0},
    // Bytes in the C locale and under --bytes.
    {"C", {"-o", "f."}, "f\xC3\n", 0},
    {"C.UTF-8", {"--bytes", "-o", "f."}, "f\xC3\n", 0},
    {"C.UTF-8", {"--bytes", "-c", "^.{10}$"}, "2\n", 0},
    // Case folding beyond ASCII.
    {"C.UTF-8", {"-i", "-o", "café"}, "café\nCAFÉ\n", 0},
    {"C.UTF-8", {"-i", "-c", "ЖУК"}, "1\n", 0},
    {"C.UTF-8", {"-w", "-o", "жук"}, "жук\n", 0},
};

class tavix_grep_utf8_test : public ::testing::TestWithParam<utf8_case> {
protected:
    void SetUp() override
    {
        if (grep_command.empty())
            GTEST_SKIP() << "tavix-grep is not built";
        write_file(dir / "t.txt", text);
    }
    run_result run(const std::string& locale, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"LC_ALL=" + locale, grep_command};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("t.txt");
        return run_in(dir.path(), "/usr/bin/env", all);
    }
    scratch_dir dir;
};

void PrintTo(const utf8_case& c, std::ostream* os)
{
    *os << "LC_ALL=" << c.locale;
    for (const std::string& a : c.args)
        *os << " " << a;
}

TEST_P(tavix_grep_utf8_test, matches_by_character_on_every_search_path)
{
    const utf8_case& c = GetParam();
    for (const char* path : {"", "--testing-only-line-by-line", "--testing-only-read-size=5",
                             "--testing-only-no-literal-lines", "--testing-only-no-rare-byte"}) {
        std::vector<std::string> args = c.args;
        if (*path)
            args.insert(args.begin(), path);
        const run_result r = run(c.locale, args);
        EXPECT_EQ(r.out, c.out) << path;
        EXPECT_EQ(r.status, c.status) << path << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(table, tavix_grep_utf8_test, ::testing::ValuesIn(utf8_cases));

// Where GNU grep is installed and the C.UTF-8 locale too, both commands split the text into the
// same characters and count the same lines (the rows keep to what both define alike).
TEST_F(tavix_grep_utf8_test, agrees_with_gnu_grep_in_a_utf8_locale)
{
    std::string gnu;
    for (const char* candidate : {"/usr/bin/grep", "/bin/grep"})
        if (::access(candidate, X_OK) == 0) {
            gnu = candidate;
            break;
        }
    if (gnu.empty())
        GTEST_SKIP() << "GNU grep is not installed";
    write_file(dir / "valid.txt", "naïve café\nжук и жуки\nemoji 😀 here\n中文 text\n");
    const std::vector<std::vector<std::string>> rows = {
        {"-o", "."}, {"-o", "[^ ]{2}"}, {"-c", "^.{10}$"}, {"-o", "(é|ж)."}, {"-o", "[^a-z ]+"},
    };
    for (const std::vector<std::string>& args : rows) {
        std::vector<std::string> ours = {"LC_ALL=C.UTF-8", grep_command};
        std::vector<std::string> theirs = {"LC_ALL=C.UTF-8", gnu};
        ours.push_back("-E");
        theirs.push_back("-E");
        for (const std::string& a : args) {
            ours.push_back(a);
            theirs.push_back(a);
        }
        ours.push_back("valid.txt");
        theirs.push_back("valid.txt");
        EXPECT_EQ(run_in(dir.path(), "/usr/bin/env", ours).out, run_in(dir.path(), "/usr/bin/env", theirs).out)
            << args.back();
    }
}

TEST_F(tavix_grep_utf8_test, invalid_pattern_is_refused_at_its_byte)
{
    const run_result r = run("C.UTF-8", {"é\xFF"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("invalid UTF-8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("offset 2"), std::string::npos) << r.err;
    // The same bytes are a fine byte pattern.
    EXPECT_EQ(run("C", {"-c", "\xFF"}).out, "1\n");
}

} // namespace
