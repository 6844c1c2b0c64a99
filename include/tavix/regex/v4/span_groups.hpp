// SPDX-License-Identifier: MIT
// find_groups_in_span: the groups of a match whose extent is already known, found in time
// linear in span length times program size. It runs the backtracker's own order of choices
// (alternation order, greedy and non-greedy repeats, the start-map pruning of every choice),
// so the first success it reaches is the backtracker's, but it never enters the same
// configuration twice: a configuration is a state, a text position, the case mode and the
// part of the repeat counters the rest of the match can still observe. For a program without
// back-references, assertions, independent sub-expressions or conditionals, the outcome from a
// configuration does not depend on how it was reached (captures are only written, never read),
// so a configuration seen once either failed or is still being explored below, where entering
// it again could only loop. Memory: one bit per configuration of the span plus the stack of
// choices still open, together bounded by TAVIX_REGEX_SPAN_GROUPS_MAX_MEMORY; past that, and
// for any program or flag it cannot handle exactly, it declines and the caller uses the
// backtracker.
#ifndef TAVIX_REGEX_V4_SPAN_GROUPS_HPP
#define TAVIX_REGEX_V4_SPAN_GROUPS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <functional>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/perl_matcher.hpp> // can_start
#include <tavix/regex/v4/position_tests.hpp>
#include <tavix/regex/v4/set_membership.hpp>
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// Whether the group finder can run a state of kind t: every kind a regular program has, whose
// group marks it checks for captures and plain groups itself. It also runs \Z, whose test it
// shares with the backtracker, and sets with longer elements, through the shared membership
// test; captures are only written, never read, so neither makes a configuration's outcome
// depend on how it was reached.
constexpr bool span_groups_handles(syntax_element_type t)
{
    switch (regularity_of_kind(t)) {
    case kind_regularity::regular:
    case kind_regularity::by_group_kind:
    case kind_regularity::by_set_elements:
    case kind_regularity::end_of_text_run:
        return true;
    case kind_regularity::back_reference:
    case kind_regularity::conditional:
    case kind_regularity::look_around:
    case kind_regularity::multi_character:
    case kind_regularity::undecided:
        return false;
    }
    return false;
}

template <class BidiIterator, class Allocator, class charT, class traits>
class span_group_finder {
public:
    typedef basic_regex<charT, traits> regex_type;
    typedef match_results<BidiIterator, Allocator> results_type;
    typedef typename traits::char_class_type char_class_type;
    typedef regex_traits_wrapper<traits> traits_type;
    struct scratch;

    span_group_finder(BidiIterator text_first, BidiIterator text_last, BidiIterator search_base, BidiIterator start,
                      BidiIterator end, results_type& m, const regex_type& e, match_flag_type flags, scratch& work)
        : m_edges{text_first, text_last, flags}, m_search_base(search_base), m_start(start), m_end(end),
          m_results(m), m_re(e), m_traits(e.get_traits()), m_flags(flags), m_any_mask(wild_any_mask(flags)),
          m_word_mask(e.get_data().m_word_mask), m_scratch(work), m_info(work.info), m_shapes(work.shapes),
          m_counters(work.counters), m_context_keys(work.context_keys), m_context_ids(work.context_ids),
          m_bits(work.bits), m_stack(work.stack)
    {
        if (m_word_mask == char_class_type()) {
            static const charT w = static_cast<charT>('w');
            m_word_mask = m_traits.lookup_classname(&w, &w + 1);
        }
    }

    // False when declined; the results are then left as the caller passed them, or partly
    // written, and must not be read.
    bool run()
    {
        if (!prepare())
            return false;
        m_state = m_first;
        m_position = m_start;
        m_icase = (m_re.flags() & regex_constants::icase) != 0;
        m_entry_count = 0;
        m_results.set_first(m_start);
        for (;;) {
            if (m_state == done)
                return true;
            const bool stepped = step();
            if (m_declined || (!stepped && !backtrack()))
                return false;
        }
    }

private:
    static constexpr unsigned done = std::numeric_limits<unsigned>::max();

    struct state_info {
        const re_syntax_base* state;
        unsigned next;
        unsigned alt;       // jumps, alternations and repeats
        unsigned slot;      // first memo slot: one per choice state, one per count of a single repeat
        int counter;        // general repeats: index of its counter; -1 otherwise
    };

    // Iteration counter of one general repeat: the nearest one of its id on the backtracker's
    // counter chain, which is the only one a later state can reach.
    struct counter {
        bool live;
        std::size_t count;
        BidiIterator start; // where the latest iteration began
    };

