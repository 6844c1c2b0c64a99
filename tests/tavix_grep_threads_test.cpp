// SPDX-License-Identifier: MIT
// tavix-grep's worker threads: files searched on several threads print what one thread prints,
// in the same order, with the same reports and status, on a generated tree whose files finish
// in any order (small and large, binary, matching and not, some with more output than a file
// may hold back while the files before it are written). Runs under ThreadSanitizer in `make tsan`.
#include "file_test_support.hpp"
#include "grep_run_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h> // symlink

namespace {

using tavix_test::describe;
using tavix_test::grep_command;
using tavix_test::make_dir;
using tavix_test::run_in;
using tavix_test::run_result;
using tavix_test::scratch_dir;
using tavix_test::write_file;

class tavix_grep_threads_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (grep_command.empty())
            GTEST_SKIP() << "tavix-grep is not built";
    }

    run_result run(const std::vector<std::string>& args) { return run_in(dir.path(), grep_command, args); }

    scratch_dir dir;
};

// A tree of a few hundred files in nested directories; file i holds i % 7 lines that match
// "needle", one file prints far more than a file may hold back, a few are binary.
void make_tree(const std::string& root)
{
    make_dir(root);
    for (int d = 0; d < 6; ++d) {
        const std::string sub = root + "/d" + std::to_string(d);
        make_dir(sub);
        make_dir(sub + "/inner");
        for (int i = 0; i < 40; ++i) {
            const std::string where = i % 3 == 0 ? sub + "/inner" : sub;
            std::string text;
            for (int line = 0; line < 20 + i; ++line)
                text += line % 7 < i % 7 ? "a needle in line " + std::to_string(line) + "\n" : "hay " + std::to_string(line) + "\n";
            if (i == 17)
                text += std::string("bin\0ary needle\n", 15);
            write_file(where + "/f" + std::to_string(i) + ".txt", text);
        }
    }
    std::string big;
    for (int line = 0; line < 12000; ++line) // some 350 KB of output
        big += "needle " + std::to_string(line) + " of the big file\n";
    write_file(root + "/d0/big.txt", big);
    write_file(root + "/top.txt", "needle at the top\n");
}

TEST_F(tavix_grep_threads_test, any_number_of_threads_prints_what_one_thread_prints)
{
    make_tree(dir / "tree");
    const std::vector<std::vector<std::string>> cases = {
        {"-r", "needle", "tree"},
        {"-rn", "-b", "needle [0-9]*7\\b", "tree"},
        {"-rc", "needle", "tree"},
        {"-rl", "needle", "tree"},
        {"-rL", "needle", "tree"},
        {"-rv", "-c", "hay", "tree"},
        {"-ro", "--color=always", "ne+dle", "tree"},
        {"-rh", "-m2", "needle", "tree"},
        {"-r", "-Z", "-l", "needle", "tree"},
        {"-r", "--include=f1*", "needle", "tree"},
        // Reports between the files, in their place: a missing operand and binary files.
        {"-r", "needle", "tree/d1", "missing", "tree/d2"},
        {"-c", "needle", "tree/d3/f1.txt", "tree/d3/f2.txt", "tree/d3/f17.txt", "nothing.txt"},
        {"needle", "tree/d*/f1*.txt"},
        {"-r", "no such line", "tree"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> one = args;
        one.insert(one.begin(), "-j1");
        const run_result expected = run(one);
        for (const std::string threads : {"-j2", "-j8", "--threads=5"}) {
            std::vector<std::string> many = args;
            many.insert(many.begin(), threads);
            const run_result r = run(many);
            EXPECT_EQ(r.out, expected.out) << describe(many);
            EXPECT_EQ(r.err, expected.err) << describe(many);
            EXPECT_EQ(r.status, expected.status) << describe(many);
        }
    }
}

// The order is the walk's: in each directory its files by name, then its sub-directories.
TEST_F(tavix_grep_threads_test, output_follows_the_walk_order)
{
    make_dir(dir / "t");
    make_dir(dir / "t/b");
    make_dir(dir / "t/a");
    std::string long_text;
    for (int i = 0; i < 30000; ++i)
        long_text += "x\n";
    write_file(dir / "t/z.txt", long_text + "x end\n");
    write_file(dir / "t/m.txt", "x m\n");
    write_file(dir / "t/b/1.txt", "x b1\n");
    write_file(dir / "t/a/2.txt", "x a2\n");
    write_file(dir / "t/a/1.txt", "x a1\n");
    const run_result r = run({"-j8", "-r", "-c", "x", "t"});
    EXPECT_EQ(r.out, "t/m.txt:1\nt/z.txt:30001\nt/a/1.txt:1\nt/a/2.txt:1\nt/b/1.txt:1\n");
    EXPECT_EQ(r.status, 0);
}

// A tree whose directories the workers read while others search: wide and deep, with files
// beside sub-directories, empty directories, links back up the tree (reported under -R where
// the walk meets them), and files printing more than a file may hold back at several depths,
// so that files wait for directories still unread before them.
void make_wide_tree(const std::string& root)
{
    make_dir(root);
    std::string big;
    for (int line = 0; line < 9000; ++line)
        big += "needle " + std::to_string(line) + " held back\n";
    for (int d = 0; d < 12; ++d) {
        std::string where = root + "/w" + std::to_string(d);
        make_dir(where);
        for (int depth = 0; depth < d % 4 + 1; ++depth) {
            for (int i = 0; i < d % 3; ++i)
                write_file(where + "/f" + std::to_string(i), "needle " + where + "\n");
            if (d % 5 == depth)
                write_file(where + "/big", big);
            make_dir(where + "/empty");
            where += "/n" + std::to_string(depth);
            make_dir(where);
        }
        write_file(where + "/leaf", d % 2 == 0 ? "needle leaf\n" : "hay\n");
        if (d % 4 == 3) {
            ASSERT_EQ(::symlink("../..", (where + "/up").c_str()), 0);
        }
    }
    write_file(root + "/z.txt", "needle last\n");
}

TEST_F(tavix_grep_threads_test, trees_read_by_the_workers_print_what_one_thread_prints)
{
    make_wide_tree(dir / "wide");
    make_tree(dir / "tree");
    const std::vector<std::vector<std::string>> cases = {
        {"-r", "needle", "wide"},
        {"-R", "-c", "needle", "wide"},
        {"-R", "-l", "needle", "wide/w3", "wide/w7"},
        {"-rn", "needle", "wide", "tree/top.txt", "missing", "tree", "wide/w1"},
        {"-r", "--exclude-dir=n1", "-L", "leaf", "wide"},
        {"-r", "-h", "leaf", "wide/", "wide//w2"},
        {"-r", "needle"}, // the current directory, named without "./"
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> one = args;
        one.insert(one.begin(), "-j1");
        const run_result expected = run(one);
        ASSERT_FALSE(expected.out.empty()) << describe(one);
        for (const std::string threads : {"-j2", "-j7", "-j32"}) {
            std::vector<std::string> many = args;
            many.insert(many.begin(), threads);
            const run_result r = run(many);
            EXPECT_EQ(r.out, expected.out) << describe(many);
            EXPECT_EQ(r.err, expected.err) << describe(many);
            EXPECT_EQ(r.status, expected.status) << describe(many);
        }
    }
}

TEST_F(tavix_grep_threads_test, bad_thread_count_is_refused)
{
    for (const std::string bad : {"-jx", "--threads=-1", "--threads=3y"}) {
        const run_result r = run({bad, "x", "."});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        EXPECT_NE(r.err.find("invalid number of threads"), std::string::npos) << bad << ": " << r.err;
    }
}

} // namespace
