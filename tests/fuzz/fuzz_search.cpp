// SPDX-License-Identifier: MIT
// Fuzz target: compiles a pattern and runs it over a text with arbitrary match flags: search
// over pointers and over string iterators, whole-text match, and a chain of continued searches
// on one matcher, narrow, wide, and wide with the Unicode traits. Results must lie inside the
// text, the two iterator types must agree exactly, runs with the prefilters off must agree with
// them, backtracker runs must agree with its single-repeat fast paths off, and plain
// ASCII must give the same answers narrow and wide. The only exceptions allowed are the
// resource limits and the documented misuse errors.
// Input: 4 bytes options, 4 bytes match flags, 2 bytes pattern length, pattern, text.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/lazy_dfa.hpp>

#include <algorithm>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

// Markers recorded in a trace in place of positions.
enum : long {
    t_no_match = -1,
    t_memory = -2,
    t_too_big = -3,
    t_logic = -4,
    t_invalid = -5,
    t_unmatched = -6,
    t_end_of_chain = -7,
};

long classify(const std::exception& ex)
{
    if (const auto* le = dynamic_cast<const std::logic_error*>(&ex)) {
        if (dynamic_cast<const std::invalid_argument*>(le)) {
            if (std::string(le->what()) != "Invalid regular expression object")
                fail("unexpected invalid_argument", le->what());
            return t_invalid;
        }
        if (std::string(le->what()) != "Usage Error: Can't mix regular expression captures with POSIX matching rules")
            fail("unexpected logic_error", le->what());
        return t_logic;
    }
    if (dynamic_cast<const tavix::regex_error*>(&ex))
        fail("regex_error while matching", ex.what());
    if (const auto* re = dynamic_cast<const std::runtime_error*>(&ex)) {
        std::string w = re->what();
        if (w == "Memory exhausted")
            return t_memory;
        if (w == "Regular expression too big")
            return t_too_big;
    }
    fail("unexpected exception", ex.what());
}

