// SPDX-License-Identifier: MIT
// RegEx objects on several threads at once, one object per thread: string searches and file
// searches over one shared scratch tree share only the library's process-wide caches, and every
// thread must see exactly what a single thread sees.
#include <tavix/cregex.hpp>

#include "file_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using tavix::RegEx;
using tavix_test::make_dir;
using tavix_test::scratch_dir;
using tavix_test::write_file;

thread_local unsigned long checksum = 0;

bool add_match(const char*, const RegEx& r)
{
    checksum = checksum * 31 + r.Position(0) * 7 + r.Length(1);
    return true;
}

bool add_file(const char* file)
{
    checksum += std::string(file).size();
    return true;
}

// One thread's work: every result folded into one number.
unsigned long work(const std::string& wildcard, const std::string& text)
{
    checksum = 0;
    RegEx r("(\\w+)ing\\b");
    unsigned long sum = r.GrepFiles(add_match, wildcard.c_str(), true);
    sum += r.FindFiles(add_file, wildcard.c_str(), true);
    std::vector<std::string> v;
    sum += r.Grep(v, text.c_str());
    RegEx copy(r);
    sum += copy.Position(0) + copy.What(1).size();
    return sum * 1000003 + checksum;
}

TEST(file_search_threads, one_object_per_thread)
{
    scratch_dir dir;
    std::string body;
    for (int i = 0; i < 900; ++i)
        body += (i % 3 == 0 ? "singing " : i % 3 == 1 ? "ring " : "thinking\n");
    write_file(dir / "a.txt", body);
    write_file(dir / "b.txt", body.substr(100));
    make_dir(dir / "sub");
    write_file(dir / "sub/c.txt", body.substr(0, 5000));
    const std::string wildcard = dir / "*.txt";
    const std::string text = body.substr(0, 2000);

    const unsigned long expected = work(wildcard, text);
    constexpr int threads = 6;
    std::vector<unsigned long> got(threads, 0);
    std::vector<std::thread> pool;
    std::atomic<bool> go{false};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 3; ++round) {
                const unsigned long r = work(wildcard, text);
                got[t] = (round == 0 || got[t] == r) ? r : 0;
            }
        });
    }
    go = true;
    for (std::thread& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(got[t], expected) << "thread " << t;
}

} // namespace
