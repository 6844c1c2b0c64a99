// SPDX-License-Identifier: MIT
// tavix-grep end to end: runs the built command on fixture files in a scratch directory and
// compares its standard output, standard error and exit status with the expected ones, and with
// GNU grep's for the options where the two must agree. Never runs the command on files outside
// the scratch directory.
#include <tavix/regex/config.hpp> // TAVIX_REGEX_VERSION_STRING

#include "file_test_support.hpp"
#include "grep_run_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h> // chmod
#include <unistd.h>   // geteuid, access, symlink

namespace {

using tavix_test::describe;
using tavix_test::grep_command;
using tavix_test::make_dir;
using tavix_test::run_in;
using tavix_test::run_result;
using tavix_test::scratch_dir;
using tavix_test::write_file;

struct expected_case {
    std::vector<std::string> args;
    std::string input; // standard input
    std::string out;
    std::string err;
    int status;
};

// The fixture every table runs in: a few small text files and a small tree.
class tavix_grep_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (grep_command.empty())
            GTEST_SKIP() << "tavix-grep is not built";
        write_file(dir / "a.txt", "hello world\nfoo bar\nHello again\n\nbarfoo\nlast line no newline");
        write_file(dir / "b.txt", "one\ntwo foo\nthree\n");
        write_file(dir / "lit.txt", "a.b\naxb\n(x)+\n");
        write_file(dir / "words.txt", "running late\nsing along\nthe end\nringing bells ring\n");
        write_file(dir / "bin.dat", std::string("foo\0bar\nfoo\n", 12));
        write_file(dir / "empty.txt", "");
        make_dir(dir / "tree");
        make_dir(dir / "tree/sub");
        make_dir(dir / "tree/sub/deeper");
        write_file(dir / "tree/x.cpp", "int foo;\n");
        write_file(dir / "tree/y.txt", "foo text\n");
        write_file(dir / "tree/sub/z.cpp", "no match\nfoo again\n");
        write_file(dir / "tree/sub/deeper/w.cpp", "foo deep\n");
    }

    run_result run(const std::vector<std::string>& args, const std::string& input = std::string())
    {
        return run_in(dir.path(), grep_command, args, input);
    }

    // The command searches a buffer as a whole where the pattern allows it and each line alone
    // otherwise; its test-only switch forces the second way, which must give the same answer.
    // It reads its input in large blocks; a second switch makes them a few bytes long, so that
    // the edges between runs of lines fall everywhere, which must not change the answer either.
    // Literal patterns have their lines found by a literal scan; a third switch leaves them to
    // the matcher, and a fourth leaves a single word to the set scan, not to its rarest byte.
    static std::vector<std::vector<std::string>> both_search_paths(const std::vector<std::string>& args)
    {
        std::vector<std::vector<std::string>> ways = {args, {"--testing-only-line-by-line"},
                                                      {"--testing-only-read-size=5"},
                                                      {"--testing-only-no-literal-lines"},
                                                      {"--testing-only-no-rare-byte"}};
        for (std::size_t i = 1; i < ways.size(); ++i)
            ways[i].insert(ways[i].end(), args.begin(), args.end());
        return ways;
    }

    void expect_cases(const std::vector<expected_case>& cases)
    {
        for (const expected_case& c : cases) {
            for (const std::vector<std::string>& args : both_search_paths(c.args)) {
                const run_result r = run(args, c.input);
                EXPECT_EQ(r.out, c.out) << "args:" << describe(args);
                EXPECT_EQ(r.err, c.err) << "args:" << describe(args);
                EXPECT_EQ(r.status, c.status) << "args:" << describe(args);
            }
        }
    }

    scratch_dir dir;
};

