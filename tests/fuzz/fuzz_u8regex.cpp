// SPDX-License-Identifier: MIT
// Fuzz target: UTF-8 expressions over UTF-8 text, both valid or not. A pattern that is invalid
// UTF-8 must fail with error_bad_pattern at its first bad byte, any other error must lie inside
// the pattern. A compiled expression is searched over pointers, over string iterators and, as the
// wide expression, over the decoded code points: all three must agree, as must the search with the
// narrow twin of ASCII text switched off, with the value test of sets, the prefilters and the
// byte search of a lone repeated set switched off, and with that search alone switched off, and
// every result must lie on a unit boundary of the
// text. An iteration must move forward on boundaries, and a replace must end.
// Input: 4 bytes options, 4 bytes match flags, 2 bytes pattern length, pattern, text.
#include <tavix/regex.hpp>

#include <algorithm>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

enum : long { t_no_match = -1, t_limit = -2, t_unmatched = -3, t_logic = -4 };

// Exceptions a search may raise: the resource limits and the documented misuse of captures with
// POSIX rules. Anything else is a fault.
long classify(const std::exception& ex)
{
    if (dynamic_cast<const tavix::regex_limit_error*>(&ex))
        return t_limit;
    if (dynamic_cast<const std::logic_error*>(&ex) && !dynamic_cast<const std::invalid_argument*>(&ex) &&
        std::string(ex.what()) == "Usage Error: Can't mix regular expression captures with POSIX matching rules")
        return t_logic;
    fail("unexpected exception", ex.what());
}

std::ptrdiff_t first_invalid(const std::string& s)
{
    for (std::size_t p = 0; p < s.size();) {
        const tavix::re_detail::u8_unit u = tavix::re_detail::u8_decode(s.data() + p, s.data() + s.size());
        if (u.value >= tavix::u8_invalid_base)
            return static_cast<std::ptrdiff_t>(p);
        p += u.length;
    }
    return -1;
}

struct text_units {
    std::wstring units;
    std::vector<long> byte_at;       // byte offset of each unit, then of the end
    std::vector<bool> boundary;      // per byte offset 0..size: does a unit start (or the text end) there
};

text_units decode(const std::string& text)
{
    text_units t;
    t.boundary.assign(text.size() + 1, false);
    typedef tavix::u8_iterator<const char*> it;
    const char* b = text.data();
    const char* e = b + text.size();
    for (it i(b, b, e), end(e, b, e); i != end; ++i) {
        t.units.push_back(*i);
        t.byte_at.push_back(long(i.base() - b));
        t.boundary[std::size_t(i.base() - b)] = true;
    }
    t.byte_at.push_back(long(text.size()));
    t.boundary[text.size()] = true;
    return t;
}

