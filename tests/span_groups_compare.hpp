// SPDX-License-Identifier: MIT
// The group finder against the backtracker on one search or match: the backtracker locates the
// match and its groups, then the finder fills a fresh results object from that span alone, and
// the two must hold the same groups (matched flags and positions).
#ifndef TAVIX_TESTS_SPAN_GROUPS_COMPARE_HPP
#define TAVIX_TESTS_SPAN_GROUPS_COMPARE_HPP

#include <tavix/regex.hpp>
#include <tavix/regex/v4/span_groups.hpp>

#include <sstream>
#include <string>

namespace span_groups_testing {

enum class verdict {
    no_match, // the backtracker found nothing (or stopped at its budget): nothing to compare
    same,
    differs,
    declined
};

struct comparison {
    verdict result = verdict::no_match;
    std::string detail; // both sets of groups when they differ
};

template <class It, class Alloc>
std::string describe(const tavix::match_results<It, Alloc>& m, It origin)
{
    std::ostringstream os;
    for (unsigned i = 0; i < m.size(); ++i) {
        if (m[i].matched || i == 0)
            os << " (" << (m[i].first - origin) << ',' << (m[i].second - origin) << ')';
        else
            os << " -";
    }
    return os.str();
}

// Whether a program holds only kinds the finder promises to handle.
template <class charT, class traits>
bool is_regular_program(const tavix::basic_regex<charT, traits>& e)
{
    using namespace tavix::re_detail;
    for (const re_syntax_base* s = e.get_first_state(); s != nullptr; s = s->next.p) {
        if (!span_groups_handles(s->type))
            return false;
        if ((s->type == syntax_element_startmark || s->type == syntax_element_endmark)
            && static_cast<const re_brace*>(s)->index < 0)
            return false;
    }
    return true;
}

// origin: where offsets in the detail count from. whole: regex_match instead of regex_search.
template <class It, class charT, class traits>
comparison compare_with_backtracker(const tavix::basic_regex<charT, traits>& e, It origin, It first, It last,
                                    tavix::match_flag_type flags, bool whole = false)
{
    comparison c;
    tavix::match_results<It> want;
    bool found = false;
    try {
        found = whole ? tavix::regex_match(first, last, want, e, flags) : tavix::regex_search(first, last, want, e, flags);
    } catch (const std::runtime_error&) {
        return c;
    }
    if (!found || !want[0].matched)
        return c;
    // The caller's side of the contract: sized and based as the search leaves them.
    tavix::match_results<It> got;
    got.set_size((flags & tavix::regex_constants::match_nosubs) ? 1u : e.mark_count(), first, last);
    got.set_base(first);
    const tavix::match_flag_type used = whole ? (flags | tavix::regex_constants::match_all) : flags;
    if (!tavix::re_detail::find_groups_in_span(first, last, want[0].first, want[0].second, got, e, used)) {
        c.result = verdict::declined;
        return c;
    }
    bool same = got.size() == want.size();
    for (unsigned i = 0; same && i < want.size(); ++i) {
        same = got[i].matched == want[i].matched && got[i].first == want[i].first && got[i].second == want[i].second;
    }
    same = same && got.prefix().first == want.prefix().first && got.prefix().second == want.prefix().second
           && got.suffix().first == want.suffix().first && got.suffix().second == want.suffix().second;
    c.result = same ? verdict::same : verdict::differs;
    if (!same)
        c.detail = "backtracker" + describe(want, origin) + " finder" + describe(got, origin);
    return c;
}

} // namespace span_groups_testing

#endif
