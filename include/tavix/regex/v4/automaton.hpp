// SPDX-License-Identifier: MIT
// The automaton form of a regular program: which programs are regular, and the Thompson
// automaton compiled from one, over bytes, for narrow characters. Built once at compile time and
// immutable afterwards; the lazily built DFA that searches with it lives in lazy_dfa.hpp.
#ifndef TAVIX_REGEX_V4_AUTOMATON_HPP
#define TAVIX_REGEX_V4_AUTOMATON_HPP

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator
#include <tavix/regex/v4/set_membership.hpp>
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// ---------------------------------------------------------------------------------------------
// Regularity. A program is regular when every state is one the automaton models: no
// back-reference, look-around, independent sub-expression or conditional, no combining-character
// run or soft end of text, and no set element longer than one character. Any kind added later
// is not regular until the automaton learns it.
enum class regularity {
    regular,
    back_reference,
    look_around,        // look-ahead, look-behind and independent sub-expressions
    conditional,
    multi_character,    // combining runs and sets with multi-character elements
    end_of_text_run,    // \Z: its test reads to the end of the text
    unknown_kind
};

inline const char* regularity_name(regularity r)
{
    switch (r) {
    case regularity::regular:
        return "regular";
    case regularity::back_reference:
        return "back-reference";
    case regularity::look_around:
        return "look-around";
    case regularity::conditional:
        return "conditional";
    case regularity::multi_character:
        return "multi-character";
    case regularity::end_of_text_run:
        return "end-of-text-run";
    case regularity::unknown_kind:
        break;
    }
    return "unknown-kind";
}

// A state's regularity: its kind's, and for a group mark or a long set, what its record adds.
template <class mask_type>
regularity regularity_of_state(const re_syntax_base* s)
{
    switch (regularity_of_kind(s->type)) {
    case kind_regularity::regular:
        return regularity::regular;
    case kind_regularity::by_group_kind: {
        const int index = static_cast<const re_brace*>(s)->index;
        if (index >= 0)
            return regularity::regular;
        if (index == brace_conditional)
            return regularity::conditional;
        if (index == brace_positive_assert || index == brace_negative_assert || index == brace_independent)
            return regularity::look_around;
        return regularity::unknown_kind;
    }
    case kind_regularity::by_set_elements:
        return static_cast<const re_set_long<mask_type>*>(s)->singleton ? regularity::regular
                                                                         : regularity::multi_character;
    case kind_regularity::back_reference:
        return regularity::back_reference;
    case kind_regularity::conditional:
        return regularity::conditional;
    case kind_regularity::look_around:
        return regularity::look_around;
    case kind_regularity::multi_character:
        return regularity::multi_character;
    case kind_regularity::end_of_text_run:
        return regularity::end_of_text_run;
    case kind_regularity::undecided:
        break;
    }
    return regularity::unknown_kind;
}

// The first reason in storage order that the program is not regular, or regular.
template <class mask_type>
regularity program_regularity(const re_syntax_base* first)
{
    for (const re_syntax_base* s = first; s; s = s->next.p) {
        const regularity r = regularity_of_state<mask_type>(s);
        if (r != regularity::regular)
            return r;
    }
    return regularity::regular;
}

// ---------------------------------------------------------------------------------------------
// The automaton. Nodes are numbered from 0; a search reads them only.

enum class nfa_kind : std::uint8_t {
    byte_set, // consumes one byte in table[arg], then next
    wild,     // consumes one byte unless the dot's newline policy (arg) or the flags refuse it
    split,    // next first, then alt: alternation order and repeat greed
    test,     // zero-width position test (arg: the state kind), then next
    enter,    // a repeat iteration begins: zero width, then next
    check,    // a repeat iteration ends: back to next, or to alt when the iteration (from
              // enter node arg) consumed nothing, since an empty pass ends the looping
    match
};

struct nfa_node {
    nfa_kind kind;
    std::uint32_t next;
    std::uint32_t alt;
    std::uint32_t arg;
};

// Byte attributes the position tests and wild nodes read.
enum : std::uint8_t {
    byte_word = 1,
    byte_separator = 2,
    byte_cr = 4,
    byte_lf = 8,
    byte_nul = 16
};

constexpr std::uint32_t match_node = 0; // the one match node, first of every automaton