    struct counter_shape {
        int id;
        std::size_t min;
        std::size_t max;
        std::uint64_t buckets; // distinct counts the future can tell apart
    };

    enum record_kind : unsigned char {
        record_alt,          // the second way of a choice
        record_general_more, // a non-greedy general repeat's body, taken with the count raised
        record_counter,      // the counter a push replaced
        record_paren,        // a group's value before its opening
        record_case,         // the case mode before a switch
        record_greedy_run,   // a greedy single repeat's shorter runs: ends in [position, first)
        record_lazy_more     // a non-greedy single repeat taking one more character
    };

    struct record {
        record_kind kind;
        bool flag;
        unsigned state;
        int index;
        std::size_t count;
        BidiIterator position;
        BidiIterator first;
        BidiIterator second;
    };

public:
    // What one finder needs besides its registers, kept between calls by each thread so that a
    // steady run of searches allocates nothing.
    struct scratch {
        std::vector<const re_syntax_base*> order;
        std::vector<state_info> info;
        std::vector<counter_shape> shapes;
        std::vector<counter> counters;
        std::vector<std::uint64_t> context_keys;
        std::vector<unsigned> context_ids;
        std::vector<std::uint64_t> bits;
        std::vector<record> stack;
        bool busy = false;

        // Gives back what a long match took, beyond what ordinary matches reuse.
        void trim()
        {
            const std::size_t keep = std::size_t(1) << 16; // entries
            if (bits.capacity() > keep)
                std::vector<std::uint64_t>().swap(bits);
            if (stack.capacity() > keep)
                std::vector<record>().swap(stack);
            if (context_keys.capacity() > keep) {
                std::vector<std::uint64_t>().swap(context_keys);
                std::vector<unsigned>().swap(context_ids);
            }
        }
    };

private:
    // ---- setup ---------------------------------------------------------------------------

