// SPDX-License-Identifier: MIT
// The nesting bound of the format interpreter under format_all: hostile format strings of deeply
// nested groups and conditionals are formatted inside a thread with a 256 KiB stack, and
// nesting up to the bound still works normally.
#include <pthread.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_results.hpp>

namespace {

namespace rc = tavix::regex_constants;

const std::size_t bound = TAVIX_REGEX_MAX_FORMAT_NESTING;

// "xabc" matched at 1..4 with group 1 "a".
struct one_match {
    std::string text = "xabc";
    tavix::match_results<const char*> m;
    one_match()
    {
        const char* p = text.c_str();
        m.set_size(2, p, p + text.size());
        m.set_base(p);
        m.set_first(p + 1);
        m.set_first(p + 1, 1);
        m.set_second(p + 2, 1);
        m.set_second(p + 4);
    }
};

// Runs job on a thread whose stack is 256 KiB.
void run_on_small_stack(const std::function<void()>& job)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&job)), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

std::string repeat(const std::string& s, std::size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

TEST(format_nesting_threads, hostile_open_parentheses_become_text)
{
    const one_match f;
    std::string out;
    run_on_small_stack([&] { out = f.m.format(std::string(100000, '('), rc::format_all); });
    // The first `bound` parentheses open groups; the rest are written as text.
    EXPECT_EQ(out, std::string(100000 - bound, '('));
}

TEST(format_nesting_threads, hostile_conditional_chain_becomes_text)
{
    const one_match f;
    std::string out;
    run_on_small_stack([&] { out = f.m.format(repeat("?1", 50000) + "$1", rc::format_all); });
    // Past the bound the rest, references included, is plain text.
    EXPECT_EQ(out, repeat("?1", 50000 - bound) + "$1");
}

TEST(format_nesting_threads, nesting_up_to_the_bound_is_formatted)
{
    const one_match f;
    std::string at_bound, past_bound;
    run_on_small_stack([&] {
        at_bound = f.m.format(std::string(bound, '(') + "$1" + std::string(bound, ')') + "!", rc::format_all);
        past_bound = f.m.format(std::string(bound + 1, '(') + "$1" + std::string(bound + 1, ')'), rc::format_all);
    });
    EXPECT_EQ(at_bound, "a!");
    EXPECT_EQ(past_bound, "($1" + std::string(bound + 1, ')'));
}

TEST(format_nesting_threads, mixed_groups_and_conditionals)
{
    const one_match f;
    std::string out;
    run_on_small_stack([&] { out = f.m.format(repeat("(?1", 30000) + "x", rc::format_all); });
    // Each "(?1" is two levels: a group and a conditional.
    const std::size_t consumed = bound / 2;
    EXPECT_EQ(out, repeat("(?1", 30000 - consumed) + "x");
}

} // namespace