struct automaton {
    std::vector<nfa_node> nodes;
    std::uint32_t start = 0;
    std::vector<std::bitset<256>> tables;   // accepted bytes of byte_set nodes
    std::uint8_t attributes[256] = {};      // byte_* bits of each byte
    std::uint16_t byte_class[256] = {};     // bytes no node or test tells apart share a class
    std::vector<unsigned char> class_byte;  // a representative byte of each class
    unsigned class_count = 0;
    // The reverse links the backward scan follows: zero-width predecessors and consuming
    // predecessors of each node, as index ranges into the two lists.
    std::vector<std::uint32_t> eps_pred_begin, eps_pred;
    std::vector<std::uint32_t> byte_pred_begin, byte_pred;
    // The same language read backwards, for the scan from a match's end to its start: its start
    // is where this one matches, its match where this one starts. Null in a reverse automaton.
    std::unique_ptr<automaton> reverse;

    bool accepts(const nfa_node& n, unsigned char c, unsigned any_mask, bool not_dot_null) const
    {
        if (n.kind == nfa_kind::byte_set)
            return tables[n.arg][c];
        const std::uint8_t a = attributes[c];
        if ((a & byte_separator) && (n.arg & any_mask) == 0)
            return false;
        return !((a & byte_nul) && not_dot_null);
    }

    // The pool of lazily built state caches (lazy_dfa.hpp); each search takes one for itself.
    mutable std::mutex pool_mutex;
    mutable std::vector<void*> pool;
    mutable void (*pool_deleter)(void*) = nullptr;
    ~automaton()
    {
        if (pool_deleter)
            for (void* p : pool)
                pool_deleter(p);
    }
    automaton() = default;
    automaton(const automaton&) = delete;
    automaton& operator=(const automaton&) = delete;
};

// The reverse of a forward automaton. Node x of the reverse stands for node x of the forward
// one, reached backwards: a position test is tested there, then every predecessor is a way on,
// zero-width ones directly and consuming ones through a byte node with the predecessor's test.
// An iteration end (check) leads back only its own way (see link_predecessors).
inline std::unique_ptr<automaton> make_reverse(const automaton& f)
{
    std::unique_ptr<automaton> r(new automaton);
    r->tables = f.tables;
    const std::uint32_t never = static_cast<std::uint32_t>(r->tables.size());
    r->tables.emplace_back(); // accepts no byte: the way on from a node with no predecessor
    std::memcpy(r->attributes, f.attributes, sizeof f.attributes);
    std::memcpy(r->byte_class, f.byte_class, sizeof f.byte_class);
    r->class_byte = f.class_byte;
    r->class_count = f.class_count;
    const std::uint32_t n = static_cast<std::uint32_t>(f.nodes.size());
    r->nodes.resize(n);
    const std::uint32_t match = n;
    r->nodes.push_back({nfa_kind::match, 0, 0, 0});
    std::vector<std::uint32_t> ways;
    for (std::uint32_t x = 0; x < n; ++x) {
        ways.clear();
        if (x == f.start)
            ways.push_back(match);
        for (std::uint32_t j = f.eps_pred_begin[x]; j < f.eps_pred_begin[x + 1]; ++j)
            ways.push_back(f.eps_pred[j]);
        for (std::uint32_t j = f.byte_pred_begin[x]; j < f.byte_pred_begin[x + 1]; ++j) {
            const nfa_node& u = f.nodes[f.byte_pred[j]];
            r->nodes.push_back({u.kind, f.byte_pred[j], 0, u.arg});
            ways.push_back(static_cast<std::uint32_t>(r->nodes.size() - 1));
        }
        // A chain of splits in the order found; the order does not matter backwards, where the
        // longest way is wanted.
        std::uint32_t fan;
        if (ways.empty()) {
            r->nodes.push_back({nfa_kind::byte_set, 0, 0, never});
            fan = static_cast<std::uint32_t>(r->nodes.size() - 1);
        } else {
            fan = ways.back();
            for (std::size_t i = ways.size() - 1; i-- > 0;) {
                r->nodes.push_back({nfa_kind::split, ways[i], fan, 0});
                fan = static_cast<std::uint32_t>(r->nodes.size() - 1);
            }
        }
        const nfa_node& fx = f.nodes[x];
        if (fx.kind == nfa_kind::test)
            r->nodes[x] = {nfa_kind::test, fan, 0, fx.arg};
        else
            r->nodes[x] = {nfa_kind::split, fan, fan, 0};
    }
    r->start = match_node;
    return r;
}

// Compiles a finished narrow program; null when the automaton would pass its size bound.
template <class charT, class traits>
class automaton_builder {
public:
    typedef typename traits::char_class_type mask_type;

    automaton_builder(const regex_data<charT, traits>& d, const regex_traits_wrapper<traits>& t, mask_type word_mask)
        : m_data(d), m_traits(t), m_word_mask(word_mask)
    {
    }