TEST_F(tavix_grep_test, output_and_status_follow_the_options)
{
    const std::string invalid_max_count = "tavix-grep: invalid max count\nUsage: tavix-grep [OPTION]... "
                                          "PATTERN [FILE|WILDCARD]...\nTry 'tavix-grep --help' for more "
                                          "information.\n";
    const std::vector<expected_case> cases = {
        // Names appear with several files; the last line gets the newline it lacked.
        {{"foo", "a.txt", "b.txt"}, "", "a.txt:foo bar\na.txt:barfoo\nb.txt:two foo\n", "", 0},
        {{"-n", "line", "a.txt"}, "", "6:last line no newline\n", "", 0},
        {{"-H", "one", "b.txt"}, "", "b.txt:one\n", "", 0},
        {{"-h", "foo", "a.txt", "b.txt"}, "", "foo bar\nbarfoo\ntwo foo\n", "", 0},
        {{"-c", "foo", "a.txt", "b.txt", "empty.txt"}, "", "a.txt:2\nb.txt:1\nempty.txt:0\n", "", 0},
        {{"-l", "foo", "a.txt", "b.txt", "empty.txt"}, "", "a.txt\nb.txt\n", "", 0},
        {{"-v", "o", "a.txt"}, "", "\n", "", 0},
        {{"-vn", "e", "b.txt"}, "", "2:two foo\n", "", 0},
        {{"-vc", "foo", "a.txt"}, "", "4\n", "", 0},
        {{"-i", "HELLO", "a.txt"}, "", "hello world\nHello again\n", "", 0},
        {{"-o", "-n", "o+", "a.txt"}, "", "1:o\n1:o\n2:oo\n3:o\n5:oo\n6:o\n", "", 0},
        {{"-m", "1", "foo", "a.txt", "b.txt"}, "", "a.txt:foo bar\nb.txt:two foo\n", "", 0},
        {{"-m1", "-c", "o", "a.txt"}, "", "1\n", "", 0},
        {{"-m", "0", "foo", "a.txt"}, "", "", "", 1},
        {{"-q", "foo", "a.txt", "missing.txt"}, "", "", "", 0},
        {{"nothing-like-this", "a.txt"}, "", "", "", 1},
        {{"-c", "x", "empty.txt"}, "", "0\n", "", 1},
        // A match never spans a line break, and ^ and $ anchor at every line.
        {{"-c", "world\\s+foo", "a.txt"}, "", "0\n", "", 1},
        {{"-c", "\\s", "a.txt"}, "", "4\n", "", 0},
        {{"-c", "[^a-z]", "a.txt"}, "", "4\n", "", 0},
        {{"-n", "^foo|foo$", "a.txt"}, "", "2:foo bar\n5:barfoo\n", "", 0},
        {{"-n", "^$", "a.txt"}, "", "4:\n", "", 0},
        {{"-n", "\\Abar", "a.txt"}, "", "5:barfoo\n", "", 0},
        {{"-n", "again\\z", "a.txt"}, "", "3:Hello again\n", "", 0},
        {{"-c", "(?s)o.", "a.txt"}, "", "5\n", "", 0},
        // A literal that every match holds after a run of single characters: only the lines
        // that hold it are searched, from the start of that run.
        {{"-o", "\\w+ing\\b", "words.txt"}, "", "running\nsing\nringing\nring\n", "", 0},
        {{"-n", "[a-z]+ing\\s+b", "words.txt"}, "", "4:ringing bells ring\n", "", 0},
        {{"-c", "\\w+ing"}, "ing\nxing\n", "1\n", "", 0},
        {{"-o", "[a-z ]+ng"}, "sing ring\nng\n", "sing ring\n", "", 0},
        // Empty matches select the line but print nothing under -o.
        {{"-o", "x*", "b.txt"}, "", "", "", 0},
        {{"-o", "x*|e", "b.txt"}, "", "e\ne\ne\n", "", 0},
        // After an empty match a non-empty one at the same place is taken (as the library's
        // iterators do); GNU grep would step on and print "a" once. \A holds only at a line start.
        {{"-o", "(^|a)"}, "aab\n", "a\na\n", "", 0},
        {{"-o", "\\Ab"}, "bb\n", "b\n", "", 0},
        {{"-o", "\\bb"}, "b b\n", "b\nb\n", "", 0},
        // An empty pattern matches every line, in every syntax.
        {{"-c", "", "a.txt"}, "", "6\n", "", 0},
        {{"-F", "-o", "", "b.txt"}, "", "", "", 0},
        // The syntaxes.
        {{"-F", "a.b", "lit.txt"}, "", "a.b\n", "", 0},
        {{"-F", "(x)+", "lit.txt"}, "", "(x)+\n", "", 0},
        {{"-o", "a.b", "lit.txt"}, "", "a.b\naxb\n", "", 0},
        {{"-E", "-o", "ring|ringing", "words.txt"}, "", "ringing\nring\n", "", 0},
        {{"-P", "-o", "ring|ringing", "words.txt"}, "", "ring\nring\n", "", 0},
        {{"-o", "\\w+ing", "words.txt"}, "", "running\nsing\nringing\nring\n", "", 0},
        // Standard input, explicitly or by default.
        {{"b"}, "abc\nxyz\nb\n", "abc\nb\n", "", 0},
        {{"-H", "b", "-"}, "abc\n", "(standard input):abc\n", "", 0},
        {{"-c", "b", "-", "b.txt"}, "b\n", "(standard input):1\nb.txt:0\n", "", 0},
        // Colour: matches, names, line numbers and separators.
        {{"--color=always", "-Hn", "oo|w", "b.txt"},
         "",
         "\33[35m\33[Kb.txt\33[m\33[K\33[36m\33[K:\33[m\33[K\33[32m\33[K2\33[m\33[K\33[36m\33[K:\33[m\33[K"
         "t\33[01;31m\33[Kw\33[m\33[Ko f\33[01;31m\33[Koo\33[m\33[K\n",
         "",
         0},
        {{"--color=never", "oo", "b.txt"}, "", "two foo\n", "", 0},
        {{"--color=auto", "oo", "b.txt"}, "", "two foo\n", "", 0},
        // Binary files are reported, not printed.
        {{"foo", "bin.dat"}, "", "", "tavix-grep: bin.dat: binary file matches\n", 0},
        {{"-c", "foo", "bin.dat"}, "", "2\n", "", 0},
        // Files: wildcards by the library's own matching, directories with -r, errors.
        {{"foo", "tree/*.cpp"}, "", "tree/x.cpp:int foo;\n", "", 0},
        {{"-r", "foo", "tree/*.cpp"},
         "",
         "tree/x.cpp:int foo;\ntree/sub/z.cpp:foo again\ntree/sub/deeper/w.cpp:foo deep\n",
         "",
         0},
        {{"-rl", "foo", "tree"}, "", "tree/x.cpp\ntree/y.txt\ntree/sub/z.cpp\ntree/sub/deeper/w.cpp\n", "", 0},
        {{"-rc", "again", "tree/"}, "", "tree/x.cpp:0\ntree/y.txt:0\ntree/sub/z.cpp:1\ntree/sub/deeper/w.cpp:0\n", "", 0},
        {{"-n", "foo", "tree/s?b/*.cpp"}, "", "tree/sub/z.cpp:2:foo again\n", "", 0},
        {{"foo", "tree"}, "", "", "tavix-grep: tree: Is a directory\n", 2},
        {{"foo", "b.txt/x", "b.txt"}, "", "b.txt:two foo\n", "tavix-grep: b.txt/x: Not a directory\n", 2},
        {{"foo", "tree/*.none"}, "", "", "tavix-grep: tree/*.none: No such file or directory\n", 2},
        {{"foo", "missing.txt", "b.txt"},
         "",
         "b.txt:two foo\n",
         "tavix-grep: missing.txt: No such file or directory\n",
         2},
        // Command-line errors.
        {{"-k", "foo", "a.txt"},
         "",
         "",
         "tavix-grep: invalid option -- 'k'\nUsage: tavix-grep [OPTION]... PATTERN [FILE|WILDCARD]...\n"
         "Try 'tavix-grep --help' for more information.\n",
         2},
        // A count is all digits, however many come first; one too large to count means no limit.
        {{"-m", "x", "foo", "a.txt"}, "", "", invalid_max_count, 2},
        {{"-m", "12x", "foo", "a.txt"}, "", "", invalid_max_count, 2},
        {{"-m", "11529215046068469775x", "foo", "a.txt"}, "", "", invalid_max_count, 2},
        {{"-m", "99999999999999999999999x", "foo", "a.txt"}, "", "", invalid_max_count, 2},
        {{"--max-count=", "foo", "a.txt"}, "", "", invalid_max_count, 2},
        {{"-m", "18446744073709551615", "foo", "a.txt"}, "", "foo bar\nbarfoo\n", "", 0},
        {{"-m", "18446744073709551616", "foo", "a.txt"}, "", "foo bar\nbarfoo\n", "", 0},
        {{"--max-count=99999999999999999999999", "-c", "o", "a.txt"}, "", "5\n", "", 0},
        {{"-m", "0001", "foo", "a.txt"}, "", "foo bar\n", "", 0},
        {{}, "", "", "Usage: tavix-grep [OPTION]... PATTERN [FILE|WILDCARD]...\nTry 'tavix-grep --help' for more information.\n", 2},
        {{"-e", "-n", "-c", "-"}, "-n\nx\n", "1\n", "", 0},
        {{"-f", "missing.txt", "b.txt"}, "", "", "tavix-grep: missing.txt: No such file or directory\n", 2},
        // Joined, a pattern's back-references are renumbered, and none may pass \9.
        {{"-E", "-e", "x", "-e", "((((((((a))))))))\\8", "a.txt"},
         "",
         "",
         "tavix-grep: a back-reference in \"((((((((a))))))))\\8\" names a group past \\9 once the patterns are joined\n",
         2},
        {{"-c", "-f", "-", "b.txt"}, "three\none\n", "2\n", "", 0},
        {{"-e", "o\nt", "-c", "b.txt"}, "", "3\n", "", 0},
        {{"--", "-c", "-"}, "a-c\n", "a-c\n", "", 0},
    };
    expect_cases(cases);
}

