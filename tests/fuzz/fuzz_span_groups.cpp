// SPDX-License-Identifier: MIT
// Fuzz target: the group finder against the backtracker. For each match the backtracker finds
// (a search, the search that continues after it, a whole-text match and a matcher's run of
// continued finds, narrow and wide, under arbitrary options and match flags), the finder,
// given only the match's span, must either decline or give exactly the backtracker's groups. Given any other span it must decline or
// give groups inside that span; it never crashes.
// Input: as the search target: 4 bytes options, 4 bytes match flags, 2 bytes pattern length,
// pattern, text.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/span_groups.hpp>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

template <class It>
bool same_groups(const tavix::match_results<It>& a, const tavix::match_results<It>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& x = a[int(i)];
        const auto& y = b[int(i)];
        if (x.matched != y.matched || x.first != y.first || x.second != y.second)
            return false;
    }
    return a.prefix() == b.prefix() && a.suffix() == b.suffix();
}

template <class charT, class It>
void check_span(const tavix::basic_regex<charT>& e, It first, It last, It start, It end, rc::match_flag_type flags,
                const tavix::match_results<It>* want, It search_base)
{
    tavix::match_results<It> got;
    // The caller's side: sized, and the prefix begun where the search began.
    got.set_size((flags & rc::match_nosubs) ? 1u : e.mark_count(), search_base, last);
    got.set_base(first);
    if (!tavix::re_detail::find_groups_in_span(first, last, start, end, got, e, flags, search_base))
        return;
    if (want) {
        if (!same_groups(got, *want))
            fail("the group finder and the backtracker disagree");
        return;
    }
    if (got[0].first != start || got[0].second != end)
        fail("the group finder moved the span");
    for (std::size_t i = 1; i < got.size(); ++i) {
        const auto& s = got[int(i)];
        if (s.matched && (s.first < start || s.second < s.first || end < s.second))
            fail("a group outside the span");
    }
}

template <class charT>
void run(const std::basic_string<charT>& pattern, const std::basic_string<charT>& text, unsigned options,
         rc::match_flag_type flags, unsigned span_hint)
{
    tavix::basic_regex<charT> e;
    try {
        e.assign(pattern.data(), pattern.data() + pattern.size(), options);
    } catch (const tavix::regex_error&) {
        return;
    }
    if (e.empty())
        return;
    typedef const charT* It;
    const std::size_t skip = (flags & rc::match_prev_avail) ? 1 : 0;
    const It first = text.data() + skip;
    const It last = text.data() + text.size();
    try {
        tavix::match_results<It> m;
        if (tavix::regex_search(first, last, m, e, flags) && m[0].matched) {
            check_span(e, first, last, m[0].first, m[0].second, flags, &m, first);
            // The next search, as the iterator makes it after a non-empty match.
            if (m[0].first != m[0].second) {
                const It next = m[0].second;
                const rc::match_flag_type more = flags | rc::match_prev_avail;
                tavix::match_results<It> n;
                if (tavix::regex_search(next, last, n, e, more) && n[0].matched)
                    check_span(e, next, last, n[0].first, n[0].second, more, &n, next);
            }
        }
        tavix::match_results<It> whole;
        if (tavix::regex_match(first, last, whole, e, flags) && whole[0].matched)
            check_span(e, first, last, first, last, flags | rc::match_all, &whole, first);
        // Continued searches on one matcher, each beginning where the previous match ended.
        typedef tavix::match_results<It> results;
        results c;
        tavix::re_detail::perl_matcher<It, typename results::allocator_type,
                                       typename tavix::basic_regex<charT>::traits_type>
            matcher(first, last, c, e, flags);
        It search_base = first;
        for (int i = 0; i < 16 && matcher.find() && c[0].matched; ++i) {
            const rc::match_flag_type used = search_base == first ? flags : flags | rc::match_prev_avail;
            check_span(e, first, last, c[0].first, c[0].second, used, &c, search_base);
            search_base = c[0].second;
        }
    } catch (const std::logic_error&) {
        return; // match flags the matcher refuses
    } catch (const std::runtime_error&) {
        // the backtracker's limits; the finder still runs below
    }
    // Any span: no crash, and groups inside it.
    const std::size_t n = static_cast<std::size_t>(last - first);
    const std::size_t a = n ? (span_hint & 0xFFFF) % (n + 1) : 0;
    const std::size_t b = a + (n - a ? (span_hint >> 16) % (n - a + 1) : 0);
    check_span<charT, It>(e, first, last, first + a, first + b, flags, nullptr, first);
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
    const std::size_t limit = tavix_fuzz::text_limit(pattern.size());
    if (text.size() > limit)
        text.resize(limit);
    if (text.empty())
        flags &= ~rc::match_prev_avail;
    // The span hint comes from the text, so that every input is one case.
    unsigned hint = 0;
    for (unsigned char c : text)
        hint = hint * 31 + c;
    run(pattern, text, options, flags, hint);
    run(tavix_fuzz::widen(pattern), tavix_fuzz::widen(text), options, flags, hint);
    return 0;
}