    std::shared_ptr<const automaton> build()
    {
        static_assert(sizeof(charT) == 1, "the automaton reads bytes");
        m_out.reset(new automaton);
        add({nfa_kind::match, 0, 0, 0});
        frames.push_back(frame{nullptr, match_node, {}});
        m_out->start = node_for(m_data.m_first_state, (m_data.m_flags & regex_constants::icase) != 0, 0);
        while (!m_work.empty() && !m_too_big) {
            const work_item w = m_work.back();
            m_work.pop_back();
            fill(w);
        }
        if (m_too_big)
            return nullptr;
        finish_classes();
        link_predecessors();
        m_out->reverse = make_reverse(*m_out);
        return std::shared_ptr<const automaton>(m_out.release());
    }

private:
    // A copy of a region of the program: reaching stop continues at node cont.
    struct frame {
        const re_syntax_base* stop;
        std::uint32_t cont;
        std::map<std::pair<const re_syntax_base*, bool>, std::uint32_t> memo;
    };
    struct work_item {
        const re_syntax_base* state;
        bool icase;
        std::size_t frame;
        std::uint32_t node;
    };

    std::uint32_t add(const nfa_node& n)
    {
        if (m_out->nodes.size() >= TAVIX_REGEX_MAX_AUTOMATON_NODES) {
            m_too_big = true;
            return 0;
        }
        m_out->nodes.push_back(n);
        return static_cast<std::uint32_t>(m_out->nodes.size() - 1);
    }

    // The node that stands for state s in frame f, made (and queued) on first use.
    std::uint32_t node_for(const re_syntax_base* s, bool icase, std::size_t f)
    {
        if (s == frames[f].stop)
            return frames[f].cont;
        const auto key = std::make_pair(s, icase);
        const auto it = frames[f].memo.find(key);
        if (it != frames[f].memo.end())
            return it->second;
        const std::uint32_t id = add({nfa_kind::match, 0, 0, 0});
        frames[f].memo.emplace(key, id);
        m_work.push_back(work_item{s, icase, f, id});
        return id;
    }

    std::uint32_t table_for(const std::bitset<256>& bits)
    {
        const std::string key = bits.to_string();
        const auto it = m_tables.find(key);
        if (it != m_tables.end())
            return it->second;
        const std::uint32_t id = static_cast<std::uint32_t>(m_out->tables.size());
        m_out->tables.push_back(bits);
        m_tables.emplace(key, id);
        return id;
    }

    std::bitset<256> literal_table(charT what, bool icase) const
    {
        std::bitset<256> bits;
        for (unsigned b = 0; b < 256; ++b)
            bits[b] = m_traits.translate(static_cast<charT>(b), icase) == what;
        return bits;
    }

    std::bitset<256> set_table(const re_syntax_base* s, bool icase) const
    {
        std::bitset<256> bits;
        if (s->type == syntax_element_set) {
            const re_set* set = static_cast<const re_set*>(s);
            for (unsigned b = 0; b < 256; ++b)
                bits[b] = set->_map[static_cast<unsigned char>(m_traits.translate(static_cast<charT>(b), icase))] != 0;
            return bits;
        }
        const re_set_long<mask_type>* set = static_cast<const re_set_long<mask_type>*>(s);
        for (unsigned b = 0; b < 256; ++b) {
            const charT c = static_cast<charT>(b);
            bits[b] = re_is_set_member(&c, &c + 1, set, m_data, icase) != &c;
        }
        return bits;
    }

    // Node for one consuming state of kind body (a single state, or a specialised repeat's body).
    nfa_node consuming_node(const re_syntax_base* s, bool icase, std::uint32_t next)
    {
        if (s->type == syntax_element_wild)
            return {nfa_kind::wild, next, 0, static_cast<const re_dot*>(s)->mask};
        if (s->type == syntax_element_literal) {
            // A repeated literal is one character long.
            const re_literal* lit = static_cast<const re_literal*>(s);
            assert(lit->length == 1);
            return {nfa_kind::byte_set, next, 0, table_for(literal_table(*reinterpret_cast<const charT*>(lit + 1), icase))};
        }
        return {nfa_kind::byte_set, next, 0, table_for(set_table(s, icase))};
    }