// Found by the line-search fuzz target: a line that ends in "\r" (a text with CRLF line ends),
// searched alone, gave ^ one more line start at its end, after the "\r", where the whole buffer
// has the "\r\n" pair and no line start. So '^$' selected "abc\r" line by line only, and
// '^\s*$', always searched line by line, selected every line of a CRLF file. A final line without
// its newline and a line ending in "\f" are held to the same rule.
TEST_F(tavix_grep_test, a_line_ending_in_cr_has_no_line_start_after_it)
{
    write_file(dir / "crlf.txt", "abc\r\ndef\r\n\r\n");
    write_file(dir / "cr-last.txt", "abc\r\nx\r");
    write_file(dir / "ff.txt", "page\f\nnext\n");
    expect_cases({
        {{"-n", "^$", "crlf.txt"}, "", "3:\r\n", "", 0},
        {{"-n", "^(?=x|$)", "crlf.txt"}, "", "3:\r\n", "", 0},
        {{"-n", "^\\s*$", "crlf.txt"}, "", "3:\r\n", "", 0},
        {{"-vc", "^\\s*$", "crlf.txt"}, "", "2\n", "", 0},
        {{"-c", "^$", "cr-last.txt"}, "", "0\n", "", 1},
        {{"-c", "^$", "ff.txt"}, "", "0\n", "", 1},
    });
}

// Literal patterns (-F, several plain words, an alternation of plain words) have their lines
// found by a literal scan, with -w and -x confirmed by the matcher, as are words longer than the
// scan keeps; expect_cases holds each case to the matcher's own lines too. The last line has no
// newline and ends in a word shorter than the longest, where the scan leaves the last places to
// a check of each.
TEST_F(tavix_grep_test, literal_patterns_select_the_lines_the_matcher_selects)
{
    const std::string long_word(70, 'q');
    const std::string kept_prefix = long_word.substr(0, 64);
    write_file(dir / "lit2.txt", "ab\nxyz\na|b\n" + long_word + "\n" + kept_prefix + "!\nabab xyzab\nend ab");
    expect_cases({
        {{"-n", "-e", "xyz", "-e", "ab", "lit2.txt"}, "", "1:ab\n2:xyz\n6:abab xyzab\n7:end ab\n", "", 0},
        {{"-o", "-e", "xyz", "-e", "ab", "lit2.txt"}, "", "ab\nxyz\nab\nab\nxyz\nab\nab\n", "", 0},
        {{"-E", "-c", "xyz|end", "lit2.txt"}, "", "3\n", "", 0},
        {{"-G", "-c", "xyz\\|end", "lit2.txt"}, "", "3\n", "", 0},
        {{"-F", "a|b", "lit2.txt"}, "", "a|b\n", "", 0},
        {{"-E", "-c", "ab|", "lit2.txt"}, "", "7\n", "", 0},
        {{"-vc", "ab", "lit2.txt"}, "", "4\n", "", 0},
        {{"-x", "-e", "ab", "-e", "xyz", "lit2.txt"}, "", "ab\nxyz\n", "", 0},
        {{"-wn", "ab", "lit2.txt"}, "", "1:ab\n7:end ab\n", "", 0},
        {{"-c", long_word, "lit2.txt"}, "", "1\n", "", 0},
        {{"-F", "-c", "-e", long_word, "-e", "zz", "lit2.txt"}, "", "1\n", "", 0},
        {{"-c", "b"}, "a\nb", "1\n", "", 0},
        // NUL-ended records: a newline is ordinary text inside one.
        {{"-z", "-e", "b", "-e", "zz"}, std::string("a\0b\nc\0d", 7), std::string("b\nc\0", 4), "", 0},
        // One word looked for by its rarest byte: the word alone, cut short by the text end, and
        // where that byte is so common in the text that the set scan takes over.
        {{"-n", "Q"}, "a\nxQy\nQ", "2:xQy\n3:Q\n", "", 0},
        {{"-o", "-b", "xQz"}, "xQzxQ\nxQ\nzxQz", "0:xQz\n10:xQz\n", "", 0},
        {{"-o", "-b", "aZ9"}, std::string(200, 'Z') + "aZ9\n" + std::string(100, 'Z') + "\naZ9", "200:aZ9\n305:aZ9\n", "", 0},
        {{"-c", "aZ9"}, std::string(300, 'Z') + "aZ\n", "0\n", "", 1},
    });
}

