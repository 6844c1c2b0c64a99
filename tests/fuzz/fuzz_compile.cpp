// SPDX-License-Identifier: MIT
// Fuzz target: compiles arbitrary bytes as a pattern, narrow, wide and wide with the Unicode
// traits, under arbitrary syntax options. A compile either succeeds or reports a regex_error with a code and an in-range
// position; it never crashes, never throws anything else, and a failed recompile never disturbs
// the expression it was assigned to; the same compile in the other mode (with or without
// no_throw) reaches the same code. Input: 4 bytes of options, then the pattern.
#include <tavix/regex.hpp>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;

struct outcome {
    bool ok = false;
    int code = 0;
    std::ptrdiff_t position = 0;
    unsigned marks = 0;
};

template <class charT, class traitsT = tavix::regex_traits<charT>>
outcome compile_one(const std::basic_string<charT>& pattern, std::uint32_t options)
{
    typedef tavix::basic_regex<charT, traitsT> regex_type;
    const charT* p = pattern.data();
    const std::size_t n = pattern.size();
    const bool no_throw = (options & tavix::regex_constants::no_throw) != 0;
    outcome r;

    regex_type e;
    try {
        e.assign(p, p + n, options);
        if (e.status() != 0) {
            if (!no_throw)
                fail("status set without an exception");
            if (!e.empty() || e.expression() != nullptr || !e.str().empty())
                fail("failed compile still exposes a pattern");
            r.code = e.status();
            return r;
        }
    } catch (const tavix::regex_error& err) {
        if (no_throw)
            fail("regex_error thrown under no_throw", err.what());
        if (err.code() <= 0 || err.code() > tavix::regex_constants::error_unknown)
            fail("regex_error with code out of range", err.what());
        if (err.position() < 0 || err.position() > std::ptrdiff_t(n))
            fail("regex_error position outside the pattern", err.what());
        r.code = err.code();
        r.position = err.position();
        return r;
    }

    r.ok = true;
    r.marks = e.mark_count();
    if (e.empty() || e.size() != n || e.str() != pattern)
        fail("compiled expression does not hold its pattern");
    if (e.mark_count() < 1)
        fail("mark_count below one");
    if ((options & tavix::regex_constants::nosubs) && e.mark_count() != 1)
        fail("nosubs expression has groups");
    if (e.flags() != options)
        fail("flags() differs from the options");

    // A copy shares the program and compares equal; a failed reassignment keeps the old one.
    regex_type copy(e);
    if (copy.compare(e) != 0 || !(copy == e))
        fail("copy does not compare equal");
    // The empty pattern is refused in every syntax.
    try {
        copy.assign(p, p, options & ~tavix::regex_constants::no_throw);
        fail("empty pattern compiled");
    } catch (const tavix::regex_error&) {
    }
    if (copy.str() != pattern || copy.empty())
        fail("failed reassignment changed the expression");
    return r;
}

// The status the compile leaves when errors are recorded instead of thrown.
template <class charT, class traitsT = tavix::regex_traits<charT>>
int no_throw_status(const std::basic_string<charT>& pattern, std::uint32_t options)
{
    tavix::basic_regex<charT, traitsT> e;
    e.assign(pattern.data(), pattern.data() + pattern.size(), options | tavix::regex_constants::no_throw);
    return e.status();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    std::uint32_t options = in.u32() & tavix_fuzz::known_syntax_bits;
    std::string pattern = in.rest();
    if (tavix_fuzz::known_finding(pattern, options))
        return 0;

    outcome narrow = compile_one<char>(pattern, options);
    outcome wide = compile_one<wchar_t>(tavix_fuzz::widen(pattern), options);
    typedef tavix::unicode_regex_traits<wchar_t> unicode_traits;
    outcome unicode = compile_one<wchar_t, unicode_traits>(tavix_fuzz::widen(pattern), options);
    if (narrow.code != no_throw_status(pattern, options)
        || wide.code != no_throw_status(tavix_fuzz::widen(pattern), options)
        || unicode.code != no_throw_status<wchar_t, unicode_traits>(tavix_fuzz::widen(pattern), options))
        fail("the no_throw status differs from the thrown code");

    // Plain ASCII means the same thing to both character types in the classic locale, except
    // that only wide characters can hold escapes for code points above 255, so where such an
    // escape may occur the two may fail at different places.
    bool wide_escape = pattern.find("x{") != std::string::npos || pattern.find("o{") != std::string::npos;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == '\\' && pattern[i + 1] >= '0' && pattern[i + 1] <= '9')
            wide_escape = true; // an octal escape may exceed 255
    if (tavix_fuzz::is_ascii(pattern) && !wide_escape) {
        if (narrow.ok && !wide.ok)
            fail("ascii pattern compiles narrow but not wide");
        if (narrow.ok && wide.ok && narrow.marks != wide.marks)
            fail("narrow and wide mark counts differ");
        if (!narrow.ok && !wide.ok && (narrow.code != wide.code || narrow.position != wide.position))
            fail("narrow and wide report different errors");
    }
    return 0;
}
