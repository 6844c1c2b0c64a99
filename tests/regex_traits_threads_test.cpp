// SPDX-License-Identifier: MIT
// The traits under concurrent use: many threads constructing and imbuing traits objects over more
// locales than the cache holds (so implementations are created and evicted all the time), asking
// them questions, touching the catalog name and racing for the C-library traits' first sort-key
// request. Meant for ThreadSanitizer (`make tsan`); the checks also catch wrong answers.
#include <tavix/regex/v4/c_regex_traits.hpp>
#include <tavix/regex/v4/cpp_regex_traits.hpp>
#include <tavix/regex/v4/regex_traits.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <locale>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tavix::regex_constants;

template <class charT>
using traits_type = tavix::regex_traits_wrapper<tavix::regex_traits<charT>>;

constexpr int thread_count = 10;

// Spins until every thread has arrived, so that the work starts at the same moment.
class start_line {
public:
    explicit start_line(int n) : m_waiting(n) {}
    void arrive_and_wait()
    {
        --m_waiting;
        while (m_waiting.load() > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_waiting;
};

// Locales that are distinct cache keys for both character types (each has messages facets of
// its own) but otherwise behave like the classic locale.
std::vector<std::locale> distinct_locales(int n)
{
    std::vector<std::locale> result;
    for (int i = 0; i < n; ++i) {
        const std::locale narrow(std::locale::classic(), new std::messages<char>);
        result.push_back(std::locale(narrow, new std::messages<wchar_t>));
    }
    return result;
}

template <class charT>
std::basic_string<charT> str(const char* s)
{
    return std::basic_string<charT>(s, s + std::strlen(s));
}

// Asks a traits object the usual questions; returns the number of wrong answers.
template <class traits>
int wrong_answers(const traits& t)
{
    typedef typename traits::char_type charT;
    int wrong = 0;
    const auto w = str<charT>("w"), upper = str<charT>("UPPER"), num = str<charT>("123,4"), A = str<charT>("A"),
               a = str<charT>("a"), tab = str<charT>("tab");
    wrong += t.syntax_type(static_cast<charT>('(')) != syntax_open_mark;
    wrong += t.escape_syntax_type(static_cast<charT>('d')) != escape_type_class;
    const auto word = t.lookup_classname(w.data(), w.data() + w.size());
    wrong += word == 0;
    wrong += !t.isctype(static_cast<charT>('_'), word);
    wrong += t.isctype(static_cast<charT>('-'), word);
    wrong += !t.isctype(static_cast<charT>('Q'), t.lookup_classname(upper.data(), upper.data() + upper.size()));
    const charT* p = num.data();
    wrong += t.toi(p, num.data() + num.size(), 10) != 123;
    wrong += t.transform_primary(A.data(), A.data() + 1) != t.transform_primary(a.data(), a.data() + 1);
    wrong += t.lookup_collatename(tab.data(), tab.data() + tab.size()) != std::basic_string<charT>(1, '\t');
    wrong += t.error_string(error_brack) != "Unmatched [ or [^";
    wrong += t.translate(static_cast<charT>('A'), true) != static_cast<charT>('a');
    return wrong;
}

TEST(traits_threads, construct_imbue_and_ask_from_many_threads)
{
    // More locales than the cache's capacity of 5 keeps construction and eviction going.
    const std::vector<std::locale> locales = distinct_locales(8);
    const traits_type<char> shared_narrow;
    const traits_type<wchar_t> shared_wide;
    std::atomic<int> wrong{0};
    start_line start(thread_count);

    std::vector<std::thread> threads;
    for (int id = 0; id < thread_count; ++id) {
        threads.emplace_back([&, id] {
            start.arrive_and_wait();
            // Every thread races for the C-library traits' once-only sort-syntax detection.
            const std::string A = "A";
            const std::wstring wA = L"A";
            wrong += tavix::c_regex_traits<char>::transform_primary(A.data(), A.data() + 1) != "a";
            wrong += tavix::c_regex_traits<wchar_t>::transform_primary(wA.data(), wA.data() + 1) != L"a";

            for (int i = 0; i < 300; ++i) {
                const std::locale& l = locales[(id * 3 + i) % locales.size()];
                traits_type<char> narrow;
                narrow.imbue(l);
                wrong += wrong_answers(narrow);
                traits_type<wchar_t> wide;
                wide.imbue(l);
                wrong += wrong_answers(wide);
                wrong += wrong_answers(shared_narrow) + wrong_answers(shared_wide);

                traits_type<char> copy(narrow);
                copy.imbue(locales[(id + i) % locales.size()]);
                wrong += wrong_answers(copy);

                // Readers and writers of the catalog name (the value stays empty).
                if (i % 10 == id % 10)
                    tavix::cpp_regex_traits<char>::catalog_name(tavix::cpp_regex_traits<char>::get_catalog_name());
                wrong += !tavix::cpp_regex_traits<wchar_t>::get_catalog_name().empty();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Counts its sort keys; construction of an implementation asks for at least one.
class counting_collate : public std::collate<char> {
public:
    explicit counting_collate(std::atomic<int>* calls) : m_calls(calls) {}

protected:
    std::string do_transform(const char* lo, const char* hi) const override
    {
        ++*m_calls;
        return std::string(lo, hi);
    }

private:
    std::atomic<int>* m_calls;
};

TEST(traits_threads, concurrent_first_requests_build_one_implementation)
{
    std::atomic<int> calls{0};
    const std::locale l(std::locale::classic(), new counting_collate(&calls));
    start_line start(thread_count);
    std::vector<std::shared_ptr<const tavix::re_detail::cpp_regex_traits_implementation<char>>> got(thread_count);

    std::vector<std::thread> threads;
    for (int id = 0; id < thread_count; ++id) {
        threads.emplace_back([&, id] {
            start.arrive_and_wait();
            got[id] = tavix::re_detail::create_cpp_regex_traits<char>(l);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int id = 1; id < thread_count; ++id)
        EXPECT_EQ(got[id].get(), got[0].get());
    // A plain collation is recognised from the key of "a" alone: one construction, one call.
    EXPECT_EQ(calls.load(), 1);
}

} // namespace