// -r follows a symbolic link only when it is named on the command line; -R follows every link
// and stops at one that leads back to a directory it is already in.
TEST_F(tavix_grep_test, symbolic_links_are_followed_inside_a_tree_only_under_R)
{
    make_dir(dir / "links");
    write_file(dir / "links/own.txt", "foo own\n");
    ASSERT_EQ(::symlink("../b.txt", (dir / "links/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("../tree/sub", (dir / "links/to-dir").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "links/loop").c_str()), 0);
    expect_cases({
        {{"-r", "foo", "links"}, "", "links/own.txt:foo own\n", "", 0},
        {{"-r", "foo", "links/to-dir"}, "", "links/to-dir/z.cpp:foo again\nlinks/to-dir/deeper/w.cpp:foo deep\n", "", 0},
        {{"-R", "foo", "links"},
         "",
         "links/own.txt:foo own\nlinks/to-file:two foo\nlinks/to-dir/z.cpp:foo again\n"
         "links/to-dir/deeper/w.cpp:foo deep\n",
         "tavix-grep: links/loop: warning: recursive directory loop\n",
         0},
    });
}

// --include and --exclude hold files to globs by their base name (or, on the command line, their
// whole name); --exclude-dir prunes directories, those named on the command line too.
TEST_F(tavix_grep_test, globs_choose_the_files_and_directories_searched)
{
    expect_cases({
        {{"-r", "--include=*.cpp", "foo", "tree"}, "", "tree/x.cpp:int foo;\ntree/sub/z.cpp:foo again\ntree/sub/deeper/w.cpp:foo deep\n", "", 0},
        {{"-r", "--include=*.txt", "--include=w*", "foo", "tree"}, "", "tree/y.txt:foo text\ntree/sub/deeper/w.cpp:foo deep\n", "", 0},
        {{"-r", "--exclude=*.cpp", "foo", "tree"}, "", "tree/y.txt:foo text\n", "", 0},
        {{"-r", "--exclude=?.*", "--include=*.cpp", "foo", "tree"}, "", "", "", 1},
        {{"-r", "--exclude-dir=deep*", "-l", "foo", "tree"}, "", "tree/x.cpp\ntree/y.txt\ntree/sub/z.cpp\n", "", 0},
        {{"-r", "--exclude-dir=sub", "-l", "foo", "tree/sub"}, "", "", "", 1},
        {{"--exclude=b.txt", "foo", "a.txt", "b.txt"}, "", "a.txt:foo bar\na.txt:barfoo\n", "", 0},
        {{"--include=*.cpp", "foo", "b.txt"}, "", "", "", 1},
    });
}

TEST_F(tavix_grep_test, recursion_without_operands_searches_the_current_directory)
{
    const run_result r = run_in(dir / "tree", grep_command, {"-r", "foo"});
    EXPECT_EQ(r.out, "x.cpp:int foo;\ny.txt:foo text\nsub/z.cpp:foo again\nsub/deeper/w.cpp:foo deep\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(tavix_grep_test, unreadable_file_is_reported_and_the_others_searched)
{
    std::string program;
    std::vector<std::string> args;
    if (!tavix_test::unprivileged(grep_command, program, args))
        GTEST_SKIP() << "running as the super-user and setpriv is missing to drop privileges";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    write_file(dir / "secret.txt", "foo\n");
    ASSERT_EQ(::chmod((dir / "secret.txt").c_str(), 0), 0);
    args.insert(args.end(), {"foo", "secret.txt", "b.txt"});
    const run_result r = run_in(dir.path(), program, args);
    EXPECT_EQ(r.out, "b.txt:two foo\n");
    EXPECT_EQ(r.err, "tavix-grep: secret.txt: Permission denied\n");
    EXPECT_EQ(r.status, 2);
}

struct pattern_error_case {
    std::vector<std::string> args;
    std::string pattern_line;
    std::string caret_line;
};

// The report names the offset and puts a caret under it; nothing is searched.
TEST_F(tavix_grep_test, bad_pattern_is_reported_with_a_caret)
{
    const std::vector<pattern_error_case> cases = {
        {{"a(b"}, "a(b", "   ^"},
        {{"ab)c"}, "ab)c", "  ^"},
        {{"*a"}, "*a", "^"},
        {{"\t[b"}, "\t[b", "\t  ^"},
        {{"-E", "x|a(b"}, "x|a(b", "     ^"},
    };
    for (const pattern_error_case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("a.txt");
        const run_result r = run(args);
        EXPECT_EQ(r.status, 2) << describe(args);
        EXPECT_EQ(r.out, "") << describe(args);
        const std::string offset = std::to_string(c.caret_line.size() - 1);
        const std::string tail = " at offset " + offset + "\n" + c.pattern_line + "\n" + c.caret_line + "\n";
        ASSERT_GT(r.err.size(), tail.size()) << describe(args) << r.err;
        EXPECT_EQ(r.err.compare(0, 12, "tavix-grep: "), 0) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << describe(args) << "\n" << r.err;
    }
}

// A search that runs into the matcher's work bound (exponential backtracking) or stack bound (one
// long run of choices) is reported per file with the library's message; the next file is searched.
// The look-aheads keep these expressions with the backtracker (the automaton answers regular ones).
TEST_F(tavix_grep_test, work_and_stack_bounds_are_reported_per_file)
{
    write_file(dir / "bomb.txt", std::string(40, 'x') + "\n");
    write_file(dir / "deep.txt", std::string(300000, 'a') + "\n");
    struct bound_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<bound_case> cases = {
        {{"-H", "(x|xx)+(?=y)y|foo", "bomb.txt", "b.txt"}, "tavix-grep: bomb.txt: Memory exhausted\n"},
        {{"-H", "(a|b)*(?=c)c|foo", "deep.txt", "b.txt"}, "tavix-grep: deep.txt: Regular expression too big\n"},
    };
    for (const bound_case& c : cases) {
        const run_result r = run(c.args);
        EXPECT_EQ(r.out, "b.txt:two foo\n") << describe(c.args);
        EXPECT_EQ(r.err, c.err) << describe(c.args);
        EXPECT_EQ(r.status, 2) << describe(c.args);
    }
}

// --max-work sets the matcher's work bound for every search: lowered, it stops a search the
// default lets finish; raised, it lets one finish that the default stops; 0 and non-numbers are
// refused.
TEST_F(tavix_grep_test, max_work_lowers_and_raises_the_work_bound)
{
    write_file(dir / "x22.txt", std::string(22, 'x') + "\n");
    write_file(dir / "x24.txt", std::string(24, 'x') + "\n");
    const std::string exhausted = "tavix-grep: x22.txt: Memory exhausted\n";
    const std::string invalid = "tavix-grep: invalid max work\nUsage: tavix-grep [OPTION]... "
                                "PATTERN [FILE|WILDCARD]...\nTry 'tavix-grep --help' for more information.\n";
    const std::vector<expected_case> cases = {
        {{"-c", "(x|xx)+(?=y)y", "x22.txt"}, "", "0\n", "", 1},
        {{"-c", "--max-work=1000", "(x|xx)+(?=y)y", "x22.txt"}, "", "", exhausted, 2},
        {{"-c", "--max-work", "1000", "(x|xx)+(?=y)y", "x22.txt"}, "", "", exhausted, 2},
        {{"-c", "(x|xx)+(?=y)y", "x24.txt"}, "", "", "tavix-grep: x24.txt: Memory exhausted\n", 2},
        {{"-c", "--max-work=100000000", "(x|xx)+(?=y)y", "x24.txt"}, "", "0\n", "", 1},
        {{"-c", "--max-work=99999999999999999999999", "(x|xx)+(?=y)y", "x24.txt"}, "", "0\n", "", 1},
        {{"--max-work=0", "x", "x22.txt"}, "", "", invalid, 2},
        {{"--max-work=12x", "x", "x22.txt"}, "", "", invalid, 2},
    };
    for (const expected_case& c : cases) {
        const run_result r = run(c.args, c.input);
        EXPECT_EQ(r.out, c.out) << describe(c.args);
        EXPECT_EQ(r.err, c.err) << describe(c.args);
        EXPECT_EQ(r.status, c.status) << describe(c.args);
    }
}

TEST_F(tavix_grep_test, help_and_version)
{
    const run_result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.compare(0, 7, "Usage: "), 0) << help.out;
    // Every option is in the help and in the manual page (which writes '-' as "\-").
    const std::string man = tavix_test::read_all(TAVIX_GREP_MAN_PAGE);
    ASSERT_FALSE(man.empty()) << TAVIX_GREP_MAN_PAGE;
    const std::vector<std::string> documented = {
        "-P, --perl-regexp", "-E, --extended-regexp", "-G, --basic-regexp", "-F, --fixed-strings",
        "-e, --regexp", "-f, --file", "-i, --ignore-case", "-w, --word-regexp", "-x, --line-regexp",
        "-H, --with-filename", "-h, --no-filename", "-n, --line-number", "-b, --byte-offset",
        "-o, --only-matching", "-c, --count", "-l, --files-with-matches", "-L, --files-without-match",
        "-v, --invert-match", "-m, --max-count", "-A, --after-context", "-B, --before-context",
        "-C, --context", "-q, --quiet", "-s, --no-messages", "-a, --text", "-I", "--binary-files",
        "--color", "-Z, --null", "-z, --null-data", "--max-work", "--line-buffered", "-r, --recursive", "-R, --dereference-recursive",
        "--include", "--exclude", "--exclude-dir", "--help", "--version", "GREP_COLORS",
    };
    for (const std::string& option : documented) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
        const std::string::size_type comma = option.find(", ");
        for (std::string name : {option.substr(0, comma), comma == std::string::npos ? "" : option.substr(comma + 2)}) {
            std::string roff;
            for (char c : name)
                roff += c == '-' ? "\\-" : std::string(1, c);
            EXPECT_NE(man.find(roff), std::string::npos) << name << " in the manual page";
        }
    }
    const run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tavix-grep (tavix regex) ") + TAVIX_REGEX_VERSION_STRING + "\n");
}

// A file of many pages with matches at page edges and long runs between them: the whole-buffer
// search must find exactly the lines a line-by-line reading finds.
TEST_F(tavix_grep_test, large_file_counts_and_line_numbers)
{
    const int lines = 20000;
    std::string text;
    std::string expected;
    int needles = 0;
    int after_dot = 0;
    for (int i = 1; i <= lines; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.');
        if (i % 1000 == 0 || i == 1 || i % 4096 == 7) {
            const bool spaced = i % 2 == 0;
            line += spaced ? " needle" : "needle";
            ++needles;
            after_dot += spaced ? 0 : 1;
            expected += std::to_string(i) + ":" + line + "\n";
        }
        text += line + "\n";
    }
    write_file(dir / "large.txt", text);
    for (const std::vector<std::string>& args : both_search_paths({"-n", "needle$", "large.txt"})) {
        const run_result r = run(args);
        EXPECT_EQ(r.out, expected) << describe(args);
        EXPECT_EQ(r.status, 0) << describe(args);
    }
    for (const std::vector<std::string>& args : both_search_paths({"-vc", "needle", "large.txt"}))
        EXPECT_EQ(run(args).out, std::to_string(lines - needles) + "\n") << describe(args);
    // A negated set may hold a newline, so this pattern is searched line by line.
    const run_result per_line = run({"-c", "[^ ]needle", "large.txt"});
    EXPECT_EQ(per_line.out, std::to_string(after_dot) + "\n");
}

// The first read of a file is shorter than the later ones; a line across its end, or longer than
// it, is still one line with its own number and byte offset, whether the search stops early or
// goes on (and one thread or several read the files of a tree).
TEST_F(tavix_grep_test, lines_across_the_first_read_keep_their_numbers_and_offsets)
{
    const std::string long_line = std::string(40000, 'x') + "needle";
    const std::string across = std::string(32760, 'y') + " needle across";
    write_file(dir / "long_first.txt", long_line + "\nshort\n");
    write_file(dir / "across.txt", across + "\n" + "needle after\n");
    make_dir(dir / "reads");
    write_file(dir / "reads/1.txt", long_line + "\n");
    write_file(dir / "reads/2.txt", across + "\nneedle after\n");
    const std::string after_offset = std::to_string(across.size() + 1);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-nb", "needle$", "long_first.txt"}, "1:0:" + long_line + "\n"},
        {{"-c", "needle", "long_first.txt", "across.txt"}, "long_first.txt:1\nacross.txt:2\n"},
        {{"-nb", "needle", "across.txt"}, "1:0:" + across + "\n2:" + after_offset + ":needle after\n"},
        {{"-m1", "-o", "needle a\\w+", "across.txt"}, "needle across\n"},
        {{"-l", "short", "long_first.txt", "across.txt"}, "long_first.txt\n"},
        {{"-rnb", "-j1", "needle a", "reads"}, "reads/2.txt:1:0:" + across + "\nreads/2.txt:2:" + after_offset + ":needle after\n"},
        {{"-rnb", "-j4", "needle a", "reads"}, "reads/2.txt:1:0:" + across + "\nreads/2.txt:2:" + after_offset + ":needle after\n"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& args : both_search_paths(c.args)) {
            const run_result r = run(args);
            EXPECT_EQ(r.out, c.out) << describe(args);
            EXPECT_EQ(r.status, 0) << describe(args);
        }
    }
}

// Where both commands define the same output, tavix-grep must agree with GNU grep given the same
// syntax option (-P for the default).
class tavix_grep_gnu_test : public tavix_grep_test {
protected:
    void SetUp() override
    {
        tavix_grep_test::SetUp();
        if (IsSkipped())
            return;
        for (const char* candidate : {"/usr/bin/grep", "/bin/grep"})
            if (::access(candidate, X_OK) == 0)
                gnu = candidate;
        if (gnu.empty())
            GTEST_SKIP() << "GNU grep is not installed";
        if (run_in(dir.path(), gnu, {"-P", "x"}, "x\n").status != 0)
            GTEST_SKIP() << "this grep has no -P";
        write_file(dir / "mixed.txt",
                   "The quick brown fox\njumps over\n\nthe lazy dog.\nTHE END\n  indented line\n"
                   "tab\tseparated\tvalues\nfoo=bar; baz=qux\nending with spaces   \nnumbers 123 456\n"
                   "repeat repeat repeat\nsinging and dancing\nabcabcabc\n");
        write_file(dir / "pats.txt", "fox\nrepeat\nre\n");
        write_file(dir / "pats-with-empty.txt", "zzz\n\n");
        write_file(dir / "no-pats.txt", "");
        write_file(dir / "records.bin", std::string("a\nb\0c\0x\nyz\0\0last", 17));
    }
    std::string gnu;
};

TEST_F(tavix_grep_gnu_test, agrees_with_gnu_grep)
{
    const std::vector<std::vector<std::string>> cases = {
        {"the", "mixed.txt"},
        {"-i", "the", "mixed.txt"},
        {"-n", "o", "mixed.txt", "a.txt"},
        {"-c", "e", "mixed.txt", "a.txt", "b.txt"},
        {"-l", "fox|foo", "mixed.txt", "a.txt", "b.txt", "words.txt"},
        {"-v", "e", "mixed.txt"},
        {"-vn", "^$", "mixed.txt"},
        {"-o", "[0-9]+", "mixed.txt"},
        {"-on", "\\w+ing", "mixed.txt", "words.txt"},
        {"-oi", "the|end", "mixed.txt"},
        {"-m", "2", "e", "mixed.txt"},
        {"-m", "2", "-c", "-v", "x", "mixed.txt"},
        {"-m", "99999999999999999999999", "e", "mixed.txt"},
        {"-m", "12x", "e", "mixed.txt"},
        {"-m", "11529215046068469775x", "e", "mixed.txt"},
        {"-h", "foo", "a.txt", "b.txt"},
        {"-H", "-n", "^\\s", "mixed.txt"},
        {"\\s$", "mixed.txt"},
        {"^[a-z]+$", "mixed.txt", "b.txt"},
        {"\\bre\\w*", "mixed.txt"},
        {"-o", "(abc)\\1", "mixed.txt"},
        {"-o", "\\w+(?=ing)", "mixed.txt"},
        {"-o", "(?<=\\t)\\w+", "mixed.txt"},
        {"-o", "b*", "mixed.txt"},
        {"-o", "\\b", "mixed.txt"},
        {"-c", ".", "mixed.txt", "a.txt"},
        {"-c", "^", "mixed.txt", "a.txt"},
        {"-o", "[^ ]+$", "mixed.txt"},
        {"-q", "fox", "mixed.txt"},
        {"-q", "wolf", "mixed.txt"},
        {"--color=always", "-n", "re|at", "mixed.txt"},
        {"--color=always", "-o", "-H", "[aeiou]{2}", "mixed.txt"},
        {"--color=always", "-c", "the", "mixed.txt", "a.txt"},
        {"--color=always", "-l", "the", "mixed.txt", "a.txt"},
        {"--color=always", "-v", "the", "mixed.txt"},
        {"--color=always", "a*", "b.txt"},
        {"-E", "-o", "(ab|abc)+", "mixed.txt"},
        {"-E", "-o", "re(peat)? *", "mixed.txt"},
        {"-E", "-n", "^(the|THE) ", "mixed.txt"},
        {"-E", "-oi", "[[:upper:]]+", "mixed.txt"},
        {"-F", "-n", "=bar;", "mixed.txt"},
        {"-F", "-c", ".", "mixed.txt"},
        {"-F", "-i", "the end", "mixed.txt"},
        {"foo", "b.txt", "missing.txt"},
        {"-n", "", "a.txt"},
        {"-E", "-v", "", "mixed.txt"},
        // Several patterns are one alternation; GNU grep -P takes only one, so these name a syntax.
        {"-E", "-n", "-e", "fox", "-e", "dog", "mixed.txt"},
        {"-E", "-o", "-e", "re", "-e", "repeat", "-e", "[0-9]+", "mixed.txt"},
        {"-F", "-o", "-e", "re", "-e", "repeat", "-e", "=", "mixed.txt"},
        {"-G", "-o", "-e", "re", "-e", "re\\(peat\\)", "mixed.txt"},
        {"-E", "-c", "-e", "", "-e", "x", "mixed.txt"},
        {"-F", "-o", "-f", "pats.txt", "mixed.txt"},
        {"-E", "-c", "-f", "pats-with-empty.txt", "mixed.txt"},
        {"-E", "-c", "-f", "no-pats.txt", "mixed.txt"},
        {"-E", "-vc", "-f", "no-pats.txt", "mixed.txt"},
        {"-E", "-f", "missing-pats.txt", "mixed.txt"},
        {"-F", "-e", "fox", "-f", "pats.txt", "-n", "mixed.txt"},
        // Words and whole lines.
        {"-w", "re", "mixed.txt", "words.txt"},
        {"-wo", "ring|sing", "words.txt", "mixed.txt"},
        {"-E", "-wo", "repeat|re", "mixed.txt"},
        {"-F", "-w", "-e", "ring", "-e", "the", "words.txt", "mixed.txt"},
        {"-x", "THE END", "mixed.txt"},
        {"-E", "-x", "-e", "THE END", "-e", "jumps.*", "mixed.txt"},
        {"-F", "-xc", "the end", "words.txt"},
        {"-G", "-x", "abc*", "mixed.txt"},
        {"-wx", "the end", "words.txt"},
        // Files without a match, quiet errors, binary files.
        {"-L", "fox", "mixed.txt", "a.txt", "b.txt"},
        {"-L", "o", "mixed.txt", "a.txt"},
        {"-s", "foo", "missing.txt", "b.txt"},
        {"-sq", "foo", "missing.txt"},
        {"-a", "foo", "bin.dat"},
        {"-I", "-c", "foo", "bin.dat", "b.txt"},
        {"-I", "-L", "foo", "bin.dat", "b.txt"},
        {"--binary-files=without-match", "foo", "bin.dat", "b.txt"},
        {"--binary-files=text", "-c", "bar", "bin.dat"},
        // Names ended by a NUL.
        {"-Z", "-l", "foo", "a.txt", "b.txt"},
        {"--null", "-c", "foo", "a.txt", "b.txt"},
        {"-Z", "-Hn", "foo", "b.txt"},
        {"-ZL", "fox", "a.txt", "mixed.txt"},
        {"--line-buffered", "-n", "o", "b.txt"},
        // Context: groups, their "--" separators (between files too), -m with trailing context.
        {"-n", "-A1", "e", "mixed.txt"},
        {"-B2", "-n", "fox|dog|END", "mixed.txt"},
        {"-C1", "-H", "foo", "a.txt", "b.txt"},
        {"-A0", "o", "mixed.txt"},
        {"-m1", "-A3", "-n", "re", "mixed.txt"},
        {"-m2", "-C1", "-c", "e", "mixed.txt"},
        {"-v", "-n", "-C1", "[a-z]", "mixed.txt"},
        {"-o", "-A1", "-n", "\\d+|fox", "mixed.txt"},
        {"--context=2", "-b", "--color=always", "lazy", "mixed.txt"},
        {"-v", "--color=always", "-B1", "the", "mixed.txt"},
        {"-Z", "-A1", "-H", "fox", "mixed.txt"},
        {"-A", "x", "e", "mixed.txt"},
        // NUL-ended records: a newline is ordinary text (the dot takes it in the POSIX syntaxes).
        {"-z", "a.b", "records.bin"},
        {"-E", "-z", "a.b", "records.bin"},
        {"-G", "-zc", "^b\\|c$", "records.bin"},
        {"-zn", "-o", "[a-z]+", "records.bin"},
        {"-zv", "-c", "y", "records.bin"},
        {"-F", "-zx", "yz", "records.bin"},
        {"-z", "-A1", "-b", "c", "records.bin"},
        {"-zl", "last", "records.bin", "a.txt"},
        {"-z", "foo", "a.txt"},
        // Byte offsets of lines and, with -o, of matches.
        {"-b", "o", "a.txt", "b.txt"},
        {"-bo", "o+", "a.txt"},
        {"-nb", "--color=always", "foo", "b.txt"},
        {"-bv", "o", "mixed.txt"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> gnu_args = args;
        bool has_syntax = false;
        for (const std::string& a : args)
            has_syntax = has_syntax || a == "-E" || a == "-F" || a == "-G" || a == "-P";
        if (!has_syntax)
            gnu_args.insert(gnu_args.begin(), "-P");
        const run_result theirs = run_in(dir.path(), gnu, gnu_args);
        for (const std::vector<std::string>& our_args : both_search_paths(args)) {
            const run_result ours = run(our_args);
            EXPECT_EQ(ours.out, theirs.out) << "args:" << describe(our_args);
            EXPECT_EQ(ours.status, theirs.status) << "args:" << describe(our_args);
            EXPECT_EQ(ours.err.empty(), theirs.err.empty()) << "args:" << describe(our_args) << "\n" << ours.err;
        }
    }
}

// GREP_COLORS changes the colours of matches (mt or ms), names (fn), line numbers (ln), byte
// offsets (bn) and separators (se); a value that is not a rendition is ignored.
TEST_F(tavix_grep_gnu_test, grep_colors_agree_with_gnu_grep)
{
    const std::vector<std::string> settings = {
        "mt=01;32:fn=34:ln=33:se=35",
        "ms=04:bn=36",
        "fn=:ln=1;2;3",
        "mt=\33[7m:fn=x",
    };
    for (const std::string& colors : settings) {
        const std::vector<std::string> args = {"GREP_COLORS=" + colors, "--color=always", "-Hnb", "o+|e", "b.txt"};
        std::vector<std::string> ours = args;
        ours.insert(ours.begin(), grep_command);
        std::vector<std::string> theirs = args;
        theirs.insert(theirs.begin(), {gnu, "-P"});
        EXPECT_EQ(run_in(dir.path(), "/usr/bin/env", ours).out, run_in(dir.path(), "/usr/bin/env", theirs).out) << colors;
    }
}

// With -m, standard input from a file is left just after the last selected line, so that a
// second reader goes on from there (the way `while grep -m1 ...` loops read a file).
TEST_F(tavix_grep_gnu_test, max_count_leaves_standard_input_after_the_last_selected_line)
{
    for (const std::string& options : {std::string("-m1"), std::string("-m2 -A1 -n"), std::string("-m1 -v")}) {
        const auto script = [&](const std::string& command) {
            return "{ '" + command + "' " + options + " e; echo ==; cat; } < mixed.txt";
        };
        const run_result ours = run_in(dir.path(), "/bin/sh", {"-c", script(grep_command)});
        const run_result theirs = run_in(dir.path(), "/bin/sh", {"-c", script(gnu)});
        EXPECT_EQ(ours.out, theirs.out) << options;
    }
}

// Context lines kept from one input block for a selected line in the next: the file is read in
// blocks far smaller than it.
TEST_F(tavix_grep_gnu_test, context_across_input_blocks_agrees_with_gnu_grep)
{
    std::string text;
    for (int i = 1; i <= 60000; ++i)
        text += (i % 7919 == 0 || i % 7919 == 3 ? "needle " : "hay ") + std::to_string(i) + "\n";
    write_file(dir / "haystack.txt", text);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-n", "-B4", "-A2", "needle", "haystack.txt"},
             {"-c", "-C3", "needle", "haystack.txt"},
             {"-m3", "-A5", "-b", "needle", "haystack.txt"}}) {
        std::vector<std::string> gnu_args = args;
        gnu_args.insert(gnu_args.begin(), "-P");
        const run_result theirs = run_in(dir.path(), gnu, gnu_args);
        for (const std::vector<std::string>& our_args : both_search_paths(args))
            EXPECT_EQ(run(our_args).out, theirs.out) << describe(our_args);
    }
}

// -E reads what GNU grep -E reads: empty alternatives, repeats with nothing to repeat (warned
// about), stacked repeats, a ")" that closes nothing and braces that open no interval are
// ordinary; the same output, status and warnings, and an error where GNU grep gives one.
TEST_F(tavix_grep_gnu_test, extended_syntax_accepts_what_gnu_grep_accepts)
{
    write_file(dir / "ere.txt", "a\nb\n*a\nxa)b\nab\naab\n{1\na{1\na{x}\nx ab\n}\n");
    const std::vector<std::vector<std::string>> cases = {
        {"a|"}, {"|a"}, {"(|a)b"}, {"(a|)b"}, {"a||b"}, {"|"},
        {"*a"}, {"+a"}, {"?a"}, {"{1}b"}, {"**a"}, {"(*a)"}, {"x|*a"}, {"a(*b)"},
        {"^*a"}, {"^+a"}, {"$*"}, {"a$*b"}, {"x^*a"},
        {"a**"}, {"a+*b"}, {"a?+b"}, {"a++b"}, {"a??b"}, {"a{1}{2}"}, {"a*{2}b"}, {"a{1}*b"},
        {"a)b"}, {"))"}, {"a\\)"},
        {"{1"}, {"a{1"}, {"a{1,2"}, {"a{x}"}, {"}"}, {"a{,2}b"}, {"a{,}b"}, {"a{0}b"},
        {"[]a)]|)"}, {"[[:alpha:]*]+"}, {"[(]"},
        {"-o", "a|*b"}, {"-x", "a|b|"}, {"-w", "-e", "*a", "-e", "b"}, {"-c", "-e", "a)", "-e", "(b"},
        // Back-references, each naming a group of its own pattern however the patterns are joined.
        {"(a)\\1"}, {"-o", "(a)\\1b"}, {"-w", "(a)\\1b"}, {"-x", "-e", "(a)\\1b", "-e", "(b)"},
        {"-o", "-e", "(x)", "-e", "(a)\\1"}, {"-e", "(b)", "-e", "(a)(a)\\2b"},
        // Refused by both.
        {"(a"}, {"[a"}, {"a{2,1}"}, {"a{}"}, {"a\\"},
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "-E");
        if (args.size() == 2)
            args.push_back("-n");
        args.push_back("ere.txt");
        const run_result theirs = run_in(dir.path(), gnu, args);
        for (const std::vector<std::string>& our_args : both_search_paths(args)) {
            const run_result ours = run(our_args);
            EXPECT_EQ(ours.out, theirs.out) << "args:" << describe(our_args);
            EXPECT_EQ(ours.status, theirs.status) << "args:" << describe(our_args);
            if (theirs.status != 2) {
                // GNU grep names itself as it was called.
                std::string expected_err = theirs.err;
                const std::string theirs_name = gnu + ": ";
                for (std::size_t at = 0; (at = expected_err.find(theirs_name, at)) != std::string::npos; at += 12)
                    expected_err.replace(at, theirs_name.size(), "tavix-grep: ");
                EXPECT_EQ(ours.err, expected_err) << "args:" << describe(our_args);
            }
        }
    }
}