template <class Results, class It>
std::vector<long> record(const Results& m, It base, const text_units& t)
{
    std::vector<long> trace;
    trace.push_back(long(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!m[int(i)].matched) {
            trace.push_back(t_unmatched);
            continue;
        }
        const long a = long(m[int(i)].first - base), b = long(m[int(i)].second - base);
        if (a < 0 || b < a || std::size_t(b) >= t.boundary.size())
            fail("sub-match outside the text");
        if (!t.boundary[std::size_t(a)] || !t.boundary[std::size_t(b)])
            fail("sub-match splits a character");
        trace.push_back(a);
        trace.push_back(b);
    }
    return trace;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    // Syntax options without no_throw (checked on its own below); match flags without the
    // partial and continuation bits, and without match_prev_avail, which would let the
    // code-point search read before its text; match_init is the matcher's own.
    const unsigned options = in.u32() & tavix_fuzz::known_syntax_bits & ~unsigned(rc::no_throw);
    const rc::match_flag_type flags = rc::match_flag_type(in.u32() & tavix_fuzz::known_match_bits &
                                                          ~unsigned(rc::match_partial | rc::match_continuous | rc::match_prev_avail | rc::match_init));
    const std::string pattern = in.take(in.u16() % 256);
    std::string text = in.rest();
    if (text.size() > tavix_fuzz::text_limit(pattern.size()))
        text.resize(tavix_fuzz::text_limit(pattern.size()));

    tavix::u8regex e;
    const std::ptrdiff_t bad = first_invalid(pattern);
    try {
        e.assign(pattern, options);
        if (bad >= 0)
            fail("an invalid UTF-8 pattern compiled");
    } catch (const tavix::regex_error& ex) {
        if (bad >= 0 && (ex.code() != rc::error_bad_pattern || ex.position() != bad))
            fail("invalid UTF-8 not reported at its first byte", ex.what());
        if (ex.position() < 0 || std::size_t(ex.position()) > pattern.size())
            fail("error outside the pattern", ex.what());
        const tavix::u8regex quiet(pattern, options | rc::no_throw);
        if (quiet.status() != ex.code())
            fail("no_throw status differs from the exception", ex.what());
        return 0;
    }
    if (e.empty())
        return 0;

    const text_units t = decode(text);
    const char* b = text.data();
    const char* end = b + text.size();

    std::vector<long> over_pointers, over_strings, over_units;
    try {
        tavix::u8match m;
        over_pointers = tavix::u8regex_search(b, end, m, e, flags) ? record(m, b, t) : std::vector<long>{t_no_match};
    } catch (const std::exception& ex) {
        over_pointers = {classify(ex)};
    }
    try {
        tavix::u8smatch m;
        over_strings = tavix::u8regex_search(text.cbegin(), text.cend(), m, e, flags)
                           ? record(m, text.cbegin(), t)
                           : std::vector<long>{t_no_match};
    } catch (const std::exception& ex) {
        over_strings = {classify(ex)};
    }
    try {
        tavix::wsmatch m;
        if (tavix::regex_search(t.units, m, e.wide(), flags)) {
            over_units.push_back(long(m.size()));
            for (std::size_t i = 0; i < m.size(); ++i) {
                if (!m[int(i)].matched) {
                    over_units.push_back(t_unmatched);
                    continue;
                }
                over_units.push_back(t.byte_at[std::size_t(m.position(i))]);
                over_units.push_back(t.byte_at[std::size_t(m.position(i) + m.length(i))]);
            }
        } else {
            over_units = {t_no_match};
        }
    } catch (const std::exception& ex) {
        over_units = {classify(ex)};
    }
    if (over_pointers != over_strings)
        fail("pointer and string searches differ");
    {
        // The same search with the narrow twin of ASCII text turned off.
        std::vector<long> plain;
        const bool old = tavix::re_detail::testing_only_set_u8_ascii_path(false);
        try {
            tavix::u8match m;
            plain = tavix::u8regex_search(b, end, m, e, flags) ? record(m, b, t) : std::vector<long>{t_no_match};
        } catch (const std::exception& ex) {
            plain = {classify(ex)};
        }
        tavix::re_detail::testing_only_set_u8_ascii_path(old);
        if (plain != over_pointers && plain[0] != t_limit && over_pointers[0] != t_limit)
            fail("ASCII path and code-point path differ");
    }
    {
        // The same search with the value test of sets and the prefilters turned off.
        std::vector<long> plain;
        const bool old_sets = tavix::re_detail::testing_only_set_value_set_test(false);
        const bool old_prefilters = tavix::re_detail::testing_only_set_prefilters(false);
        const bool old_set_run = tavix::re_detail::testing_only_set_u8_set_run(false);
        try {
            tavix::u8match m;
            plain = tavix::u8regex_search(b, end, m, e, flags) ? record(m, b, t) : std::vector<long>{t_no_match};
        } catch (const std::exception& ex) {
            plain = {classify(ex)};
        }
        tavix::re_detail::testing_only_set_u8_set_run(old_set_run);
        tavix::re_detail::testing_only_set_prefilters(old_prefilters);
        tavix::re_detail::testing_only_set_value_set_test(old_sets);
        if (plain != over_pointers && plain[0] != t_limit && over_pointers[0] != t_limit)
            fail("fast paths and plain paths differ");
    }
    if (e.set_run().usable()) {
        // The byte search of a lone repeated set against the matcher alone, through a walk of
        // continued searches: every match and the failed search that ends it, field by field.
        std::vector<long> walks[2];
        for (int run = 0; run < 2; ++run) {
            const bool old_set_run = tavix::re_detail::testing_only_set_u8_set_run(run == 0);
            try {
                tavix::u8match m;
                const char* at = b;
                rc::match_flag_type f = flags;
                for (int count = 0; count < 64; ++count) {
                    const bool found = tavix::u8regex_search_from(b, at, end, m, e, f, {});
                    walks[run].push_back(found);
                    walks[run].push_back(long(m.size()));
                    if (!m.empty())
                        for (const auto& s : {m[0], m.prefix(), m.suffix()}) {
                            walks[run].push_back(s.matched);
                            walks[run].push_back(long(s.first - b));
                            walks[run].push_back(long(s.second - b));
                        }
                    if (!found || m[0].second == m[0].first)
                        break;
                    at = m[0].second;
                    f = flags | rc::match_prev_avail;
                }
            } catch (const std::exception& ex) {
                walks[run].push_back(classify(ex));
            }
            tavix::re_detail::testing_only_set_u8_set_run(old_set_run);
        }
        if (walks[0] != walks[1])
            fail("byte search of a repeated set and the matcher differ");
    }
    // The budgets differ a little (bytes against code points), so a limit on one side only is
    // no disagreement.
    if (over_pointers != over_units && over_pointers[0] != t_limit && over_units[0] != t_limit)
        fail("byte search and code-point search differ");

    try {
        long last_end = 0;
        int count = 0;
        for (tavix::u8cregex_iterator i(b, end, e, flags), stop; i != stop && count < 64; ++i, ++count) {
            record(*i, b, t);
            const long start = long((*i)[0].first - b);
            if (start < last_end)
                fail("iteration went backwards");
            last_end = long((*i)[0].second - b);
        }
        const std::string out = tavix::u8regex_replace(text, e, "\\U$&\\E<$1>", flags | rc::format_all);
        (void)out;
    } catch (const std::exception& ex) {
        classify(ex);
    }
    return 0;
}