    bool prepare()
    {
        using namespace regex_constants;
        if (m_re.empty() || (m_re.flags() & fail_flag))
            return false;
        match_flag_type f = m_flags;
        if (!(f & (match_perl | match_posix))) {
            const syntax_option_type opts = m_re.flags();
            if ((opts & (syntax_group_mask | no_perl_extensions)) == 0
                || (opts & (syntax_group_mask | emacs_extensions)) == (basic_group | emacs_extensions))
                f |= match_perl;
            else
                f |= match_posix;
        }
        if (f & (match_posix | match_partial))
            return false;
        if (m_end < m_start || m_start < m_search_base || m_search_base < m_edges.base || m_edges.last < m_end)
            return false;
        // Results too small for the groups the program writes would be written out of bounds.
        if (m_results.size() < ((f & match_nosubs) ? 1u : m_re.mark_count()) || m_results.size() == 0)
            return false;
        m_span = static_cast<std::size_t>(m_end - m_start) + 1;

        std::vector<const re_syntax_base*>& order = m_scratch.order;
        order.clear();
        for (const re_syntax_base* s = m_re.get_first_state(); s != nullptr; s = s->next.p) {
            if (!span_groups_handles(s->type))
                return false;
            if (s->type == syntax_element_startmark || s->type == syntax_element_endmark) {
                if (static_cast<const re_brace*>(s)->index < 0)
                    return false;
            }
            if (s->type == syntax_element_toggle_case)
                m_case_factor = 2;
            order.push_back(s);
            if (order.size() > (std::numeric_limits<unsigned>::max() >> 2))
                return false;
        }
        // Each state's next is the record stored after it, so the walk is in address order and
        // a link is found by bisection.
        if (!std::is_sorted(order.begin(), order.end(), std::less<const re_syntax_base*>()))
            return false;
        bool linked = true;
        auto index_of = [&](const re_syntax_base* p) -> unsigned {
            if (p == nullptr)
                return done;
            const auto it = std::lower_bound(order.begin(), order.end(), p, std::less<const re_syntax_base*>());
            if (it == order.end() || *it != p) {
                linked = false;
                return done;
            }
            return static_cast<unsigned>(it - order.begin());
        };

        const std::uint64_t max_bits = std::uint64_t(TAVIX_REGEX_SPAN_GROUPS_MAX_MEMORY) * 8;
        std::uint64_t slots = 0;
        std::uint64_t contexts = 1;
        m_info.resize(order.size());
        m_shapes.clear();
        m_bits.clear();
        m_stack.clear();
        m_context_count = 0;
        for (unsigned i = 0; i < order.size(); ++i) {
            const re_syntax_base* s = order[i];
            state_info& info = m_info[i];
            info.state = s;
            if (s->next.p == nullptr && s->type != syntax_element_match)
                return false;
            info.next = s->next.p == nullptr ? done : i + 1; // the walk followed next
            info.alt = done;
            if (has_alt_link(s->type)) {
                const re_syntax_base* target = static_cast<const re_jump*>(s)->alt.p;
                if (target == nullptr)
                    return false; // only the match state ends a path
                info.alt = index_of(target);
            }
            info.slot = static_cast<unsigned>(slots);
            info.counter = -1;
            if (s->type == syntax_element_alt) {
                slots += 1;
            } else if (s->type == syntax_element_rep) {
                const re_repeat* rep = static_cast<const re_repeat*>(s);
                if (rep->min > rep->max)
                    return false;
                counter_shape shape{rep->id, rep->min, rep->max, 0};
                const std::size_t floor = rep->min > 0 ? rep->min : 1;
                if (rep->max == unbounded_repeat)
                    shape.buckets = static_cast<std::uint64_t>(floor) + 2; // 0..floor, and stopped at max
                else
                    shape.buckets = static_cast<std::uint64_t>(rep->max) + 1;
                // Radix of the counter in the context code: absent, or bucket and whether its
                // latest iteration began here.
                const std::uint64_t radix = 1 + 2 * shape.buckets;
                if (shape.buckets > (std::uint64_t(1) << 30) || contexts > (std::uint64_t(1) << 60) / radix)
                    return false;
                contexts *= radix;
                info.counter = static_cast<int>(m_shapes.size());
                m_shapes.push_back(shape);
                slots += 1;
            } else if (is_specialised_repeat(s->type)) {
                const re_repeat* rep = static_cast<const re_repeat*>(s);
                if (rep->min > rep->max)
                    return false;
                slots += single_buckets(rep);
            }
            if (slots > max_bits)
                return false;
        }
        if (!linked || m_info.empty())
            return false;
        if (contexts > (std::uint64_t(1) << 60) / (m_shapes.size() + 1))
            return false;
        if (!m_shapes.empty()) {
            m_context_keys.assign(16, 0);
            m_context_ids.assign(16, 0);
        }
        m_first = 0;
        m_slots = slots;
        m_counters.assign(m_shapes.size(), counter{false, 0, BidiIterator()});
        m_innermost = -1;
        // Bits of one counter context; a context costs nothing until a configuration uses it.
        const std::uint64_t per_context = slots * m_case_factor;
        if (per_context != 0 && m_span > max_bits / per_context)
            return false;
        m_context_bits = per_context * m_span;
        m_words_per_context = static_cast<std::size_t>((m_context_bits + 63) / 64);
        m_stack_cap = (TAVIX_REGEX_SPAN_GROUPS_MAX_MEMORY - m_context_bits / 8) / sizeof(record);
        return true;
    }

    // Memo slots of a single repeat: the counts its future can tell apart.
    static std::uint64_t single_buckets(const re_repeat* rep)
    {
        if (rep->max == unbounded_repeat)
            return static_cast<std::uint64_t>(rep->min) + 1;
        return static_cast<std::uint64_t>(rep->max) + 1;
    }

    static std::size_t single_bucket(const re_repeat* rep, std::size_t count)
    {
        if (rep->max == unbounded_repeat)
            return count < rep->min ? count : rep->min;
        return count;
    }

    std::uint64_t counter_bucket(unsigned k) const
    {
        const counter_shape& shape = m_shapes[k];
        const std::size_t count = m_counters[k].count;
        if (shape.max != unbounded_repeat)
            return count;
        const std::size_t floor = shape.min > 0 ? shape.min : 1;
        if (count == shape.max)
            return floor + 1;
        return count < floor ? count : floor;
    }

    // ---- the visited configurations ---------------------------------------------------------

    // The counter part of a configuration at the current position: which counter is innermost
    // and, per repeat, the nearest counter's count as far as min and max can tell it apart and
    // whether its latest iteration began here (positions only grow along a path, so a start
    // before here is never equal to a later position).
    std::uint64_t context_code() const
    {
        std::uint64_t code = static_cast<std::uint64_t>(m_innermost + 1);
        std::uint64_t radix = m_shapes.size() + 1;
        for (unsigned k = 0; k < m_shapes.size(); ++k) {
            std::uint64_t digit = 0;
            if (m_counters[k].live)
                digit = 1 + 2 * counter_bucket(k) + (m_counters[k].start == m_position ? 1 : 0);
            code += digit * radix;
            radix *= 1 + 2 * m_shapes[k].buckets;
        }
        return code;
    }