// Patterns that can take a newline are searched over the whole buffer with each match held to
// its line: a match that runs on into the next lines leaves those lines to a search of each
// alone. Patterns whose verdict a newline could change unseen (look-around, independent groups,
// the ends of the text) keep to the line-by-line search. Either way the lines are those of the
// line-by-line search, and GNU grep's where the library reads lines as GNU grep does (not
// across a CR, which the library takes for a line separator).
TEST_F(tavix_grep_gnu_test, patterns_that_can_take_a_newline_keep_matches_to_lines)
{
    write_file(dir / "cross.txt",
               "Sherlock\nHolmes said Sherlock  Holmes\nSherlock\t\tHolmes\n\n"
               "x\nz\n\ny#\n  trailing  \n\nab \ncd\n\n;;\n,,\n.\n end\n");
    write_file(dir / "crlf.txt", "Sherlock\r\nHolmes\r\n\r\nab \r\n \r\n;\r\n,\r\n");
    const std::vector<std::vector<std::string>> cases = {
        {"-n", "Sherlock\\s+Holmes"},
        {"-o", "\\w+\\s+\\w+"},
        {"-n", "x[^#]*y|z"},
        {"-c", "[^ ]"},
        {"-n", "\\W\\W"},
        {"-no", "\\s+$"},
        {"-n", "^\\s*$"},
        {"-n", "\\s*\\w{2}\\s*"},
        {"-n", "b\\s*$"},
        {"-vn", "\\s"},
        {"-n", "(?s)z.\\n?"},
        {"-n", "[\\s;]{2}"},
        // Searched one line at a time.
        {"-n", "\\w(?=\\s*Holmes)"},
        {"-n", "(?<=\\s)Holmes"},
        {"-n", "(?>\\s*)$"},
        {"-n", "\\s*+$"},
        {"-n", "\\s\\z"},
    };
    for (const std::string file : {"cross.txt", "crlf.txt"}) {
        for (std::vector<std::string> args : cases) {
            args.push_back(file);
            std::vector<std::string> reference_args = args;
            reference_args.insert(reference_args.begin(), "--testing-only-line-by-line");
            const run_result reference = run(reference_args);
            if (file == "cross.txt") {
                std::vector<std::string> gnu_args = args;
                gnu_args.insert(gnu_args.begin(), "-P");
                EXPECT_EQ(reference.out, run_in(dir.path(), gnu, gnu_args).out) << "args:" << describe(args);
            }
            for (const std::vector<std::string>& our_args : both_search_paths(args)) {
                const run_result ours = run(our_args);
                EXPECT_EQ(ours.out, reference.out) << "args:" << describe(our_args);
                EXPECT_EQ(ours.status, reference.status) << "args:" << describe(our_args);
            }
        }
    }
}

