// SPDX-License-Identifier: MIT
// tavix-grep under hostile conditions: a file that shrinks while it is searched, output that
// cannot be written, directories it may not read, input that arrives slowly or never ends, lines
// longer than its bound, and file names that would take over a terminal. Each case checks that
// the command ends, says what went wrong, and keeps what it had already found.
#include "file_test_support.hpp"
#include "grep_run_support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>    // open
#include <poll.h>     // poll: waiting for the child's output with a deadline
#include <pty.h>      // forkpty: a terminal for the child
#include <sys/stat.h> // chmod
#include <sys/wait.h> // waitpid
#include <unistd.h>   // fork, pipe, truncate

namespace {

using tavix_test::describe;
using tavix_test::grep_command;
using tavix_test::make_dir;
using tavix_test::output_to;
using tavix_test::read_all;
using tavix_test::run_in;
using tavix_test::run_result;
using tavix_test::scratch_dir;
using tavix_test::write_file;

// The command with a pipe on its standard input and one on its standard output, so that a test
// can feed it and watch it at its own pace. Standard error goes to a file in the scratch directory.
class piped_child {
public:
    piped_child(const std::string& dir, const std::vector<std::string>& args) : m_err_path(dir + "/.stderr")
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        std::vector<char*> argv{const_cast<char*>(grep_command.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int err = ::open(m_err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0
                || ::chdir(dir.c_str()) != 0)
                ::_exit(127);
            ::close(in[1]);
            ::close(out[0]);
            ::signal(SIGPIPE, SIG_DFL);
            ::setenv("LC_ALL", "C", 1);
            ::execv(grep_command.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~piped_child()
    {
        close_input();
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0 && m_status == not_waited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    piped_child(const piped_child&) = delete;
    piped_child& operator=(const piped_child&) = delete;

    bool started() const { return m_pid > 0 && m_in >= 0; }

    // Writes all of `bytes`; false once the child has closed its input (it has finished).
    bool write(const std::string& bytes)
    {
        std::string::size_type done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_in, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::string::size_type>(n);
        }
        return true;
    }
    void close_input()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    // The output up to and including the next newline, or what came before the deadline.
    std::string read_line(int timeout_ms = 10000)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (line.empty() || line.back() != '\n') {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char c;
            if (::read(m_out, &c, 1) != 1)
                break;
            line.push_back(c);
        }
        return line;
    }
    std::string read_rest()
    {
        std::string rest;
        char chunk[1 << 16];
        ssize_t n;
        while ((n = ::read(m_out, chunk, sizeof chunk)) > 0)
            rest.append(chunk, static_cast<std::size_t>(n));
        return rest;
    }

    // The exit status, or -1 when the child did not exit normally or not before the deadline.
    int wait(int timeout_ms = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (m_status == not_waited) {
            int wstatus = 0;
            const pid_t got = ::waitpid(m_pid, &wstatus, WNOHANG);
            if (got == m_pid)
                m_status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
            else if (std::chrono::steady_clock::now() > deadline)
                return -1;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_status;
    }
    std::string err() const { return read_all(m_err_path); }

private:
    static constexpr int not_waited = -2;
    std::string m_err_path;
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = not_waited;
};

class tavix_grep_faults_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (grep_command.empty())
            GTEST_SKIP() << "tavix-grep is not built";
        // A write into a pipe the child has closed must fail, not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        write_file(dir / "b.txt", "one\ntwo foo\nthree\n");
    }

    run_result run(const std::vector<std::string>& args, const std::string& input = std::string(),
                   output_to where = output_to::capture)
    {
        return run_in(dir.path(), grep_command, args, input, where);
    }

    // Feeds `line` to the child again and again, as `yes` would, until it stops reading or
    // `limit` bytes have gone; returns whether it stopped first.
    static bool feed_until_closed(piped_child& child, const std::string& line, std::size_t limit = 256u << 20)
    {
        std::string block;
        while (block.size() < (1u << 16))
            block += line;
        for (std::size_t sent = 0; sent < limit; sent += block.size())
            if (!child.write(block))
                return true;
        return false;
    }

    scratch_dir dir;
};

// Log rotation by copy and truncate: the file shrinks under the search. The lines already found
// stay printed, the file is reported, and the next file is searched; whether the file is named
// or found by walking a directory (whose files are sized only once they fill a read).
TEST_F(tavix_grep_faults_test, a_file_that_shrinks_while_searched_is_reported_and_the_rest_kept)
{
    std::string big;
    for (int i = 0; big.size() < (4u << 20); ++i)
        big += "hit " + std::to_string(i) + "\n";
    make_dir(dir / "tree");
    write_file(dir / "tree/z.txt", "two foo\n");
    struct shrink_case {
        std::vector<std::string> args;
        std::string big_name;
        std::string last;
    };
    const std::vector<shrink_case> cases = {
        {{"hit|foo", "big.txt", "b.txt"}, "big.txt", "b.txt:two foo\n"},
        {{"-j1", "-r", "hit|foo", "tree"}, "tree/big.txt", "tree/z.txt:two foo\n"},
    };
    for (const shrink_case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        write_file(dir / c.big_name, big);
        piped_child child(dir.path(), c.args);
        ASSERT_TRUE(child.started());
        child.close_input();
        // Every line matches, so the command is held by the pipe long before it reaches the end.
        const std::string first = child.read_line();
        ASSERT_EQ(first, c.big_name + ":hit 0\n");
        ASSERT_EQ(::truncate((dir / c.big_name).c_str(), 1000), 0);
        const std::string out = first + child.read_rest();
        EXPECT_EQ(child.wait(), 2);
        EXPECT_EQ(child.err(), "tavix-grep: " + c.big_name + ": file shrank while it was read\n");
        ASSERT_GT(out.size(), c.last.size());
        EXPECT_EQ(out.substr(out.size() - c.last.size()), c.last);
        EXPECT_LT(out.size(), big.size());
        // What was printed of the big file is whole lines of it, from its start.
        std::string::size_type pos = 0;
        for (int i = 0; pos < out.size() - c.last.size(); ++i) {
            const std::string expected = c.big_name + ":hit " + std::to_string(i) + "\n";
            ASSERT_EQ(out.compare(pos, expected.size(), expected), 0) << "at byte " << pos;
            pos += expected.size();
        }
    }
}

// GNU grep's messages, with its name replaced by this tool's.
TEST_F(tavix_grep_faults_test, output_that_cannot_be_written_is_a_write_error)
{
    struct write_case {
        std::vector<std::string> args;
        output_to where;
        std::string err;
    };
    const std::vector<write_case> cases = {
        {{"foo", "b.txt"}, output_to::full_device, "tavix-grep: write error: No space left on device\n"},
        {{"foo", "b.txt"}, output_to::closed, "tavix-grep: write error: Bad file descriptor\n"},
        {{"-c", "foo", "b.txt"}, output_to::closed, "tavix-grep: write error: Bad file descriptor\n"},
        {{"-q", "foo", "b.txt"}, output_to::closed, ""},
    };
    for (const write_case& c : cases) {
        const run_result r = run(c.args, "", c.where);
        EXPECT_EQ(r.err, c.err) << describe(c.args);
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 2) << describe(c.args);
    }
    // A closed standard input is an error of its own, not an empty input.
    const std::string closed_stdin = grep_command + " foo <&-";
    const run_result r = run_in(dir.path(), "/bin/sh", {"-c", closed_stdin});
    EXPECT_EQ(r.err, "tavix-grep: (standard input): Bad file descriptor\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(tavix_grep_faults_test, unreadable_directories_are_reported)
{
    std::string program;
    std::vector<std::string> prefix;
    if (!tavix_test::unprivileged(grep_command, program, prefix))
        GTEST_SKIP() << "running as the super-user and setpriv is missing to drop privileges";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    make_dir(dir / "tree");
    make_dir(dir / "tree/locked");
    make_dir(dir / "tree/open");
    write_file(dir / "tree/locked/x.txt", "foo\n");
    write_file(dir / "tree/open/y.txt", "foo\n");
    ASSERT_EQ(::chmod((dir / "tree/locked").c_str(), 0), 0);
    struct denied_case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::vector<denied_case> cases = {
        {{"-r", "foo", "tree"}, "tree/open/y.txt:foo\n", "tavix-grep: tree/locked: Permission denied\n"},
        {{"foo", "tree/locked/*"}, "", "tavix-grep: tree/locked/*: Permission denied\n"},
    };
    for (const denied_case& c : cases) {
        std::vector<std::string> args = prefix;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = run_in(dir.path(), program, args);
        EXPECT_EQ(r.out, c.out) << describe(args);
        EXPECT_EQ(r.err, c.err) << describe(args);
        EXPECT_EQ(r.status, 2) << describe(args);
    }
    ASSERT_EQ(::chmod((dir / "tree/locked").c_str(), 0755), 0); // so that the scratch tree can go
}

// Standard input is searched as it arrives: a selected line is shown while the writer is still
// writing, with or without --line-buffered (the command writes out what it has before it waits).
TEST_F(tavix_grep_faults_test, a_slow_pipe_shows_each_line_before_the_input_ends)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"hit"}, {"--line-buffered", "hit"}, {"-n", "hit", "-"}}) {
        piped_child child(dir.path(), args);
        ASSERT_TRUE(child.started());
        const std::string number = args[0] == "-n" ? "1:" : "";
        ASSERT_TRUE(child.write("a hit\nmiss\n"));
        EXPECT_EQ(child.read_line(), number + "a hit\n") << describe(args);
        ASSERT_TRUE(child.write("miss\nhit again"));
        child.close_input();
        EXPECT_EQ(child.read_rest(), (number.empty() ? "" : "4:") + std::string("hit again\n")) << describe(args);
        EXPECT_EQ(child.wait(), 0) << describe(args);
    }
}