    // The dense number of a context code, numbered in order of first use. Open addressing over
    // code + 1, so that 0 marks a free entry; the table stays at most half full.
    unsigned context_id(std::uint64_t code)
    {
        const std::uint64_t key = code + 1;
        std::size_t mask = m_context_keys.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (m_context_keys[i] != 0) {
            if (m_context_keys[i] == key)
                return m_context_ids[i];
            i = (i + 1) & mask;
        }
        const unsigned id = m_context_count++;
        m_context_keys[i] = key;
        m_context_ids[i] = id;
        if (2 * static_cast<std::size_t>(m_context_count) > m_context_keys.size()) {
            std::vector<std::uint64_t> keys(2 * m_context_keys.size(), 0);
            std::vector<unsigned> ids(keys.size(), 0);
            mask = keys.size() - 1;
            for (std::size_t j = 0; j < m_context_keys.size(); ++j) {
                if (m_context_keys[j] == 0)
                    continue;
                std::size_t k = static_cast<std::size_t>((m_context_keys[j] * 0x9E3779B97F4A7C15ull) >> 20) & mask;
                while (keys[k] != 0)
                    k = (k + 1) & mask;
                keys[k] = m_context_keys[j];
                ids[k] = m_context_ids[j];
            }
            m_context_keys.swap(keys);
            m_context_ids.swap(ids);
        }
        return id;
    }

    // Marks the configuration (slot, current position, context); false when it was marked
    // before, or when marking it would pass the memory bound (then the search is declined).
    bool first_visit(std::uint64_t slot)
    {
        if (m_end < m_position)
            return false;
        return mark(current_context(), slot, m_position);
    }

    // The dense number of the counter context at the current position.
    unsigned current_context()
    {
        unsigned context = 0;
        if (!m_shapes.empty()) {
            const std::uint64_t code = context_code();
            if (!m_have_last || code != m_last_code) {
                context = context_id(code);
                m_have_last = true;
                m_last_code = code;
                m_last_context = context;
            } else {
                context = m_last_context;
            }
        }
        return context;
    }

    // Marks (context, slot, position), position in the span; false when it was marked before or
    // when the memory bound declines it.
    bool mark(unsigned context, std::uint64_t slot, BidiIterator position)
    {
        if (m_declined)
            return false;
        if (m_bits.size() <= static_cast<std::size_t>(context) * m_words_per_context) {
            const std::uint64_t wanted = (static_cast<std::uint64_t>(context) + 1) * m_context_bits;
            if (wanted / 8 + m_stack.size() * sizeof(record) > TAVIX_REGEX_SPAN_GROUPS_MAX_MEMORY) {
                m_declined = true;
                return false;
            }
            m_bits.resize((static_cast<std::size_t>(context) + 1) * m_words_per_context, 0);
        }
        // Positions of one (context, slot, case mode) are consecutive bits.
        const std::uint64_t row = slot * m_case_factor + (m_case_factor == 2 && m_icase ? 1 : 0);
        const std::uint64_t bit = static_cast<std::uint64_t>(context) * m_context_bits + row * m_span
                                  + static_cast<std::uint64_t>(position - m_start);
        std::uint64_t& word = m_bits[static_cast<std::size_t>(bit / 64)];
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (word & mask)
            return false;
        word |= mask;
        return true;
    }

    // ---- character tests ----------------------------------------------------------------------

    bool is_word(charT c) const { return m_traits.isctype(c, m_word_mask); }

    bool single_matches(const re_repeat* rep, BidiIterator p) const
    {
        switch (rep->type) {
        case syntax_element_dot_rep: {
            const re_dot* dot = single_repeat_body<re_dot>(rep);
            if ((dot->mask & m_any_mask) != 0 && !(m_flags & regex_constants::match_not_dot_null))
                return true; // takes every character
            return wild_accepts(dot, *p, m_any_mask, m_flags);
        }
        case syntax_element_char_rep: {
            const charT what = *reinterpret_cast<const charT*>(single_repeat_body<re_literal>(rep) + 1);
            return m_traits.translate(*p, m_icase) == what;
        }
        case syntax_element_short_set_rep: {
            const unsigned char* map = single_repeat_body<re_set>(rep)->_map;
            if (!m_icase)
                return map[static_cast<unsigned char>(*p)] != 0;
            return map[static_cast<unsigned char>(m_traits.translate(*p, true))] != 0;
        }
        case syntax_element_long_set_rep: {
            const re_set_long<char_class_type>* set = single_repeat_body<re_set_long<char_class_type>>(rep);
            return re_is_set_member(p, m_edges.last, set, m_re.get_data(), m_icase) != p;
        }
        // Not a specialised repeat: the callers pass none.
        case syntax_element_startmark:
        case syntax_element_endmark:
        case syntax_element_literal:
        case syntax_element_start_line:
        case syntax_element_end_line:
        case syntax_element_wild:
        case syntax_element_match:
        case syntax_element_word_boundary:
        case syntax_element_within_word:
        case syntax_element_word_start:
        case syntax_element_word_end:
        case syntax_element_buffer_start:
        case syntax_element_buffer_end:
        case syntax_element_backref:
        case syntax_element_long_set:
        case syntax_element_set:
        case syntax_element_jump:
        case syntax_element_alt:
        case syntax_element_rep:
        case syntax_element_combining:
        case syntax_element_soft_buffer_end:
        case syntax_element_restart_continue:
        case syntax_element_backstep:
        case syntax_element_assert_backref:
        case syntax_element_toggle_case:
        case syntax_element_keep:
        case syntax_element_recurse:
        case syntax_element_assert_recursion:
        case syntax_element_count:
            break;
        }
        return false;
    }