// Several literal patterns are searched as one trie of words: the lines and the matches are
// GNU grep's for a list of fixed strings (the longest word at each place), and the same as the
// plain alternation's (which tries such a list longest first in the Perl-like syntax).
TEST_F(tavix_grep_gnu_test, word_lists_agree_with_gnu_grep_and_with_the_plain_alternation)
{
    write_file(dir / "list.txt", "ab\nabc\nabcd\nb\nBA\n\xc3\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa8\nx-y\n"
               // A byte that is not UTF-8 on its own, and a prefix of the words before it.
               "\xc3\n\xc3\xa9t\xc3\n");
    write_file(dir / "text.txt",
               "abcde abc ab a\nbabc ba BA Ba\nno words here\nx-y x_y\n\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa8s\n"
               "abcd-ab abx\nit's <b> `q`\n");
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "-f", "list.txt", "text.txt"},
        {"-n", "-f", "list.txt", "text.txt"},
        {"-oi", "-f", "list.txt", "text.txt"},
        {"-ow", "-f", "list.txt", "text.txt"},
        {"-x", "-e", "no words here", "-e", "x-y x_y", "text.txt"},
        {"-c", "-v", "-e", "abc", "-e", "zz", "text.txt"},
        {"-ob", "-e", "ab", "-e", "abcd", "-e", "abx", "text.txt"},
        // Punctuation that a backslash would make an anchor.
        {"-on", "-e", "'", "-e", "<", "-e", ">", "-e", "`", "text.txt"},
    };
    for (const std::string syntax : {"-F", "-E", "-G", "-P"}) {
        for (std::vector<std::string> args : cases) {
            args.insert(args.begin(), syntax);
            std::vector<std::string> fixed = args;
            fixed[0] = "-F";
            const run_result theirs = run_in(dir.path(), gnu, fixed);
            const run_result ours = run(args);
            EXPECT_EQ(ours.out, theirs.out) << "args:" << describe(args);
            EXPECT_EQ(ours.status, theirs.status) << "args:" << describe(args);
            // Without the trie, -w is a word edge under -E and -G (see the README).
            if (syntax == "-F" || syntax == "-P" || args[1] != "-ow") {
                std::vector<std::string> plain = args;
                plain.insert(plain.begin(), "--testing-only-no-word-trie");
                EXPECT_EQ(run(plain).out, ours.out) << "args:" << describe(plain);
            }
            for (const char* other_scan : {"--testing-only-no-literal-lines", "--testing-only-no-rare-byte"}) {
                std::vector<std::string> scanned = args;
                scanned.insert(scanned.begin(), other_scan);
                EXPECT_EQ(run(scanned).out, ours.out) << "args:" << describe(scanned);
            }
        }
    }
}

