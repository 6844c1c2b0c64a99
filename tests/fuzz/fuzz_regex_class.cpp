// SPDX-License-Identifier: MIT
// Fuzz target: the RegEx convenience class. Sets an arbitrary expression, then searches, merges
// with an arbitrary format (copying and not) and splits an arbitrary text with a field limit.
// Compile errors come back as codes; the only exceptions allowed are the resource limits and the
// invalid-expression error for one that failed to compile. Merge agrees with regex_replace, and
// Split stays inside its limit and leaves a tail of the text.
// Input: 1 byte case flag, 4 bytes match flags, 2 bytes pattern length, 2 bytes format length,
// 1 byte field limit, then pattern, format string and text.
#include <tavix/cregex.hpp>
#include <tavix/regex.hpp>

#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

bool allowed(const std::exception& ex, bool compiled)
{
    if (dynamic_cast<const tavix::regex_error*>(&ex))
        return false;
    const std::string w = ex.what();
    if (dynamic_cast<const std::invalid_argument*>(&ex))
        return !compiled && w == "Invalid regular expression object";
    if (dynamic_cast<const std::logic_error*>(&ex))
        return w == "Usage Error: Can't mix regular expression captures with POSIX matching rules";
    return w == "Memory exhausted" || w == "Regular expression too big";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    const bool icase = in.byte() & 1;
    std::uint32_t raw = in.u32() & tavix_fuzz::known_match_bits;
    raw &= ~std::uint32_t(rc::match_init | rc::match_prev_avail);
    const rc::match_flag_type flags = rc::match_flag_type(raw);
    std::size_t plen = in.u16();
    std::size_t flen = in.u16();
    const unsigned limit = in.byte();
    plen %= in.remaining() + 1;
    std::string pattern = in.take(plen);
    flen %= in.remaining() + 1;
    std::string fmt = in.take(flen);
    std::string text = in.rest();
    // The class compiles zero-terminated patterns in the default syntax.
    pattern = pattern.substr(0, pattern.find('\0'));
    fmt = fmt.substr(0, fmt.find('\0'));
    if (tavix_fuzz::known_finding(pattern, icase ? unsigned(rc::icase) : 0u))
        return 0;
    const std::size_t tl = tavix_fuzz::text_limit(pattern.size()) / 4;
    if (text.size() > tl)
        text.resize(tl);
    text = text.substr(0, text.find('\0'));

    tavix::RegEx r;
    const unsigned code = r.SetExpression(pattern.c_str(), icase);
    if (code != r.error_code())
        fail("SetExpression and error_code disagree");
    const bool compiled = code == 0;
    if (code > 20)
        fail("SetExpression returned a code out of range");

    try {
        if (r.Search(text.c_str(), flags)) {
            for (unsigned i = 0; i < r.Marks(); ++i) {
                if (!r.Matched(int(i)))
                    continue;
                if (r.Position(int(i)) > text.size() || r.Position(int(i)) + r.Length(int(i)) > text.size())
                    fail("RegEx match outside the text");
                if (r.What(int(i)) != text.substr(r.Position(int(i)), r.Length(int(i))))
                    fail("What() is not the text at Position()");
            }
        }
        if (r.Position(int(r.Marks()) + 3) != tavix::RegEx::npos)
            fail("out-of-range sub-expression has a position");
    } catch (const std::exception& ex) {
        if (!allowed(ex, compiled))
            fail("unexpected exception from Search", ex.what());
    }

    for (bool copy : {true, false}) {
        try {
            const std::string merged = r.Merge(text, fmt, copy, flags);
            tavix::regex e(pattern, icase ? rc::icase : rc::perl);
            const rc::match_flag_type f = copy ? flags : rc::match_flag_type(flags | rc::format_no_copy);
            if (merged != tavix::regex_replace(text, e, fmt, f))
                fail("Merge differs from regex_replace");
        } catch (const tavix::regex_error&) {
            if (compiled)
                fail("an expression RegEx compiled is refused by basic_regex");
        } catch (const std::exception& ex) {
            if (!allowed(ex, compiled))
                fail("unexpected exception from Merge", ex.what());
        }
    }

    try {
        std::vector<std::string> fields{"kept"};
        std::string s = text;
        const unsigned n = r.Split(fields, s, flags, limit);
        if (n > limit || fields.size() != n + 1 || fields[0] != "kept")
            fail("Split wrote the wrong number of fields");
        if (s.size() > text.size() || text.compare(text.size() - s.size(), s.size(), s) != 0)
            fail("Split left something that is not a tail of the text");
    } catch (const std::exception& ex) {
        if (!allowed(ex, compiled))
            fail("unexpected exception from Split", ex.what());
    }
    return 0;
}