    // Whether a single repeat may take the character at p, and the position after it stays in
    // the span.
    bool single_can_take(const re_repeat* rep, BidiIterator p, std::size_t count) const
    {
        return count < rep->max && p != m_edges.last && p != m_end && single_matches(rep, p);
    }

    bool continuation_possible(const re_repeat* rep) const
    {
        return m_position == m_edges.last ? (rep->can_be_null & mask_alt) != 0
                                          : can_start(*m_position, rep->_map, mask_alt);
    }

    bool effective_greedy(const re_repeat* rep) const
    {
        return rep->greedy && !(m_flags & regex_constants::match_any);
    }

    // ---- the state loop --------------------------------------------------------------------

    void push_record(record_kind kind, bool flag, unsigned state, int index, std::size_t count, BidiIterator position,
                     BidiIterator first = BidiIterator(), BidiIterator second = BidiIterator())
    {
        if (m_stack.size() >= m_stack_cap) {
            m_declined = true;
            m_stack.clear(); // nothing is resumed once declined
        }
        m_stack.push_back(record{kind, flag, state, index, count, position, first, second});
    }

    bool consumed(BidiIterator p)
    {
        if (m_end < p)
            return false;
        m_position = p;
        m_state = m_info[m_state].next;
        return true;
    }

    bool step()
    {
        using namespace regex_constants;
        const state_info& info = m_info[m_state];
        const re_syntax_base* s = info.state;
        auto word = [this](charT c) { return is_word(c); };
        switch (s->type) {
        case syntax_element_startmark: {
            const int index = static_cast<const re_brace*>(s)->index;
            if (index > 0 && !(m_flags & match_nosubs)) {
                const sub_match<BidiIterator>& sub = m_results[index];
                push_record(record_paren, sub.matched, 0, index, 0, m_position, sub.first, sub.second);
                m_results.set_first(m_position, static_cast<std::size_t>(index));
            }
            m_state = info.next;
            return true;
        }
        case syntax_element_endmark: {
            const int index = static_cast<const re_brace*>(s)->index;
            if (index > 0 && !(m_flags & match_nosubs))
                m_results.set_second(m_position, static_cast<std::size_t>(index));
            m_state = info.next;
            return true;
        }
        case syntax_element_literal: {
            const re_literal* lit = static_cast<const re_literal*>(s);
            const charT* what = reinterpret_cast<const charT*>(lit + 1);
            BidiIterator p(m_position);
            for (unsigned i = 0; i < lit->length; ++i, ++p) {
                if (p == m_edges.last || m_traits.translate(*p, m_icase) != what[i])
                    return false;
            }
            return consumed(p);
        }
        case syntax_element_start_line:
            return test(at_line_start(m_edges, m_position));
        case syntax_element_end_line:
            return test(at_line_end(m_edges, m_position));
        case syntax_element_wild:
            if (m_position == m_edges.last
                || !wild_accepts(static_cast<const re_dot*>(s), *m_position, m_any_mask, m_flags))
                return false;
            return consumed(std::next(m_position));
        case syntax_element_match:
            if ((m_flags & match_not_null) && m_position == m_start)
                return false;
            if ((m_flags & match_all) && m_position != m_edges.last)
                return false;
            if ((m_flags & match_not_initial_null) && m_position == m_search_base)
                return false;
            if (m_position != m_end)
                return false;
            m_results.set_second(m_position);
            m_state = done;
            return true;
        case syntax_element_word_boundary:
            return test(at_word_boundary(m_edges, m_position, word));
        case syntax_element_within_word:
            return test(within_word(m_edges, m_position, word));
        case syntax_element_word_start:
            return test(at_word_start(m_edges, m_position, word));
        case syntax_element_word_end:
            return test(at_word_end(m_edges, m_position, word));
        case syntax_element_buffer_start:
            return test(at_buffer_start(m_edges, m_position));
        case syntax_element_buffer_end:
            return test(at_buffer_end(m_edges, m_position));
        case syntax_element_soft_buffer_end: {
            std::ptrdiff_t scanned = 0;
            const bool icase = m_icase;
            return test(before_soft_buffer_end(
                m_edges, m_position, [this, icase](charT c) { return m_traits.translate(c, icase); }, scanned));
        }
        case syntax_element_restart_continue:
            return test(m_position == m_search_base);
        case syntax_element_set: {
            if (m_position == m_edges.last)
                return false;
            const re_set* set = static_cast<const re_set*>(s);
            if (!set->_map[static_cast<unsigned char>(m_traits.translate(*m_position, m_icase))])
                return false;
            return consumed(std::next(m_position));
        }
        case syntax_element_long_set: {
            if (m_position == m_edges.last)
                return false;
            const BidiIterator t = re_is_set_member(m_position, m_edges.last,
                                                    static_cast<const re_set_long<char_class_type>*>(s),
                                                    m_re.get_data(), m_icase);
            if (t == m_position)
                return false;
            return consumed(t);
        }
        case syntax_element_jump:
            m_state = info.alt;
            return true;
        case syntax_element_alt:
            return step_alt(info);
        case syntax_element_rep:
            return step_general_repeat(info);
        case syntax_element_dot_rep:
        case syntax_element_char_rep:
        case syntax_element_short_set_rep:
        case syntax_element_long_set_rep: {
            const std::size_t count = m_entry_count;
            m_entry_count = 0;
            return step_single_repeat(info, count);
        }
        case syntax_element_toggle_case: {
            const bool icase = static_cast<const re_case*>(s)->icase;
            if (icase != m_icase) {
                push_record(record_case, m_icase, 0, 0, 0, m_position);
                m_icase = icase;
            }
            m_state = info.next;
            return true;
        }
        // Kinds span_groups_handles refuses: never in a program the finder runs.
        case syntax_element_backref:
        case syntax_element_combining:
        case syntax_element_backstep:
        case syntax_element_assert_backref:
        case syntax_element_keep:
        case syntax_element_recurse:
        case syntax_element_assert_recursion:
        case syntax_element_count:
            break;
        }
        m_declined = true;
        return false;
    }

