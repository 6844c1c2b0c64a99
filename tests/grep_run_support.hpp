// SPDX-License-Identifier: MIT
// Test support for the tavix-grep tests: runs a command in a scratch directory with its standard
// input from a string and its output and error captured, with the C locale and no colour settings
// from the environment. Test-only; never part of the tool.
#ifndef TAVIX_TESTS_GREP_RUN_SUPPORT_HPP
#define TAVIX_TESTS_GREP_RUN_SUPPORT_HPP

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>    // open: redirecting the child's streams
#include <sys/wait.h> // waitpid
#include <unistd.h>   // fork, execv, dup2, geteuid, access

namespace tavix_test {

struct run_result {
    std::string out;
    std::string err;
    int status; // exit status, or -1 when the command did not exit normally
};

inline std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where the child's standard output goes: a file read back into run_result::out, the device
// that is always full, or nowhere (the stream is closed).
enum class output_to { capture, full_device, closed };

// Runs `program` with `args` in directory `dir`, standard input taken from `input`.
inline run_result run_in(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = std::string(), output_to where = output_to::capture)
{
    const std::string in_path = dir + "/.stdin";
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";
    {
        std::ofstream in(in_path, std::ios::binary);
        in << input;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = where == output_to::full_device ? ::open("/dev/full", O_WRONLY)
                                                        : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0
            || ::chdir(dir.c_str()) != 0)
            ::_exit(127);
        if (where == output_to::closed)
            ::close(1);
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("GREP_COLORS");
        ::unsetenv("GREP_COLOR");
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid)
        return {"", "fork or wait failed", -1};
    run_result r{read_all(out_path), read_all(err_path), WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1};
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return r;
}

inline std::string describe(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += " '" + a + "'";
    return s;
}

// How to run a command so that file permissions apply to it: as it is for an ordinary user, and
// as nobody through setpriv for the super-user, whom permissions do not stop. Sets `program`
// and the words to put before the command's own arguments; false when neither can be done. The
// directories the command must reach then need to be open to others.
inline bool unprivileged(const std::string& command, std::string& program, std::vector<std::string>& prefix)
{
    program = command;
    prefix.clear();
    if (::geteuid() != 0)
        return true;
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return false;
    program = "/usr/bin/setpriv";
    prefix = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", command};
    return true;
}

#ifdef TAVIX_GREP_PATH
inline const std::string grep_command = TAVIX_GREP_PATH;
#else
inline const std::string grep_command;
#endif

} // namespace tavix_test

#endif