// POSIX basic syntax: -G must agree with GNU grep -G.
TEST_F(tavix_grep_gnu_test, basic_syntax_agrees_with_gnu_grep)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-G", "a", "a.txt"},
        {"-G", "-o", "re\\(peat\\)* *", "mixed.txt"},
        {"-G", "-n", "a\\{2\\}", "mixed.txt"},
        {"-G", "-c", "x+", "mixed.txt", "lit.txt"},
        {"-G", "-o", "\\(abc\\)\\1", "mixed.txt"},
        // The GNU escapes of the basic syntax.
        {"-G", "-o", "ab\\|re\\+p", "mixed.txt"},
        {"-G", "-n", "ba\\?z\\|fox", "mixed.txt"},
        {"-G", "-on", "\\<re\\w*", "mixed.txt"},
        {"-G", "-o", "\\bdog\\b\\|\\Bpeat\\s", "mixed.txt"},
        {"-G", "-o", "\\S\\+\\W$", "mixed.txt"},
        // -w and -x wrap the pattern; its back-references still name its own groups.
        {"-G", "-w", "fox", "mixed.txt"},
        {"-G", "-wo", "re\\(peat\\)", "mixed.txt"},
        {"-G", "-w", "-e", "\\(abc\\)\\1", "-e", "\\(re\\)peat \\1", "mixed.txt"},
        {"-G", "-x", "\\(abc\\)\\1*", "mixed.txt"},
        // Characters that are operators only in the extended syntax, or only in some places.
        {"-G", "-o", "(a)\\|a{1}\\|a|b\\|+\\|?", "ops.txt"},
        {"-G", "-o", "*a\\|\\(*b\\)\\|^*c", "ops.txt"},
        {"-G", "-o", "a^b\\|a$b\\|^x\\|y$", "ops.txt"},
        {"-G", "-c", "\\(^a\\)", "ops.txt"},
        {"-G", "-o", "\\+a\\|\\?b\\|\\{1\\}c", "ops.txt"},
    };
    write_file(dir / "ops.txt", "(a)\na{1}\na|b\n+\n?\n*a\n*b\n*c\na^b\na$b\nx\ny\n+a\n?b\n{1}c\n");
    for (const std::vector<std::string>& args : cases) {
        const run_result ours = run(args);
        const run_result theirs = run_in(dir.path(), gnu, args);
        EXPECT_EQ(ours.out, theirs.out) << "args:" << describe(args);
        EXPECT_EQ(ours.status, theirs.status) << "args:" << describe(args);
    }
}

} // namespace
