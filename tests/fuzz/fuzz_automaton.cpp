// SPDX-License-Identifier: MIT
// Fuzz target: the two engines against each other. Compiles a narrow pattern that has an
// automaton and runs it over a text with arbitrary match flags, with the engine switch forced
// to the backtracker, forced to the automaton, and left to the automatic choice (which picks
// an engine per search and hands over where the backtracker runs out): plain search, search
// without results and a chain of continued searches. Every overall match and every group must agree, except
// where the backtracker stopped at a resource limit (the automaton answers those searches).
// Input: 4 bytes options, 4 bytes match flags, 2 bytes pattern length, pattern, text (the
// layout of the search target, so that its corpus seeds this one).
#include <tavix/regex.hpp>

#include <algorithm>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;
using tavix::re_detail::engine_choice;

enum : long { t_no_match = -1, t_limit = -2, t_other = -3, t_unmatched = -4, t_end_of_chain = -5 };

long classify(const std::exception& ex)
{
    const std::string w = ex.what();
    if (w == "Memory exhausted" || w == "Regular expression too big")
        return t_limit;
    if (dynamic_cast<const tavix::regex_error*>(&ex))
        fail("regex_error while matching", ex.what());
    return t_other; // the documented misuse errors, the same for both engines
}

void record(std::vector<long>& trace, const tavix::cmatch& m, const char* base)
{
    trace.push_back(long(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!m[int(i)].matched) {
            trace.push_back(t_unmatched);
            continue;
        }
        trace.push_back(long(m[int(i)].first - base));
        trace.push_back(long(m[int(i)].second - base));
    }
}

std::vector<long> run(const tavix::regex& e, const char* first, const char* last, rc::match_flag_type flags,
                      engine_choice engine)
{
    const engine_choice old = tavix::re_detail::testing_only_set_engine(engine);
    std::vector<long> trace;
    try {
        tavix::cmatch m;
        if (tavix::regex_search(first, last, m, e, flags))
            record(trace, m, first);
        else
            trace.push_back(t_no_match);
    } catch (const std::exception& ex) {
        trace.push_back(classify(ex));
    }
    try {
        trace.push_back(tavix::regex_search(first, last, e, flags) ? 1 : t_no_match);
    } catch (const std::exception& ex) {
        trace.push_back(classify(ex));
    }
    try {
        tavix::cmatch m;
        tavix::re_detail::perl_matcher<const char*, tavix::cmatch::allocator_type, tavix::regex::traits_type> matcher(
            first, last, m, e, flags);
        for (int i = 0; i < 32; ++i) {
            if (!matcher.find()) {
                trace.push_back(t_end_of_chain);
                break;
            }
            record(trace, m, first);
            if (!m[0].matched)
                break;
        }
    } catch (const std::exception& ex) {
        trace.push_back(classify(ex));
    }
    tavix::re_detail::testing_only_set_engine(old);
    return trace;
}

// Equal up to the first limit marker of the backtracker's trace; past it the backtracker said
// nothing the automaton's answers could contradict.
bool agree(const std::vector<long>& backtracker, const std::vector<long>& automaton)
{
    const auto stop = std::find(backtracker.begin(), backtracker.end(), long(t_limit));
    const std::size_t n = std::size_t(stop - backtracker.begin());
    if (stop == backtracker.end())
        return backtracker == automaton;
    return automaton.size() >= n && std::equal(backtracker.begin(), stop, automaton.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    const unsigned options = in.u32() & tavix_fuzz::known_syntax_bits;
    std::uint32_t raw_flags = in.u32() & tavix_fuzz::known_match_bits;
    raw_flags &= ~std::uint32_t(rc::match_init);
    rc::match_flag_type flags = rc::match_flag_type(raw_flags);
    std::size_t plen = in.u16();
    plen %= in.remaining() + 1;
    const std::string pattern = in.take(plen);
    std::string text = in.rest();
    if (tavix_fuzz::known_finding(pattern, options))
        return 0;
    const std::size_t limit = tavix_fuzz::text_limit(pattern.size());
    if (text.size() > limit)
        text.resize(limit);
    if (text.empty())
        flags &= ~rc::match_prev_avail;
    tavix::regex e;
    try {
        e.assign(pattern.data(), pattern.data() + pattern.size(), options);
    } catch (const tavix::regex_error&) {
        return 0;
    }
    if (e.status() != 0 || !e.get_data().m_automaton)
        return 0;
    const std::size_t skip = (flags & rc::match_prev_avail) ? 1 : 0;
    const char* first = text.data() + skip;
    const char* last = text.data() + text.size();
    const std::vector<long> backtracker = run(e, first, last, flags, engine_choice::backtracker);
    const std::vector<long> automaton = run(e, first, last, flags, engine_choice::automaton);
    const std::vector<long> automatic = run(e, first, last, flags, engine_choice::automatic);
    for (const std::vector<long>* other : {&automaton, &automatic}) {
        if (agree(backtracker, *other))
            continue;
        for (const std::vector<long>* t : {&backtracker, other}) {
            for (long v : *t)
                std::fprintf(stderr, "%ld ", v);
            std::fprintf(stderr, "\n");
        }
        char detail[64];
        std::snprintf(detail, sizeof detail, "options 0x%x flags 0x%x", options, unsigned(flags));
        fail(other == &automaton ? "the backtracker and the automaton disagree"
                                 : "the backtracker and the automatic choice disagree",
             (detail + (" /" + pattern + "/ on \"" + text + "\"")).c_str());
    }
    return 0;
}
