// SPDX-License-Identifier: MIT
// regex_error, the exception thrown for a malformed pattern; regex_limit_error, the one a search
// throws when it runs out of its work budget or of stack blocks; and the helpers that raise them.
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

// A search stopped by one of the matcher's bounds. It is a std::runtime_error whose text is the
// traits object's message for code() ("Memory exhausted" or "Regular expression too big" unless a
// catalog translates them), so callers that catch std::runtime_error keep working; bound() says
// which bound was hit without comparing texts.
class TAVIX_REGEX_DECL regex_limit_error : public std::runtime_error {
public:
    enum bound_type {
        work_budget,  // the search's work budget ran out (code error_space)
        stack_blocks, // the backtrack stack may not grow by another block (code error_size)
    };

    regex_limit_error(const std::string& message, bound_type bound);
    ~regex_limit_error() noexcept override;

    bound_type bound() const { return m_bound; }
    regex_constants::error_type code() const;

private:
    bound_type m_bound;
};

namespace re_detail {

// Throws a copy of e with static type std::runtime_error (a derived object is sliced).
[[noreturn]] TAVIX_REGEX_DECL void raise_runtime_error(const std::runtime_error& e);

// Throws a copy of e as a regex_limit_error.
[[noreturn]] TAVIX_REGEX_DECL void raise_limit_error(const regex_limit_error& e);

// Throws the traits object's message for code: as a regex_limit_error for the matcher's two
// bounds (error_space, error_size), as a plain std::runtime_error for any other code.
template <class traits>
[[noreturn]] void raise_error(const traits& t, regex_constants::error_type code)
{
    if (code == regex_constants::error_space || code == regex_constants::error_size) {
        const regex_limit_error e(t.error_string(code), code == regex_constants::error_space
                                                            ? regex_limit_error::work_budget
                                                            : regex_limit_error::stack_blocks);
        raise_limit_error(e);
    }
    std::runtime_error e(t.error_string(code));
    raise_runtime_error(e);
}

} // namespace re_detail
} // namespace tavix

#endif