    bool test(bool passed)
    {
        if (!passed)
            return false;
        m_state = m_info[m_state].next;
        return true;
    }

    bool step_alt(const state_info& info)
    {
        const re_alt* alt = static_cast<const re_alt*>(info.state);
        bool take_first, take_second;
        if (m_position == m_edges.last) {
            take_first = (alt->can_be_null & mask_next) != 0;
            take_second = (alt->can_be_null & mask_alt) != 0;
        } else {
            take_first = can_start(*m_position, alt->_map, mask_next);
            take_second = can_start(*m_position, alt->_map, mask_alt);
        }
        if (!(take_first || take_second) || !first_visit(info.slot))
            return false;
        if (take_first) {
            if (take_second)
                push_record(record_alt, false, info.alt, 0, 0, m_position);
            m_state = info.next;
        } else {
            m_state = info.alt;
        }
        return true;
    }

    // The backtracker's counter push: a repeat entered again while counters of repeats nested
    // in it are innermost takes over its own earlier count.
    void push_counter(unsigned k)
    {
        counter& c = m_counters[k];
        push_record(record_counter, c.live, k, m_innermost, c.count, c.start);
        const bool take_over = m_innermost >= 0 && m_shapes[k].id <= m_shapes[static_cast<unsigned>(m_innermost)].id
                               && c.live;
        if (!take_over) {
            c.count = 0;
            c.start = m_position;
        }
        c.live = true;
        m_innermost = static_cast<int>(k);
    }