// Appends the whole match and every capture as offsets from `base`, checking that each lies in
// the text and is ordered.
template <class It>
void record(std::vector<long>& trace, const tavix::match_results<It>& m, It base, It last, bool partial_ok)
{
    const long len = long(last - base);
    trace.push_back(long(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i) {
        const auto& s = m[int(i)];
        if (!s.matched && !(i == 0 && partial_ok)) {
            trace.push_back(t_unmatched);
            continue;
        }
        long a = long(s.first - base), b = long(s.second - base);
        if (a < 0 || b < a || b > len)
            fail("sub-match outside the text");
        trace.push_back(a);
        trace.push_back(b);
    }
}

template <class regexT, class It>
std::vector<long> run(const regexT& e, It first, It last, rc::match_flag_type flags, unsigned options)
{
    typedef tavix::match_results<It> results;
    std::vector<long> trace;
    const bool partial = (flags & rc::match_partial) != 0;
    const bool nosubs = (flags & rc::match_nosubs) != 0;
    const bool unusable = e.empty() && e.status() != 0;

    // Plain search.
    try {
        results m;
        bool found = tavix::regex_search(first, last, m, e, flags);
        if (unusable && !(options & rc::fail_flag))
            fail("search with a failed expression did not throw");
        if (found) {
            if (m.size() != (nosubs ? 1u : e.mark_count()))
                fail("results sized wrongly");
            if (!m[0].matched && !partial)
                fail("found without a matched whole match");
            if (!m[0].matched && m[0].second != last)
                fail("partial match does not reach the end");
            record(trace, m, first, last, partial);
        } else {
            trace.push_back(t_no_match);
        }
    } catch (const std::exception& ex) {
        trace.push_back(classify(ex));
    }
    if (unusable)
        return trace;

    // Whole-text match.
    try {
        results m;
        bool found = tavix::regex_match(first, last, m, e, flags);
        if (found) {
            if (m[0].matched && (m[0].first != first || m[0].second != last))
                fail("regex_match result is not the whole text");
            if (!m[0].matched && !partial)
                fail("match without a matched whole match");
            record(trace, m, first, last, partial);
        } else {
            trace.push_back(t_no_match);
        }
    } catch (const std::exception& ex) {
        trace.push_back(classify(ex));
    }

    // Continued searches on one matcher, as the iteration algorithms drive it.
    try {
        results m;
        tavix::re_detail::perl_matcher<It, typename results::allocator_type, typename regexT::traits_type> matcher(
            first, last, m, e, flags);
        It prev_end = first;
        for (int i = 0; i < 64; ++i) {
            if (!matcher.find()) {
                trace.push_back(t_end_of_chain);
                break;
            }
            if (m[0].matched && m[0].first < prev_end)
                fail("continued search went backwards");
            record(trace, m, first, last, partial);
            if (!m[0].matched)
                break;
            prev_end = m[0].second;
        }
    } catch (const std::exception& ex) {
        trace.push_back(classify(ex));
    }
    return trace;
}

bool hit_limit(const std::vector<long>& trace)
{
    return std::find(trace.begin(), trace.end(), long(t_memory)) != trace.end() ||
           std::find(trace.begin(), trace.end(), long(t_too_big)) != trace.end();
}

template <class regexT, class charT>
bool compile(regexT& e, const std::basic_string<charT>& p, unsigned options)
{
    try {
        e.assign(p.data(), p.data() + p.size(), options);
        return true; // under no_throw a failed compile gets here too, and is run as well
    } catch (const tavix::regex_error&) {
        return false;
    }
}

template <class charT, class traitsT = tavix::regex_traits<charT>>
bool run_both(const std::basic_string<charT>& pattern, const std::basic_string<charT>& text, unsigned options,
              rc::match_flag_type flags, std::vector<long>& trace)
{
    tavix::basic_regex<charT, traitsT> e;
    if (!compile(e, pattern, options))
        return false;
    // match_prev_avail promises a readable character before the start: the first text character
    // plays that part.
    const std::size_t skip = (flags & rc::match_prev_avail) ? 1 : 0;
    trace = run(e, text.data() + skip, text.data() + text.size(), flags, options);
    std::vector<long> by_iterator = run(e, text.begin() + skip, text.end(), flags, options);
    if (trace != by_iterator)
        fail("pointer and string-iterator runs disagree");
    // The prefilters skip attempts, and so work: a run stopped by a resource limit in one mode
    // may finish in the other.
    tavix::re_detail::testing_only_set_prefilters(false);
    const std::vector<long> plain = run(e, text.data() + skip, text.data() + text.size(), flags, options);
    tavix::re_detail::testing_only_set_prefilters(true);
    if (plain != trace && !hit_limit(trace) && !hit_limit(plain))
        fail("runs with and without the prefilters disagree");
    // The backtracker's single-repeat fast paths (possessive repeats, run scans), on and off,
    // with the backtracker forced: over narrow text the automaton may have answered above.
    namespace rd = tavix::re_detail;
    const rd::engine_choice old_engine = rd::testing_only_set_engine(rd::engine_choice::backtracker);
    const std::vector<long> fast
        = sizeof(charT) == 1 ? run(e, text.data() + skip, text.data() + text.size(), flags, options) : trace;
    rd::testing_only_set_repeat_fast_paths(false);
    const std::vector<long> slow = run(e, text.data() + skip, text.data() + text.size(), flags, options);
    rd::testing_only_set_repeat_fast_paths(true);
    rd::testing_only_set_engine(old_engine);
    // Giving nothing back is less work: a run stopped by a limit may finish the other way.
    if (fast != slow && !hit_limit(fast) && !hit_limit(slow))
        fail("runs with and without the single-repeat fast paths disagree");
    return e.status() == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    unsigned options = in.u32() & tavix_fuzz::known_syntax_bits;
    std::uint32_t raw_flags = in.u32() & tavix_fuzz::known_match_bits;
    // match_init marks a matcher that has already searched; only the matcher sets it.
    raw_flags &= ~std::uint32_t(rc::match_init);
    rc::match_flag_type flags = rc::match_flag_type(raw_flags);
    std::size_t plen = in.u16();
    plen %= in.remaining() + 1;
    std::string pattern = in.take(plen);
    std::string text = in.rest();
    if (tavix_fuzz::known_finding(pattern, options))
        return 0;
    const std::size_t limit = tavix_fuzz::text_limit(pattern.size());
    if (text.size() > limit)
        text.resize(limit);

    if (text.empty())
        flags &= ~rc::match_prev_avail;

    std::vector<long> narrow, wide;
    bool narrow_ok = run_both(pattern, text, options, flags, narrow);
    bool wide_ok = run_both(tavix_fuzz::widen(pattern), tavix_fuzz::widen(text), options, flags, wide);
    // Narrow text may go to the automaton, which answers where the wide backtracker stops at a
    // resource limit.
    if (narrow_ok && wide_ok && tavix_fuzz::is_ascii(pattern) && tavix_fuzz::is_ascii(text) && narrow != wide
        && !hit_limit(narrow) && !hit_limit(wide))
        fail("narrow and wide runs disagree on ascii input");
    // The same wide input under the Unicode traits; not where the wide run already hit a
    // resource limit, so that the slowest inputs do not run a third time.
    if (!hit_limit(wide)) {
        std::vector<long> unicode;
        run_both<wchar_t, tavix::unicode_regex_traits<wchar_t>>(tavix_fuzz::widen(pattern), tavix_fuzz::widen(text),
                                                                options, flags, unicode);
    }
    return 0;
}
