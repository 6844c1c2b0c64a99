// SPDX-License-Identifier: MIT
// Test support for the file access: scratch directories removed after each test, file writers,
// and a guard that swaps the library's C-library calls for failing or counting ones and puts the
// real calls back however the test ends. Test-only; never part of the library.
#ifndef TAVIX_TESTS_FILE_TEST_SUPPORT_HPP
#define TAVIX_TESTS_FILE_TEST_SUPPORT_HPP

#include <tavix/regex/v4/fileiter.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <ftw.h>      // nftw: removing a scratch tree
#include <sys/stat.h> // mkdir
#include <unistd.h>   // rmdir, getcwd, chdir

namespace tavix_test {

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes.
class scratch_dir {
public:
    scratch_dir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tvxf_XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = buf.data();
    }
    ~scratch_dir()
    {
        ::nftw(m_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    static int remove_entry(const char* p, const struct stat*, int, struct FTW*)
    {
        std::remove(p);
        return 0;
    }
    std::string m_path;
};

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

inline void make_dir(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

// Makes the current directory dir for the lifetime of the object.
class working_dir {
public:
    explicit working_dir(const std::string& dir)
    {
        char buf[4096];
        if (::getcwd(buf, sizeof(buf)) == nullptr || ::chdir(dir.c_str()) != 0)
            throw std::runtime_error("cannot change directory");
        m_old = buf;
    }
    ~working_dir() { (void)::chdir(m_old.c_str()); }
    working_dir(const working_dir&) = delete;
    working_dir& operator=(const working_dir&) = delete;

private:
    std::string m_old;
};

// Installs a set of C-library calls and restores the previous set on destruction.
class calls_guard {
public:
    explicit calls_guard(const tavix::re_detail::file_access_calls& calls)
        : m_old(tavix::re_detail::testing_only_set_file_access_calls(calls))
    {
    }
    ~calls_guard() { tavix::re_detail::testing_only_set_file_access_calls(m_old); }
    calls_guard(const calls_guard&) = delete;
    calls_guard& operator=(const calls_guard&) = delete;

private:
    tavix::re_detail::file_access_calls m_old;
};

} // namespace tavix_test

#endif