    bool step_general_repeat(const state_info& info)
    {
        const re_repeat* rep = static_cast<const re_repeat*>(info.state);
        bool take_first, take_second;
        if (m_position == m_edges.last) {
            take_first = (rep->can_be_null & mask_next) != 0;
            take_second = (rep->can_be_null & mask_alt) != 0;
        } else {
            take_first = can_start(*m_position, rep->_map, mask_next);
            take_second = can_start(*m_position, rep->_map, mask_alt);
        }
        if (!first_visit(info.slot))
            return false;
        const unsigned k = static_cast<unsigned>(info.counter);
        if (take_first || m_innermost < 0 || m_shapes[static_cast<unsigned>(m_innermost)].id != rep->id) {
            push_counter(k);
            // An iteration that consumed nothing ends the looping.
            counter& c = m_counters[k];
            if (c.count != 0 && m_position == c.start)
                c.count = rep->max;
            else
                c.start = m_position;
        }
        counter& c = m_counters[static_cast<unsigned>(m_innermost)];
        if (c.count < rep->min) {
            if (!take_first)
                return false;
            ++c.count;
            m_state = info.next;
            return true;
        }
        const bool more = c.count < rep->max && take_first;
        if (effective_greedy(rep)) {
            if (more) {
                if (take_second)
                    push_record(record_alt, false, info.alt, 0, 0, m_position);
                ++c.count;
                m_state = info.next;
                return true;
            }
            if (take_second) {
                m_state = info.alt;
                return true;
            }
            return false;
        }
        if (take_second) {
            if (more)
                push_record(record_general_more, false, info.next, 0, 0, m_position);
            m_state = info.alt;
            return true;
        }
        if (more) {
            ++c.count;
            m_state = info.next;
            return true;
        }
        return false;
    }

    // One configuration per count: greedy takes one more before trying the continuation, so
    // the continuation is tried from the longest run down, at every shorter run only where the
    // start map lets it begin (as the backtracker gives characters back); non-greedy tries the
    // continuation first wherever it can begin, then takes one more.
    bool step_single_repeat(const state_info& info, std::size_t count)
    {
        const re_repeat* rep = static_cast<const re_repeat*>(info.state);
        if (effective_greedy(rep))
            return step_greedy_run(info, rep);
        for (;;) {
            if (!first_visit(info.slot + single_bucket(rep, count)))
                return false;
            if (count >= rep->min && continuation_possible(rep)) {
                if (count < rep->max)
                    push_record(record_lazy_more, false, m_state, 0, count, m_position);
                m_state = info.alt;
                return true;
            }
            if (!single_can_take(rep, m_position, count))
                return false;
            ++m_position;
            ++count;
        }
    }

    // A greedy single repeat in one pass: it marks the configuration of every count it takes,
    // up to the longest run, the end of the span or a configuration met before (whose future,
    // the longer runs included, has been explored), then keeps one record for giving back.
    bool step_greedy_run(const state_info& info, const re_repeat* rep)
    {
        if (m_end < m_position)
            return false;
        const BidiIterator entry = m_position;
        const unsigned here = current_context();
        unsigned later = here; // every counter's latest iteration began at or before entry
        BidiIterator p = entry;
        std::size_t count = 0;
        bool farthest = false, seen = false;
        for (;;) {
            if (!mark(p == entry ? here : later, info.slot + single_bucket(rep, count), p)) {
                if (m_declined)
                    return false;
                seen = true;
                break;
            }
            if (!(count < rep->max && p != m_edges.last && single_matches(rep, p))) {
                farthest = true;
                break;
            }
            if (p == m_end)
                break; // the longer runs leave the span
            ++p;
            ++count;
            if (count == 1 && !m_shapes.empty()) {
                m_position = p;
                later = current_context();
            }
        }
        if (count < rep->min)
            return false;
        const BidiIterator low = entry + static_cast<std::ptrdiff_t>(rep->min);
        if (farthest) {
            // The longest run continues without the start-map test, as in the backtracker.
            push_record(record_greedy_run, false, m_state, 0, 0, low, p);
            m_position = p;
            m_state = info.alt;
            return true;
        }
        push_record(record_greedy_run, false, m_state, 0, 0, low, seen ? p : std::next(p));
        m_position = entry;
        return false;
    }