    void fill(const work_item& w)
    {
        const re_syntax_base* s = w.state;
        switch (s->type) {
        case syntax_element_literal: {
            const re_literal* lit = static_cast<const re_literal*>(s);
            const charT* what = reinterpret_cast<const charT*>(lit + 1);
            std::uint32_t next = node_for(s->next.p, w.icase, w.frame);
            // Built back to front so that each byte node knows its successor.
            for (unsigned i = lit->length; i-- > 1;)
                next = add({nfa_kind::byte_set, next, 0, table_for(literal_table(what[i], w.icase))});
            if (lit->length == 0)
                set(w.node, {nfa_kind::split, next, next, 0});
            else
                set(w.node, {nfa_kind::byte_set, next, 0, table_for(literal_table(what[0], w.icase))});
            return;
        }
        case syntax_element_wild:
        case syntax_element_set:
        case syntax_element_long_set:
            set(w.node, consuming_node(s, w.icase, node_for(s->next.p, w.icase, w.frame)));
            return;
        case syntax_element_start_line:
        case syntax_element_end_line:
        case syntax_element_word_boundary:
        case syntax_element_within_word:
        case syntax_element_word_start:
        case syntax_element_word_end:
        case syntax_element_buffer_start:
        case syntax_element_buffer_end:
        case syntax_element_restart_continue:
            set(w.node, {nfa_kind::test, node_for(s->next.p, w.icase, w.frame), 0, static_cast<std::uint32_t>(s->type)});
            return;
        case syntax_element_match:
            set(w.node, {nfa_kind::split, match_node, match_node, 0}); // one match node for all
            return;
        case syntax_element_startmark:
        case syntax_element_endmark: {
            const std::uint32_t next = node_for(s->next.p, w.icase, w.frame);
            set(w.node, {nfa_kind::split, next, next, 0});
            return;
        }
        case syntax_element_toggle_case: {
            const std::uint32_t next = node_for(s->next.p, static_cast<const re_case*>(s)->icase, w.frame);
            set(w.node, {nfa_kind::split, next, next, 0});
            return;
        }
        case syntax_element_jump: {
            const std::uint32_t next = node_for(static_cast<const re_jump*>(s)->alt.p, w.icase, w.frame);
            set(w.node, {nfa_kind::split, next, next, 0});
            return;
        }
        case syntax_element_alt: {
            const re_alt* alt = static_cast<const re_alt*>(s);
            const std::uint32_t first = node_for(alt->next.p, w.icase, w.frame);
            const std::uint32_t second = node_for(alt->alt.p, w.icase, w.frame);
            set(w.node, {nfa_kind::split, first, second, 0});
            return;
        }
        case syntax_element_rep:
        case syntax_element_dot_rep:
        case syntax_element_char_rep:
        case syntax_element_short_set_rep:
        case syntax_element_long_set_rep:
            fill_repeat(w, static_cast<const re_repeat*>(s));
            return;
        // Kinds no regular program holds: should one reach here, no automaton is built and the
        // backtracker searches alone.
        case syntax_element_backref:
        case syntax_element_combining:
        case syntax_element_soft_buffer_end:
        case syntax_element_backstep:
        case syntax_element_assert_backref:
        case syntax_element_keep:
        case syntax_element_recurse:
        case syntax_element_assert_recursion:
        case syntax_element_count:
            break;
        }
        assert(!"a kind no regular program holds");
        m_too_big = true;
    }

    void set(std::uint32_t id, const nfa_node& n)
    {
        if (!m_too_big)
            m_out->nodes[id] = n;
    }

    // One pass through the body that continues at cont, or at exit after an empty pass.
    std::uint32_t iteration(const work_item& w, const re_repeat* rep, std::uint32_t cont, std::uint32_t exit)
    {
        const std::uint32_t enter = add({nfa_kind::enter, 0, 0, 0});
        const std::uint32_t check = add({nfa_kind::check, cont, exit, enter});
        if (m_too_big)
            return 0;
        std::uint32_t body;
        if (is_specialised_repeat(rep->type)) {
            // One consuming state: it can never pass empty, and its record is read directly.
            body = add(consuming_node(repeat_body(rep), w.icase, check));
        } else {
            frames.push_back(frame{rep, check, {}});
            body = node_for(repeat_body(rep), w.icase, frames.size() - 1);
        }
        m_out->nodes[enter].next = body;
        return enter;
    }

