// SPDX-License-Identifier: MIT
// Reproducers of faults found by fuzzing and by the reliability tests, smallest form first. A
// test stays DISABLED_ while its fault is open so that the suite stays green; enabling it is
// part of the fix. Each one also drops the matching skip in tests/fuzz/fuzz_input.hpp.
#include <gtest/gtest.h>

#include <locale>
#include <new>
#include <string>

#include <tavix/regex.hpp>

namespace {

namespace rc = tavix::regex_constants;

// Compiling must end in a program or a regex_error; the fault is undefined behaviour (a null
// link followed during finalisation), so under the sanitizers the process dies.
struct compile_case {
    const char* pattern;
    rc::syntax_option_type options;
};

void expect_compiles_or_refuses(const compile_case& c)
{
    SCOPED_TRACE(c.pattern);
    try {
        tavix::regex e(c.pattern, c.options);
        EXPECT_GE(e.mark_count(), 1u);
    } catch (const tavix::regex_error& err) {
        EXPECT_NE(err.code(), rc::error_ok);
    }
}

// A repeat operator straight after "(" (or after the opening of a non-capturing group or a
// look-behind) is taken as a repeat of the group start; with an
// alternation in the same group the finalisation's repeat analysis reads through a null `next`
// (basic_regex_creator::get_repeat_type).
TEST(regression_test, repeat_right_after_open_paren_then_alternation)
{
    const compile_case cases[] = {
        {"(*|a)", rc::perl},
        {"(+|a)", rc::perl},
        {"x(?|b)", rc::extended},
        {"(?<=a|bc)c", rc::extended},
        {"( *|a)", rc::perl | rc::free_spacing},
        {"(?:*|a)", rc::perl},
        {"(?<!*|a)", rc::perl},
        {"(?<!?|a)", rc::perl},
    };
    for (const auto& c : cases)
        expect_compiles_or_refuses(c);
}

// A wide set whose range is refused under no_throw ends the parse after the set had grown the
// program buffer; the group around it then closes its case toggle through the state pointer
// taken before the buffer moved (heap-use-after-free in basic_regex_creator::append_state,
// called from parse_open_paren; the block was freed by raw_storage::resize from append_set).
TEST(regression_test, failed_wide_set_leaves_a_stale_state_pointer)
{
    const wchar_t pattern[] = L"\0|O\xcf?\0(\0(?-i)\x03!\0[\0\0\0\0\xf7-\0\0v]";
    tavix::wregex e;
    e.assign(pattern, pattern + sizeof(pattern) / sizeof(wchar_t) - 1, rc::icase | rc::no_throw);
    EXPECT_EQ(e.status(), rc::error_range);
}

// A collate facet that runs out of memory whenever it is asked for a sort key once armed; the
// traits probe its key shape when the locale is taken, so it is armed after imbue.
bool collate_exhausted = false;

class exhausted_collate : public std::collate<char> {
protected:
    string_type do_transform(const char* lo, const char* hi) const override
    {
        if (collate_exhausted)
            throw std::bad_alloc();
        return std::collate<char>::do_transform(lo, hi);
    }
};

// The sort-key functions absorbed every exception of the collate facet, std::bad_alloc included,
// and went on with an empty key. Under memory exhaustion a collating range was then built from
// empty keys: the compile reported "Invalid range end" or yielded a set with the wrong members
// instead of letting the allocation failure through. Found by tests/alloc_failure_test.cpp.
TEST(regression_test, collation_key_failure_is_not_a_range_error)
{
    tavix::regex e;
    e.imbue(std::locale(std::locale::classic(), new exhausted_collate));
    collate_exhausted = true;
    EXPECT_THROW(e.assign("[a-f]+", rc::extended), std::bad_alloc);
    collate_exhausted = false;
    e.assign("[a-f]+", rc::extended);
    EXPECT_TRUE(tavix::regex_match("cafe", e));
}


// match_init belongs to the matcher; a caller passing it used to start the first find from the
// end of an empty results object (a null iterator).
TEST(regression_test, caller_passing_match_init_is_ignored)
{
    const tavix::regex narrow("b+");
    tavix::cmatch m;
    ASSERT_TRUE(tavix::regex_search("abbc", m, narrow, rc::match_init));
    EXPECT_EQ(m.position(0), 1);
    EXPECT_EQ(m.length(0), 2);

    const tavix::wregex wide(L"b+");
    tavix::wcmatch wm;
    ASSERT_TRUE(tavix::regex_search(L"abbc", wm, wide, rc::match_init));
    EXPECT_EQ(wm.position(0), 1);

    const std::wstring text = L"xbyb";
    tavix::wsregex_iterator it(text.begin(), text.end(), wide, rc::match_init), end;
    EXPECT_EQ(std::distance(it, end), 2);
}

} // namespace