    // Pops records until one offers another way; false when none is left.
    bool backtrack()
    {
        while (!m_stack.empty()) {
            const record r = m_stack.back();
            m_stack.pop_back();
            switch (r.kind) {
            case record_alt:
                m_state = r.state;
                m_position = r.position;
                return true;
            case record_general_more:
                m_state = r.state;
                m_position = r.position;
                ++m_counters[static_cast<unsigned>(m_innermost)].count;
                return true;
            case record_counter: {
                counter& c = m_counters[r.state];
                c.live = r.flag;
                c.count = r.count;
                c.start = r.position;
                m_innermost = r.index;
                break;
            }
            case record_paren:
                m_results.set_first(r.first, static_cast<std::size_t>(r.index));
                m_results.set_second(r.second, static_cast<std::size_t>(r.index), r.flag);
                break;
            case record_case:
                m_icase = r.flag;
                break;
            case record_greedy_run: {
                // Gives back one character at a time, stopping where the continuation can begin.
                const re_repeat* rep = static_cast<const re_repeat*>(m_info[r.state].state);
                BidiIterator q = r.first;
                while (q != r.position) {
                    --q;
                    if (can_start(*q, rep->_map, mask_alt)) {
                        push_record(record_greedy_run, false, r.state, 0, 0, r.position, q);
                        m_position = q;
                        m_state = m_info[r.state].alt;
                        return true;
                    }
                }
                break;
            }
            case record_lazy_more: {
                const re_repeat* rep = static_cast<const re_repeat*>(m_info[r.state].state);
                if (single_can_take(rep, r.position, r.count)) {
                    m_position = std::next(r.position);
                    m_state = r.state;
                    m_entry_count = r.count + 1;
                    return true;
                }
                break;
            }
            }
        }
        return false;
    }

    text_edges<BidiIterator> m_edges;
    BidiIterator m_search_base; // where the search began: \G and match_not_initial_null
    BidiIterator m_start;
    BidiIterator m_end;
    results_type& m_results;
    const regex_type& m_re;
    const traits_type& m_traits;
    match_flag_type m_flags;
    unsigned char m_any_mask;
    char_class_type m_word_mask;

    scratch& m_scratch;
    std::vector<state_info>& m_info;
    std::vector<counter_shape>& m_shapes;
    std::vector<counter>& m_counters;
    int m_innermost = -1; // counter index, -1 for none
    unsigned m_first = 0;
    std::uint64_t m_slots = 0;
    std::uint64_t m_case_factor = 1; // 2 when the program switches case
    std::size_t m_span = 0;          // positions from start to end, both included
    std::uint64_t m_context_bits = 0;
    std::size_t m_words_per_context = 0;
    std::vector<std::uint64_t>& m_context_keys;
    std::vector<unsigned>& m_context_ids;
    unsigned m_context_count = 0;
    bool m_have_last = false;
    std::uint64_t m_last_code = 0;
    unsigned m_last_context = 0;
    std::vector<std::uint64_t>& m_bits;
    std::vector<record>& m_stack;
    std::size_t m_stack_cap = 0; // records that fit in the memory bound beside the first context

    unsigned m_state = 0;
    BidiIterator m_position;
    bool m_icase = false;
    std::size_t m_entry_count = 0; // count a single repeat resumes with
    bool m_declined = false;
};

// Fills m (sized to e.mark_count(), or 1 under match_nosubs, with m.set_base/prefix as the
// caller set them) with the groups of the match of e that starts at start and ends at end under
// flags, as the backtracker would choose them; returns false if the expression cannot be
// handled (then the caller falls back, and must not read m). [text_first, text_last) is the
// whole searched text. search_base is where this search began, when a matcher continues after
// its previous match (text_first, the matcher's base, still decides \A, ^ and \b).
template <class BidiIterator, class Allocator, class charT, class traits>
bool find_groups_in_span(BidiIterator text_first, BidiIterator text_last, BidiIterator start, BidiIterator end,
                         match_results<BidiIterator, Allocator>& m, const basic_regex<charT, traits>& e,
                         match_flag_type flags, BidiIterator search_base)
{
    typedef typename std::iterator_traits<BidiIterator>::iterator_category category;
    if constexpr (!std::is_base_of<std::random_access_iterator_tag, category>::value) {
        return false;
    } else {
        typedef span_group_finder<BidiIterator, Allocator, charT, traits> finder_type;
        // One scratch per thread; a call made while it is in use (from inside the traits) gets
        // its own.
        static thread_local typename finder_type::scratch reused;
        typename finder_type::scratch own;
        typename finder_type::scratch& work = reused.busy ? own : reused;
        struct release {
            typename finder_type::scratch& work;
            ~release()
            {
                work.busy = false;
                work.trim();
            }
        } guard{work};
        work.busy = true;
        finder_type finder(text_first, text_last, search_base, start, end, m, e, flags, work);
        return finder.run();
    }
}

// A search that began at text_first.
template <class BidiIterator, class Allocator, class charT, class traits>
bool find_groups_in_span(BidiIterator text_first, BidiIterator text_last, BidiIterator start, BidiIterator end,
                         match_results<BidiIterator, Allocator>& m, const basic_regex<charT, traits>& e,
                         match_flag_type flags)
{
    return find_groups_in_span(text_first, text_last, start, end, m, e, flags, text_first);
}

} // namespace re_detail
} // namespace tavix

#endif