// An endless input ends the command as soon as its answer is known: -q and -l at the first
// selected line, -m at its count. Binary input is known from its first block, not its end.
TEST_F(tavix_grep_faults_test, endless_input_stops_at_the_answer)
{
    struct endless_case {
        std::vector<std::string> args;
        std::string head; // written once before the endless lines
        std::string out;
    };
    const std::vector<endless_case> cases = {
        {{"-q", "y"}, "", ""},
        {{"-m", "2", "y"}, "", "y\ny\n"},
        {{"-l", "hit"}, std::string("hit\0\n", 5), "(standard input)\n"},
        {{"-q", "hit"}, std::string("x\0\nhit\n", 7), ""},
    };
    for (const endless_case& c : cases) {
        piped_child child(dir.path(), c.args);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.write(c.head));
        EXPECT_TRUE(feed_until_closed(child, "y\n")) << describe(c.args) << " read on past its answer";
        child.close_input();
        EXPECT_EQ(child.read_rest(), c.out) << describe(c.args);
        EXPECT_EQ(child.wait(), 0) << describe(c.args);
    }
}

// A line is held whole up to the bound (32 MiB by default), growing the buffer as it needs; a
// longer one ends the file's search with a report, after the lines before it were shown.
TEST_F(tavix_grep_faults_test, long_lines_are_searched_whole_up_to_the_bound)
{
    const std::string long_line = std::string(3u << 20, 'a') + " hit\n";
    const run_result grown = run({"-c", "hit"}, "hit\n" + long_line + long_line + "hit\n");
    EXPECT_EQ(grown.out, "4\n");
    EXPECT_EQ(grown.status, 0);

    piped_child child(dir.path(), {"hit"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.write("first hit\n"));
    EXPECT_TRUE(feed_until_closed(child, "no line end "));
    child.close_input();
    EXPECT_EQ(child.read_rest(), "first hit\n");
    EXPECT_EQ(child.err(), "tavix-grep: (standard input): line too long\n");
    EXPECT_EQ(child.wait(), 2);
}

// The binary test reads what has arrived: a NUL after the first block lets the lines before it
// print, and the first match after it is reported instead of printed.
TEST_F(tavix_grep_faults_test, binary_data_after_the_first_block_stops_the_printing)
{
    std::string text = "hit one\n";
    while (text.size() < (2u << 20))
        text += "filler line\n";
    text += std::string("\0hit two\nhit three\n", 19);
    write_file(dir / "late.bin", text);
    const run_result r = run({"hit", "late.bin"});
    EXPECT_EQ(r.out, "hit one\n");
    EXPECT_EQ(r.err, "tavix-grep: late.bin: binary file matches\n");
    EXPECT_EQ(r.status, 0);
}

// On a terminal, with colour, a name's control characters are escaped: a name can hold an escape
// sequence that would retitle the window or hide the output. -Z asks for names exactly as they are.
TEST_F(tavix_grep_faults_test, names_with_control_characters_are_escaped_on_a_terminal)
{
    const std::string hostile = "ti\33]0;owned\7tle\\.txt";
    const std::string newline = "two\nlines.txt";
    write_file(dir / hostile, "foo\n");
    write_file(dir / newline, "foo\n");
    struct terminal_case {
        std::vector<std::string> args;
        std::string expected; // a piece the output must hold
        std::string refused;  // a piece it must not
    };
    const std::vector<terminal_case> cases = {
        {{"--color=auto", "-l", "foo", hostile, newline}, "ti\\033]0;owned\\atle\\\\.txt", "\33]0"},
        {{"--color=auto", "-H", "foo", newline}, "two\\nlines.txt", "two\nlines"},
        {{"--color=auto", "-lZ", "foo", hostile}, hostile + "\33[m\33[K" + std::string(1, '\0'), "\\033"},
    };
    for (const terminal_case& c : cases) {
        std::vector<std::string> args = c.args;
        std::vector<char*> argv{const_cast<char*>(grep_command.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0)
                ::_exit(127);
            ::setenv("TERM", "xterm", 1);
            ::execv(grep_command.c_str(), argv.data());
            ::_exit(127);
        }
        std::string out;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(master, chunk, sizeof chunk)) > 0) // ends with EIO when the child is gone
            out.append(chunk, static_cast<std::size_t>(n));
        ::close(master);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << describe(args);
        EXPECT_NE(out.find(c.expected), std::string::npos) << describe(args) << "\n" << out;
        EXPECT_EQ(out.find(c.refused), std::string::npos) << describe(args) << "\n" << out;
        EXPECT_NE(out.find("\33[35m"), std::string::npos) << describe(args) << " coloured on a terminal";
    }
}

} // namespace
