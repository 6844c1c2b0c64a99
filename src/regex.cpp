// SPDX-License-Identifier: MIT
// The error vocabulary: built-in messages of the error codes and regex_error. Messages are
// constant data; nothing here keeps state.
#include <tavix/regex/pattern_except.hpp>

namespace tavix {
namespace re_detail {

namespace {

const char* const default_error_messages[] = {
    /* 0 */ "Success",
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    /* 5 */ "Invalid or trailing backslash",
    "Invalid back reference",
    "Unmatched [ or [^",
    "Unmatched ( or \\(",
    "Unmatched { or \\{",
    /* 10 */ "Invalid content of repeat range",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    /* 15 */ "Regular expression too big",
    "Unmatched ) or \\)",
    "Empty expression",
    "Complexity requirements exceeded",
    "Out of stack space",
    /* 20 */ "Unknown error",
};
static_assert(sizeof(default_error_messages) / sizeof(default_error_messages[0])
                  == regex_constants::error_count,
              "one message per error code");

} // namespace

const char* get_default_error_string(regex_constants::error_type code)
{
    const int n = static_cast<int>(code);
    return (n < 0 || n > regex_constants::error_unknown) ? default_error_messages[regex_constants::error_unknown]
                                                         : default_error_messages[n];
}

void raise_runtime_error(const std::runtime_error& e)
{
    throw std::runtime_error(e);
}

} // namespace re_detail

regex_error::regex_error(const std::string& message, regex_constants::error_type code, std::ptrdiff_t position)
    : std::runtime_error(message), m_error_code(code), m_position(position)
{
}

regex_error::regex_error(regex_constants::error_type code)
    : std::runtime_error(re_detail::get_default_error_string(code)), m_error_code(code), m_position(0)
{
}

regex_error::~regex_error() noexcept = default;

void regex_error::raise() const
{
    throw regex_error(*this);
}

} // namespace tavix
