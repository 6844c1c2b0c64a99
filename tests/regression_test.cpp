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
TEST(regression_test, DISABLED_repeat_right_after_open_paren_then_alternation)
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
TEST(regression_test, DISABLED_failed_wide_set_leaves_a_stale_state_pointer)
{
    const wchar_t pattern[] = L"\0|O\xcf?\0(\0(?-i)\x03!\0[\0\0\0\0\xf7-\0\0v]";
    tavix::wregex e;
    e.assign(pattern, pattern + sizeof(pattern) / sizeof(wchar_t) - 1, rc::icase | rc::no_throw);
    EXPECT_EQ(e.status(), rc::error_range);
}

// A collate facet that runs out of memory whenever it is asked for a sort key.
class exhausted_collate : public std::collate<char> {
protected:
    string_type do_transform(const char*, const char*) const override { throw std::bad_alloc(); }
};

// The sort-key functions absorb every exception of the collate facet, std::bad_alloc included,
// and go on with an empty key. Under memory exhaustion a collating range is then built from
// empty keys: the compile reports "Invalid range end" or yields a set with the wrong members
// instead of letting the allocation failure through. Found by tests/alloc_failure_test.cpp.
TEST(regression_test, DISABLED_collation_key_failure_is_not_a_range_error)
{
    tavix::regex e;
    e.imbue(std::locale(std::locale::classic(), new exhausted_collate));
    EXPECT_THROW(e.assign("[a-f]+", rc::extended), std::bad_alloc);
}

} // namespace
