// SPDX-License-Identifier: MIT
// u8_set_run: the search of a UTF-8 expression whose whole program is one set of single code
// points, or one greedy repeat of it taken at least once (`[à-ÿ]+`, `\p{L}+`, `[一-龥]{4}`),
// straight over the bytes. Each character is decoded once and tested against a bit table of the
// code points below U+0800, so that match-dense text pays neither the matcher's set-up per match
// nor its decoding iterator. The answer is the matcher's: the first run of at least min members,
// cut at max.
#ifndef TAVIX_REGEX_V4_U8_SET_RUN_HPP
#define TAVIX_REGEX_V4_U8_SET_RUN_HPP

#include <cstddef>
#include <cstdint>
#include <iterator>
#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>
#endif

#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/set_membership.hpp>
#include <tavix/regex/v4/states.hpp>
#include <tavix/regex/v4/u8_iterator.hpp>

namespace tavix {
namespace re_detail {

#ifdef TAVIX_REGEX_TESTING_HOOKS
inline std::atomic<bool>& u8_set_run_flag() noexcept
{
    static std::atomic<bool> on{true};
    return on;
}
// Whether UTF-8 searches take the set run where the program allows; tests turn it off to hold
// it to the matcher's answers. Returns the previous setting.
inline bool testing_only_set_u8_set_run(bool on) noexcept { return u8_set_run_flag().exchange(on); }
inline bool u8_set_run_enabled() noexcept { return u8_set_run_flag().load(std::memory_order_relaxed); }
#else
constexpr bool u8_set_run_enabled() noexcept { return true; }
#endif

template <class traits>
class u8_set_run {
public:
    typedef basic_regex<wchar_t, traits> regex_type;
    typedef typename traits::char_class_type char_class_type;

    // Takes e's program when it has the one shape this search answers for; the pointers kept
    // are into e's shared program, which every copy of e keeps alive.
    void analyse(const regex_type& e)
    {
        reset();
        if (e.empty() || e.status() != 0 || e.mark_count() != 1)
            return;
        // Perl rules only: under POSIX rules the matcher builds its results another way.
        if ((e.flags() & (regex_constants::syntax_group_mask | regex_constants::no_perl_extensions
                          | regex_constants::fail_flag))
            || e.get_restart_type() != restart_any)
            return;
        const re_syntax_base* first = e.get_first_state();
        const re_set_long<char_class_type>* set = nullptr;
        std::size_t min = 1, max = 1;
        if (first->type == syntax_element_long_set_rep) {
            const re_repeat* rep = static_cast<const re_repeat*>(first);
            if (!rep->greedy || rep->min == 0 || rep->alt.p == nullptr || rep->alt.p->type != syntax_element_match)
                return;
            set = single_repeat_body<re_set_long<char_class_type>>(rep);
            min = rep->min;
            max = rep->max;
        } else if (first->type == syntax_element_long_set) {
            // A set alone: the repeat {1}.
            if (first->next.p == nullptr || first->next.p->type != syntax_element_match)
                return;
            set = static_cast<const re_set_long<char_class_type>*>(first);
        } else {
            return;
        }
        if (!set->singleton)
            return;
        m_data = &e.get_data();
        m_set = set;
        m_icase = (e.flags() & regex_constants::icase) != 0;
        m_min = min;
        m_max = max;
        m_lead = m_data->m_utf8_lead_bytes.get();
        for (std::uint32_t c = 0; c < low_limit; ++c) {
            if (long_set_admits(static_cast<wchar_t>(c), m_set, *m_data, m_icase))
                m_low[c / 64] |= std::uint64_t(1) << (c % 64);
            else
                m_low[c / 64] &= ~(std::uint64_t(1) << (c % 64));
        }
    }

    void reset() { m_set = nullptr; }
    // Whether the program has the shape searched here.
    bool usable() const { return m_set != nullptr; }

    // Whether a search under flags and the caller's budget max_work is answered here: none of
    // the flags that change what the matcher reports for this program, and the default budget,
    // which a linear scan never spends.
    bool answers(match_flag_type flags, std::ptrdiff_t max_work) const
    {
        using namespace regex_constants;
        return usable() && max_work <= 0 && u8_set_run_enabled()
               && (flags & (match_partial | match_continuous | match_posix | match_any | match_extra | match_all)) == 0;
    }

    // The first run in [first, last) of at least min members, at most max taken: its bounds in
    // match_first and match_last. Random-access iterators of char.
    template <class It>
    bool find(It first, It last, It& match_first, It& match_last) const
    {
        It p = first;
        while (p != last) {
            if (m_lead) {
                while (!m_lead->admits[static_cast<unsigned char>(*p)]) {
                    if (++p == last)
                        return false;
                }
            }
            unsigned length;
            if (!member_at(p, last, length)) {
                p += length;
                continue;
            }
            const It start = p;
            std::size_t count = 0;
            do {
                p += length;
                ++count;
            } while (count < m_max && p != last && member_at(p, last, length));
            if (count >= m_min) {
                match_first = start;
                match_last = p;
                return true;
            }
            // The unit that ended the run short is no member either.
            if (p != last)
                p += length;
        }
        return false;
    }

private:
    static constexpr std::uint32_t low_limit = 0x800;

    bool low_member(std::uint32_t c) const { return (m_low[c / 64] >> (c % 64)) & 1u; }

    // Whether the unit at p (p != last) is a member; its length in bytes goes to length.
    template <class It>
    bool member_at(It p, It last, unsigned& length) const
    {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            length = 1;
            return low_member(b);
        }
        if (b >= 0xC2 && b <= 0xDF && last - p >= 2) {
            const unsigned char b1 = static_cast<unsigned char>(p[1]);
            if (u8_is_continuation(b1)) {
                length = 2;
                return low_member(((b & 0x1Fu) << 6) | (b1 & 0x3Fu));
            }
        }
        const u8_unit u = u8_decode(p, last);
        length = u.length;
        if (u.value < low_limit)
            return low_member(u.value);
        return long_set_admits(static_cast<wchar_t>(u.value), m_set, *m_data, m_icase);
    }

    const re_set_long<char_class_type>* m_set = nullptr; // null: the program has another shape
    const regex_data<wchar_t, traits>* m_data = nullptr;
    const utf8_lead_bytes* m_lead = nullptr; // the bytes a member can begin with, when known
    bool m_icase = false;
    std::size_t m_min = 0, m_max = 0;
    std::uint64_t m_low[low_limit / 64] = {}; // membership of the code points below low_limit
};

} // namespace re_detail
} // namespace tavix

#endif
