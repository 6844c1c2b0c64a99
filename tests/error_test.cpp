// SPDX-License-Identifier: MIT
// Error codes, their built-in messages, and regex_error's code, position and raise().
#include <tavix/regex/pattern_except.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace tavix;
namespace rc = tavix::regex_constants;

TEST(error_message_test, every_code_has_its_message)
{
    struct case_t {
        rc::error_type code;
        const char* message;
    };
    // One row for each code, 21 in all. The next test takes 21 as its first out-of-range value, so
    // a new code needs a row here and may need a change to that list.
    const case_t cases[] = {
        {rc::error_ok, "Success"},
        {rc::error_no_match, "No match"},
        {rc::error_bad_pattern, "Invalid regular expression"},
        {rc::error_collate, "Invalid collation character"},
        {rc::error_ctype, "Invalid character class name"},
        {rc::error_escape, "Invalid or trailing backslash"},
        {rc::error_backref, "Invalid back reference"},
        {rc::error_brack, "Unmatched [ or [^"},
        {rc::error_paren, "Unmatched ( or \\("},
        {rc::error_brace, "Unmatched { or \\{"},
        {rc::error_badbrace, "Invalid content of repeat range"},
        {rc::error_range, "Invalid range end"},
        {rc::error_space, "Memory exhausted"},
        {rc::error_badrepeat, "Invalid preceding regular expression"},
        {rc::error_end, "Premature end of regular expression"},
        {rc::error_size, "Regular expression too big"},
        {rc::error_right_paren, "Unmatched ) or \\)"},
        {rc::error_empty, "Empty expression"},
        {rc::error_complexity, "Complexity requirements exceeded"},
        {rc::error_stack, "Out of stack space"},
        {rc::error_unknown, "Unknown error"},
    };
    // EXPECT_STREQ compares characters rather than pointers, and the streamed code tells which row
    // failed.
    for (const case_t& c : cases)
        EXPECT_STREQ(re_detail::get_default_error_string(c.code), c.message) << "code " << c.code;
}

TEST(error_message_test, codes_out_of_range_are_unknown)
{
    // The cast is needed because these numbers have no enumerator; -1 covers the side below the
    // range.
    for (int code : {21, 22, 1000, -1})
        EXPECT_STREQ(re_detail::get_default_error_string(static_cast<rc::error_type>(code)), "Unknown error")
            << "code " << code;
}

// The first and the last backslash must be the same one, next to last in the text. "Unmatched ( or
// \(" has 17 characters, so both searches must give 15.
TEST(error_message_test, bracket_messages_have_one_backslash_before_the_last_character)
{
    for (rc::error_type code : {rc::error_paren, rc::error_brace, rc::error_right_paren}) {
        std::string m = re_detail::get_default_error_string(code);
        // Must stop the test when it fails: for a shorter string the unsigned m.size() - 2 would
        // wrap around.
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m.find('\\'), m.size() - 2) << m;
        EXPECT_EQ(m.rfind('\\'), m.size() - 2) << m;
    }
}

TEST(regex_error_test, code_constructor_takes_builtin_message_and_position_zero)
{
    regex_error e(rc::error_brack);
    EXPECT_STREQ(e.what(), "Unmatched [ or [^");
    EXPECT_EQ(e.code(), rc::error_brack);
    EXPECT_EQ(e.position(), 0);
}

TEST(regex_error_test, raise_throws_a_copy_with_code_and_position)
{
    // Text and position both differ from what the code-only constructor would give (a built-in
    // message and 0), so a throw that rebuilt the error from its code alone would fail below.
    regex_error original("custom text", rc::error_badrepeat, 17);
    try {
        original.raise();
        FAIL() << "raise() returned";
    } catch (const regex_error& copy) {
        EXPECT_STREQ(copy.what(), "custom text");
        EXPECT_EQ(copy.code(), rc::error_badrepeat);
        EXPECT_EQ(copy.position(), 17);
    }
}

TEST(regex_error_test, is_a_runtime_error)
{
    try {
        regex_error(rc::error_paren).raise();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unmatched ( or \\(");
    }
}

// Supplies only the message lookup. Its text for error_space differs from the built-in "Memory
// exhausted", and "other" would reveal that a different code was passed in.
struct message_traits {
    std::string error_string(rc::error_type code) const
    {
        return code == rc::error_space ? "catalog says: out of memory" : "other";
    }
};

// Adds nothing to its base but a distinct type, which a handler can tell apart.
struct derived_runtime_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(raise_error_test, throws_runtime_error_with_the_traits_message)
{
    try {
        // The regex_error handler has to come first: regex_error is itself a runtime_error, so the
        // base handler would otherwise take it and hide the wrong type.
        re_detail::raise_error(message_traits(), rc::error_space);
    } catch (const regex_error&) {
        FAIL() << "a matcher limit must not be reported as a pattern error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "catalog says: out of memory");
    }
}

TEST(raise_error_test, raise_runtime_error_slices_derived_objects)
{
    try {
        // A throw expression copies by static type, so throwing through a base reference leaves
        // only the runtime_error part, message included.
        re_detail::raise_runtime_error(derived_runtime_error("sliced"));
    } catch (const derived_runtime_error&) {
        FAIL() << "the thrown object must have static type std::runtime_error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "sliced");
    }
}

} // namespace
