// SPDX-License-Identifier: MIT
// regex_error, the exception thrown for a malformed pattern, and the helpers that raise the
// matcher's resource-limit errors as std::runtime_error.
#ifndef TAVIX_REGEX_PATTERN_EXCEPT_HPP
#define TAVIX_REGEX_PATTERN_EXCEPT_HPP

#include <cstddef>
#include <stdexcept>
#include <string>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/error_type.hpp>

namespace tavix {

// A pattern error: the message (from the traits object, so a catalog may translate it), the code,
// and the offset in characters into the pattern where the error was found (0 when unknown).
class TAVIX_REGEX_DECL regex_error : public std::runtime_error {
public:
    regex_error(const std::string& message, regex_constants::error_type code, std::ptrdiff_t position);
    explicit regex_error(regex_constants::error_type code);
    ~regex_error() noexcept override;

    regex_constants::error_type code() const { return m_error_code; }
    std::ptrdiff_t position() const { return m_position; }
    [[noreturn]] void raise() const;

private:
    regex_constants::error_type m_error_code;
    std::ptrdiff_t m_position;
};

namespace re_detail {

// Throws a copy of e with static type std::runtime_error (a derived object is sliced).
[[noreturn]] TAVIX_REGEX_DECL void raise_runtime_error(const std::runtime_error& e);

// Throws std::runtime_error carrying the traits object's message for code.
template <class traits>
[[noreturn]] void raise_error(const traits& t, regex_constants::error_type code)
{
    std::runtime_error e(t.error_string(code));
    raise_runtime_error(e);
}

} // namespace re_detail
} // namespace tavix

#endif