    void fill_repeat(const work_item& w, const re_repeat* rep)
    {
        const std::uint32_t exit = node_for(after_repeat(rep), w.icase, w.frame);
        const bool greedy = rep->greedy;
        auto choice = [&](std::uint32_t more, std::uint32_t done) -> nfa_node {
            return greedy ? nfa_node{nfa_kind::split, more, done, 0} : nfa_node{nfa_kind::split, done, more, 0};
        };
        std::uint32_t tail;
        if (rep->max == unbounded_repeat) {
            const std::uint32_t loop = add({nfa_kind::split, 0, 0, 0});
            const std::uint32_t body = iteration(w, rep, loop, exit);
            if (m_too_big)
                return;
            m_out->nodes[loop] = choice(body, exit);
            tail = loop;
        } else {
            tail = exit;
            for (std::size_t k = rep->min; k < rep->max && !m_too_big; ++k) {
                const std::uint32_t body = iteration(w, rep, tail, exit);
                tail = add(choice(body, exit));
            }
        }
        for (std::size_t k = 0; k < rep->min && !m_too_big; ++k)
            tail = iteration(w, rep, tail, exit);
        if (m_too_big)
            return;
        set(w.node, {nfa_kind::split, tail, tail, 0});
    }

    void finish_classes()
    {
        automaton& a = *m_out;
        for (unsigned b = 0; b < 256; ++b) {
            const charT c = static_cast<charT>(b);
            std::uint8_t bits = 0;
            if (m_traits.isctype(c, m_word_mask))
                bits |= byte_word;
            if (is_separator(c))
                bits |= byte_separator;
            if (b == '\r')
                bits |= byte_cr;
            if (b == '\n')
                bits |= byte_lf;
            if (b == 0)
                bits |= byte_nul;
            a.attributes[b] = bits;
        }
        // Refine the partition by the attributes, then by every table in turn.
        std::vector<std::uint32_t> cls(256);
        for (unsigned b = 0; b < 256; ++b)
            cls[b] = a.attributes[b];
        // Ids in order of first appearance. A value is below 512: the attributes fit five bits,
        // and each refinement doubles a renumbered id (below 256) and adds one bit.
        auto renumber = [&cls]() {
            std::uint32_t ids[512];
            std::fill(std::begin(ids), std::end(ids), ~0u);
            std::uint32_t count = 0;
            for (unsigned b = 0; b < 256; ++b) {
                assert(cls[b] < 512);
                if (ids[cls[b]] == ~0u)
                    ids[cls[b]] = count++;
                cls[b] = ids[cls[b]];
            }
            return static_cast<unsigned>(count);
        };
        renumber();
        for (const std::bitset<256>& t : a.tables) {
            for (unsigned b = 0; b < 256; ++b)
                cls[b] = cls[b] * 2 + (t[b] ? 1 : 0);
            renumber();
        }
        a.class_count = renumber();
        a.class_byte.assign(a.class_count, 0);
        for (unsigned b = 256; b-- > 0;) {
            a.byte_class[b] = static_cast<std::uint16_t>(cls[b]);
            a.class_byte[cls[b]] = static_cast<unsigned char>(b);
        }
    }

    void link_predecessors()
    {
        automaton& a = *m_out;
        const std::size_t n = a.nodes.size();
        std::vector<std::vector<std::uint32_t>> eps(n), byte(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const nfa_node& node = a.nodes[i];
            switch (node.kind) {
            case nfa_kind::byte_set:
            case nfa_kind::wild:
                byte[node.next].push_back(i);
                break;
            case nfa_kind::split:
                eps[node.next].push_back(i);
                if (node.alt != node.next)
                    eps[node.alt].push_back(i);
                break;
            case nfa_kind::check:
                // Backwards only the way on: the way out after an empty pass leads nowhere
                // that passing empty through the remaining copies does not also reach, and
                // after a pass that consumed it would skip the copies still owed.
            case nfa_kind::test:
            case nfa_kind::enter:
                eps[node.next].push_back(i);
                break;
            case nfa_kind::match:
                break;
            }
        }
        auto flatten = [n](const std::vector<std::vector<std::uint32_t>>& lists, std::vector<std::uint32_t>& begin,
                           std::vector<std::uint32_t>& flat) {
            begin.resize(n + 1);
            for (std::size_t i = 0; i < n; ++i) {
                begin[i] = static_cast<std::uint32_t>(flat.size());
                flat.insert(flat.end(), lists[i].begin(), lists[i].end());
            }
            begin[n] = static_cast<std::uint32_t>(flat.size());
        };
        flatten(eps, a.eps_pred_begin, a.eps_pred);
        flatten(byte, a.byte_pred_begin, a.byte_pred);
    }

    const regex_data<charT, traits>& m_data;
    const regex_traits_wrapper<traits>& m_traits;
    mask_type m_word_mask;
    std::unique_ptr<automaton> m_out;
    std::vector<frame> frames;
    std::vector<work_item> m_work;
    std::map<std::string, std::uint32_t> m_tables;
    bool m_too_big = false;
};

} // namespace re_detail
} // namespace tavix

#endif
