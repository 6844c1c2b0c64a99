// SPDX-License-Identifier: MIT
// The lazily built DFA over an automaton (automaton.hpp): a forward scan that finds where the
// leftmost match ends, under leftmost-first (Perl) or leftmost-longest (POSIX) rules, and a
// backward scan from there that finds where it starts. A DFA state is the ordered list of
// automaton nodes still alive after a byte, with what the position tests need to know of the
// byte before; states and transitions are made on first use in a cache that belongs to one
// search at a time, taken from a small pool per automaton. Time is linear in the text whatever
// the cache does: when it fills it is cleared, and when clearing repeats the scan goes on
// computing each step without storing it.
#ifndef TAVIX_REGEX_V4_LAZY_DFA_HPP
#define TAVIX_REGEX_V4_LAZY_DFA_HPP

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/automaton.hpp>
#include <tavix/regex/v4/match_flags.hpp>

namespace tavix {
namespace re_detail {

// Which engine searches: automatic lets each expression have the automaton when it has one.
enum class engine_choice { automatic, backtracker, automaton };

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Process-wide, read once per search. Tests force each engine in turn and compare the answers.
TAVIX_REGEX_DECL engine_choice engine_setting() noexcept;
// Returns the previous setting.
TAVIX_REGEX_DECL engine_choice testing_only_set_engine(engine_choice choice) noexcept;
#else
constexpr engine_choice engine_setting() noexcept { return engine_choice::automatic; }
#endif

// What the match flags of one search say to the automaton.
struct dfa_mode {
    bool posix = false;
    bool continuous = false;
    bool not_null = false;
    bool not_initial_null = false;
    bool must_end = false; // match_all: a match ends at the end of the text
    bool not_bol = false, not_eol = false, not_bow = false, not_eow = false;
    bool single_line = false, not_bob = false, not_eob = false, not_dot_null = false;
    bool prev_avail = false;
    unsigned any_mask = 3;

    dfa_mode() = default;
    dfa_mode(match_flag_type f, bool posix_rules) : posix(posix_rules)
    {
        using namespace regex_constants;
        continuous = (f & match_continuous) != 0;
        not_null = (f & match_not_null) != 0;
        not_initial_null = (f & match_not_initial_null) != 0;
        must_end = (f & match_all) != 0;
        not_bol = (f & match_not_bol) != 0;
        not_eol = (f & match_not_eol) != 0;
        not_bow = (f & match_not_bow) != 0;
        not_eow = (f & match_not_eow) != 0;
        single_line = (f & match_single_line) != 0;
        not_bob = (f & match_not_bob) != 0;
        not_eob = (f & match_not_eob) != 0;
        not_dot_null = (f & match_not_dot_null) != 0;
        prev_avail = (f & match_prev_avail) != 0;
        any_mask = (f & match_not_dot_newline) ? 2u : 3u;
    }
    // Everything the stored states depend on; prev_avail only shapes the first state's header.
    std::uint32_t signature() const
    {
        const bool bits[] = {posix, continuous, not_null, not_initial_null, not_bol, not_eol, not_bow,
                             not_eow, single_line, not_bob, not_eob, not_dot_null, any_mask == 2, must_end};
        std::uint32_t s = 0;
        for (bool b : bits)
            s = s * 2 + (b ? 1u : 0u);
        return s;
    }
};

// What the position tests see at one position.
struct position_context {
    bool prev_none; // at the start of the text with nothing before it
    bool prev_word, prev_sep, prev_cr;
    bool at_base, at_search_base;
    bool next_end;
    bool next_word, next_sep, next_lf;
};

// The backtracker's position tests, read from the context instead of the text.
inline bool position_test_holds(unsigned kind, const position_context& c, const dfa_mode& m)
{
    switch (static_cast<syntax_element_type>(kind)) {
    case syntax_element_start_line:
        if (c.prev_none)
            return !m.not_bol;
        if (!c.at_base && m.single_line)
            return false;
        if (!c.prev_sep)
            return false;
        return !(!c.next_end && c.prev_cr && c.next_lf); // never inside CR-LF
    case syntax_element_end_line:
        if (c.next_end)
            return !m.not_eol;
        if (m.single_line || !c.next_sep)
            return false;
        return !(!c.prev_none && c.prev_cr && c.next_lf);
    case syntax_element_word_boundary: {
        bool b = c.next_end ? m.not_eow : c.next_word;
        if (c.prev_none)
            b = m.not_bow ? !b : b;
        else
            b = b != c.prev_word;
        return b;
    }
    case syntax_element_within_word:
        return !c.next_end && c.next_word && !c.prev_none && c.prev_word;
    case syntax_element_word_start:
        return !c.next_end && c.next_word && (c.prev_none ? !m.not_bow : !c.prev_word);
    case syntax_element_word_end:
        return !c.prev_none && c.prev_word && (c.next_end ? !m.not_eow : !c.next_word);
    case syntax_element_buffer_start:
        return c.at_base && !m.not_bob;
    case syntax_element_buffer_end:
        return c.next_end && !m.not_eob;
    case syntax_element_restart_continue:
        return c.at_search_base;
    // Not position tests: a test node never holds one.
    case syntax_element_startmark:
    case syntax_element_endmark:
    case syntax_element_literal:
    case syntax_element_wild:
    case syntax_element_match:
    case syntax_element_backref:
    case syntax_element_long_set:
    case syntax_element_set:
    case syntax_element_jump:
    case syntax_element_alt:
    case syntax_element_rep:
    case syntax_element_combining:
    case syntax_element_soft_buffer_end:
    case syntax_element_dot_rep:
    case syntax_element_char_rep:
    case syntax_element_short_set_rep:
    case syntax_element_long_set_rep:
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

// Header word of a state: the context its position gives the tests, and whether new attempts
// still begin at each position.
enum : std::int32_t {
    header_prev_none = 1,
    header_prev_word = 2,
    header_prev_sep = 4,
    header_prev_cr = 8,
    header_at_base = 16,
    header_at_search_base = 32,
    header_inject = 64,   // an attempt begins at every position until a match is found
    header_initial = 128, // the first position: an attempt begins here in any case
    header_dead = 256     // no attempt alive and none to come
};
constexpr std::int32_t group_separator = -1; // POSIX: attempts that began at different positions

inline std::int32_t header_after(std::uint8_t attributes)
{
    return ((attributes & byte_word) ? header_prev_word : 0) | ((attributes & byte_separator) ? header_prev_sep : 0)
           | ((attributes & byte_cr) ? header_prev_cr : 0);
}

class dfa_cache {
public:
    // Everything a search may need is reserved here, so that searches allocate nothing: half
    // the budget for the node lists, half for the transition rows, and an index with room for
    // as many states as the rows allow.
    explicit dfa_cache(const automaton& a, bool reverse = false)
        : m_automaton(a), m_reverse(reverse), m_row(a.class_count + 2), m_visit(a.nodes.size(), 0), m_emitted(a.nodes.size(), 0),
          m_on_path(a.nodes.size(), 0)
    {
        const std::size_t half = TAVIX_REGEX_DFA_CACHE_BYTES / 2 / sizeof(std::int32_t);
        const std::size_t max_states = half / m_row + 1;
        m_arena.reserve(half);
        m_trans.reserve(max_states * m_row);
        m_key_begin.reserve(max_states + 1);
        m_state_flags.reserve(max_states);
        std::size_t buckets = 16;
        while (buckets < 2 * max_states + 2)
            buckets *= 2;
        m_buckets.assign(buckets, -1);
        const std::size_t n = a.nodes.size();
        m_stack.reserve(3 * n + 2);
        m_key.reserve(2 * n + 2);
        m_next_key.reserve(2 * n + 2);
        m_set.reserve(n);
        m_seeds.reserve(n);
        reset();
    }

    // The start of the match that ends at end, found backwards from end (not before lower).
    template <class It>
    bool find_start(const dfa_mode& m, It base, It search_base, It lower, It end, It last, It& first);
    // The same answer without the reverse automaton's cache, each step computed afresh.
    template <class It>
    bool find_start_plain(const dfa_mode& m, It base, It search_base, It lower, It end, It last, It& first);
    // A reverse cache: the scan itself, false when the cache cannot hold its states.
    template <class It>
    bool scan_backward(const dfa_mode& m, It base, It search_base, It lower, It end, It last, It& first, bool& found);

    // The end of the leftmost match beginning at start or later; false when there is none.
    // skip(p) is the first position from p on where a match may begin (the start map's answer).
    // floor is set to a position the match cannot begin before: the last one where the scan had
    // nothing alive, no attempt begun earlier left, so the backward scan need not read below it.
    template <class It, class Skip>
    bool find_end(const dfa_mode& m, It base, It search_base, It start, It last, It& end, Skip skip, It& floor);
    template <class It>
    bool find_end(const dfa_mode& m, It base, It search_base, It start, It last, It& end)
    {
        It floor(start);
        return find_end(m, base, search_base, start, last, end, [](It p) { return p; }, floor);
    }

    // Lazily built states since the cache was made; for tests that watch the cache work.
    std::size_t state_count() const { return m_key_begin.empty() ? 0 : m_key_begin.size() - 1; }
    unsigned clear_count() const { return m_clears_total; }
    // The signature of the flags the held states were built under; ~0 before the first search.
    std::uint32_t signature() const { return m_signature; }

private:
    // A transition entry: the byte offset of the next state's row in m_trans, its low bits
    // free (rows are arrays of four-byte entries), holding whether a match ends before the
    // byte and whether the next state needs more than a load (dead or idle). So the scan
    // through plain states adds the entry to the table's address and loads again.
    static constexpr std::int32_t unknown = -1; // both low bits set: never taken for plain
    static constexpr std::int32_t entry_match = 1;
    static constexpr std::int32_t entry_special = 2;
    static_assert(TAVIX_REGEX_DFA_CACHE_BYTES / 2 <= 0x7fffffffu, "byte offsets of rows fit an entry");
    enum : std::uint8_t {
        state_dead = 1, // nothing alive and no attempt to come
        state_idle = 2  // nothing alive, an attempt begins at every position: the scan may skip
    };

    void reset()
    {
        m_arena.clear();
        m_key_begin.clear();
        m_key_begin.push_back(0);
        m_trans.clear();
        m_state_flags.clear();
        std::fill(m_buckets.begin(), m_buckets.end(), -1);
        std::fill(std::begin(m_idle_state), std::end(m_idle_state), -1);
        std::fill(std::begin(m_first_state), std::end(m_first_state), -1);
    }
    // The state of a key that is a header alone, through m_first_state; -1 when full.
    std::int32_t first_state(std::int32_t header)
    {
        std::int32_t& id = m_first_state[header & 511];
        if (id < 0) {
            m_key.assign(1, header);
            id = intern(m_key);
            if (id < 0) {
                reset();
                id = intern(m_key);
                m_first_state[header & 511] = id;
            }
        }
        return id;
    }
    static std::uint32_t hash_of(const std::int32_t* k, std::size_t n)
    {
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<std::uint32_t>(k[i])) * 16777619u;
        return h;
    }
    const std::int32_t* key(std::int32_t id) const { return m_arena.data() + m_key_begin[id]; }
    std::size_t key_length(std::int32_t id) const { return m_key_begin[id + 1] - m_key_begin[id]; }

    // The state whose key is k, made when new.
    std::int32_t intern(const std::vector<std::int32_t>& k)
    {
        const std::uint32_t h = hash_of(k.data(), k.size());
        const std::size_t mask = m_buckets.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::int32_t id = m_buckets[i];
            if (id < 0)
                break;
            if (key_length(id) == k.size() && std::equal(k.begin(), k.end(), key(id)))
                return id;
        }
        if (m_arena.size() + k.size() > m_arena.capacity() || m_trans.size() + m_row > m_trans.capacity()
            || m_key_begin.size() == m_key_begin.capacity() || (state_count() + 1) * 2 > m_buckets.size())
            return -1; // full: what was reserved is all a cache may use
        const std::int32_t id = static_cast<std::int32_t>(state_count());
        const std::int32_t h0 = k[0];
        const bool idle = k.size() == 1 && (h0 & header_inject)
                          && !(h0 & (header_initial | header_at_base | header_at_search_base | header_prev_none));
        m_state_flags.push_back(static_cast<std::uint8_t>((h0 == header_dead ? state_dead : 0) | (idle ? state_idle : 0)));
        m_arena.insert(m_arena.end(), k.begin(), k.end());
        m_key_begin.push_back(static_cast<std::uint32_t>(m_arena.size()));
        m_trans.insert(m_trans.end(), m_row - 1, unknown);
        m_trans.push_back(id); // the row's last entry names its state
        place(id, h);
        return id;
    }
    std::int32_t entry(std::int32_t next, bool matched) const
    {
        const bool special = (m_state_flags[static_cast<std::size_t>(next)] & (state_dead | state_idle)) != 0;
        return static_cast<std::int32_t>(static_cast<std::size_t>(next) * m_row * sizeof(std::int32_t))
               | (special ? entry_special : 0) | (matched ? entry_match : 0);
    }
    std::int32_t entry_target(std::int32_t e) const
    {
        return m_trans[(static_cast<std::uint32_t>(e) & ~3u) / sizeof(std::int32_t) + m_row - 1];
    }
    void place(std::int32_t id, std::uint32_t h)
    {
        const std::size_t mask = m_buckets.size() - 1;
        std::size_t i = h & mask;
        while (m_buckets[i] >= 0)
            i = (i + 1) & mask;
        m_buckets[i] = id;
    }
    // One step: from the state k at a position whose next byte is of class cls (class_count for
    // the end of the text), the state after that byte in out. Returns whether a match ends at
    // the position.
    bool step(const dfa_mode& m, const std::int32_t* k, std::size_t n, unsigned cls, std::vector<std::int32_t>& out,
              const position_context* fixed = nullptr);
    // Follows the zero-width links from node in priority order, appending the nodes after each
    // byte node that accepts the byte; returns true when the rules end the step here.
    bool explore(std::uint32_t node, bool fresh, const dfa_mode& m, const position_context& c, bool at_end,
                 unsigned char byte, std::vector<std::int32_t>& out, bool& matched);
    void emit(std::uint32_t node, std::vector<std::int32_t>& out)
    {
        if (m_emitted[node] != m_stamp) {
            m_emitted[node] = m_stamp;
            out.push_back(static_cast<std::int32_t>(node));
        }
    }

    template <class It>
    position_context context_at(const dfa_mode& m, It base, It search_base, It p, It last) const
    {
        position_context c{};
        c.at_base = p == base;
        c.at_search_base = p == search_base;
        c.prev_none = c.at_base && !m.prev_avail;
        if (!c.prev_none) {
            It t(p);
            --t;
            const std::uint8_t a = m_automaton.attributes[static_cast<unsigned char>(*t)];
            c.prev_word = (a & byte_word) != 0;
            c.prev_sep = (a & byte_separator) != 0;
            c.prev_cr = (a & byte_cr) != 0;
        }
        c.next_end = p == last;
        if (!c.next_end) {
            const std::uint8_t a = m_automaton.attributes[static_cast<unsigned char>(*p)];
            c.next_word = (a & byte_word) != 0;
            c.next_sep = (a & byte_separator) != 0;
            c.next_lf = (a & byte_lf) != 0;
        }
        return c;
    }

    const automaton& m_automaton;
    bool m_reverse;                          // a cache of the reverse automaton, read backwards
    std::unique_ptr<dfa_cache> m_backward;   // forward caches: the cache of the reverse automaton
    std::size_t m_row; // a transition per byte class and the end of the text, then the state's id
    std::uint32_t m_signature = ~0u;
    std::vector<std::int32_t> m_arena;       // keys of every state, one after another
    std::vector<std::uint32_t> m_key_begin;  // where each key begins, and one past the last
    std::vector<std::int32_t> m_trans;       // m_row entries per state (entry()), or unknown
    std::vector<std::int32_t> m_buckets;     // open-addressed index of the keys
    std::vector<std::uint8_t> m_state_flags; // state_dead, state_idle
    std::int32_t m_idle_state[8] = {-1, -1, -1, -1, -1, -1, -1, -1}; // by the byte before
    std::int32_t m_first_state[512];         // the first state of a scan, by its header
    std::vector<std::uint32_t> m_visit, m_emitted;
    std::vector<std::uint8_t> m_on_path;
    std::uint32_t m_stamp = 0;
    std::vector<std::uint32_t> m_stack;
    std::vector<std::int32_t> m_key, m_next_key;
    std::vector<std::uint32_t> m_set, m_seeds;
    unsigned m_clears_total = 0;
};

inline bool dfa_cache::explore(std::uint32_t node, bool fresh, const dfa_mode& m, const position_context& c,
                               bool at_end, unsigned char byte, std::vector<std::int32_t>& out, bool& matched)
{
    constexpr std::uint32_t leave = 0x80000000u; // pops an enter node off the current path
    const automaton& a = m_automaton;
    m_stack.clear();
    m_stack.push_back(node);
    while (!m_stack.empty()) {
        const std::uint32_t x = m_stack.back();
        m_stack.pop_back();
        if (x & leave) {
            m_on_path[x & ~leave] = 0;
            continue;
        }
        if (m_visit[x] == m_stamp)
            continue;
        m_visit[x] = m_stamp;
        const nfa_node& n = a.nodes[x];
        switch (n.kind) {
        case nfa_kind::byte_set:
        case nfa_kind::wild:
            if (!at_end && a.accepts(n, byte, m.any_mask, m.not_dot_null))
                emit(n.next, out);
            break;
        case nfa_kind::split:
            if (n.alt != n.next)
                m_stack.push_back(n.alt);
            m_stack.push_back(n.next);
            break;
        case nfa_kind::test:
            if (position_test_holds(n.arg, c, m))
                m_stack.push_back(n.next);
            break;
        case nfa_kind::enter:
            m_on_path[x] = 1;
            m_stack.push_back(x | leave);
            m_stack.push_back(n.next);
            break;
        case nfa_kind::check:
            m_stack.push_back(m_on_path[n.arg] ? n.alt : n.next);
            break;
        case nfa_kind::match:
            if (fresh && (m.not_null || (m.not_initial_null && c.at_search_base)))
                break; // an empty match the flags refuse: the attempt goes on another way
            if (m.must_end && !c.next_end)
                break;
            matched = true;
            if (!m.posix) {
                // Leftmost-first: every way of lower priority is dropped.
                for (std::uint32_t y : m_stack)
                    if (y & leave)
                        m_on_path[y & ~leave] = 0;
                m_stack.clear();
                return true;
            }
            break;
        }
    }
    return false;
}

inline bool dfa_cache::step(const dfa_mode& m, const std::int32_t* k, std::size_t n, unsigned cls,
                            std::vector<std::int32_t>& out, const position_context* fixed)
{
    const automaton& a = m_automaton;
    const std::int32_t header = k[0];
    const bool at_end = cls == a.class_count;
    const unsigned char byte = at_end ? 0 : a.class_byte[cls];
    const std::uint8_t attributes = at_end ? 0 : a.attributes[byte];
    position_context c{};
    c.at_base = (header & header_at_base) != 0;
    c.at_search_base = (header & header_at_search_base) != 0;
    if (fixed) {
        c = *fixed; // the last step backwards: the position's whole context is known
    } else if (!m_reverse) {
        // The header speaks of the byte before the position, the step's byte comes after it.
        c.prev_none = (header & header_prev_none) != 0;
        c.prev_word = (header & header_prev_word) != 0;
        c.prev_sep = (header & header_prev_sep) != 0;
        c.prev_cr = (header & header_prev_cr) != 0;
        c.next_end = at_end;
        c.next_word = (attributes & byte_word) != 0;
        c.next_sep = (attributes & byte_separator) != 0;
        c.next_lf = (attributes & byte_lf) != 0;
    } else {
        // Backwards the other way round; the header's prev bits stand for the byte after.
        c.next_end = (header & header_prev_none) != 0;
        c.next_word = (header & header_prev_word) != 0;
        c.next_sep = (header & header_prev_sep) != 0;
        c.next_lf = (header & header_prev_cr) != 0;
        c.prev_word = (attributes & byte_word) != 0;
        c.prev_sep = (attributes & byte_separator) != 0;
        c.prev_cr = (attributes & byte_cr) != 0;
    }

    if (++m_stamp == 0) {
        std::fill(m_visit.begin(), m_visit.end(), 0);
        std::fill(m_emitted.begin(), m_emitted.end(), 0);
        m_stamp = 1;
    }
    out.clear();
    out.push_back(0);
    bool matched = false;
    bool open_group = false; // POSIX: the current attempt has put a node in out
    for (std::size_t i = 1; i < n; ++i) {
        if (k[i] == group_separator) {
            if (matched)
                break; // attempts that began later lose to the one that matched
            if (open_group)
                out.push_back(group_separator);
            open_group = false;
            continue;
        }
        const std::size_t before = out.size();
        if (explore(static_cast<std::uint32_t>(k[i]), false, m, c, at_end, byte, out, matched))
            break;
        open_group = open_group || out.size() != before;
    }
    const bool inject = (header & header_inject) != 0;
    if (!matched && ((header & header_initial) || inject)) {
        if (m.posix && open_group)
            out.push_back(group_separator);
        const std::size_t before = out.size();
        explore(a.start, true, m, c, at_end, byte, out, matched);
        if (m.posix && out.size() == before && out.back() == group_separator)
            out.pop_back();
    }
    if (out.size() > 1 && out.back() == group_separator)
        out.pop_back();
    const bool inject_after = inject && !matched;
    if (out.size() == 1 && !inject_after)
        out[0] = header_dead;
    else if (m_reverse)
        out[0] = ((attributes & byte_word) ? header_prev_word : 0) | ((attributes & byte_separator) ? header_prev_sep : 0)
                 | ((attributes & byte_lf) ? header_prev_cr : 0);
    else
        out[0] = header_after(attributes) | (inject_after ? header_inject : 0);
    return matched;
}

template <class It, class Skip>
bool dfa_cache::find_end(const dfa_mode& m, It base, It search_base, It start, It last, It& end, Skip skip, It& floor)
{
    const automaton& a = m_automaton;
    const std::uint32_t signature = m.signature();
    if (signature != m_signature) {
        reset();
        m_signature = signature;
    }
    const position_context c0 = context_at(m, base, search_base, start, last);
    std::int32_t header = header_initial | (m.continuous ? 0 : header_inject);
    if (c0.prev_none)
        header |= header_prev_none;
    if (c0.prev_word)
        header |= header_prev_word;
    if (c0.prev_sep)
        header |= header_prev_sep;
    if (c0.prev_cr)
        header |= header_prev_cr;
    if (c0.at_base)
        header |= header_at_base;
    if (c0.at_search_base)
        header |= header_at_search_base;
    bool found = false;
    unsigned clears = 0;
    std::size_t built_since_clear = 0;
    std::size_t advanced_since_clear = 0;
    // Stored: the scan is in state id of the cache. Otherwise it is in m_key, uncached.
    std::int32_t id = first_state(header);
    bool stored = id >= 0;
    if (!stored)
        m_key.assign(1, header);
    It p(start);
    floor = start;
    // Nothing alive at q, the scan's new position: the state the byte before q gives.
    auto idle_at = [&](It q) {
        It t(q);
        --t;
        const std::int32_t after = header_after(a.attributes[static_cast<unsigned char>(*t)]);
        std::int32_t& idle = m_idle_state[after >> 1];
        if (idle < 0) {
            m_key.assign(1, after | header_inject);
            idle = intern(m_key);
            if (idle < 0) {
                reset();
                idle = intern(m_key);
                m_idle_state[after >> 1] = idle;
            }
        }
        return idle;
    };
    for (;;) {
        if (stored) {
            // The steady state: transitions already made, one table load per byte. Nothing
            // below reallocates (the cache reserved its room), so the pointers stay valid.
            const std::int32_t* trans = m_trans.data();
            const std::uint8_t* flags = m_state_flags.data();
            while (p != last) {
                if (flags[id] & state_idle) {
                    // On to where a match may begin. An idle state follows no match (a match
                    // ends the attempts to come), so every match from here begins here or later.
                    assert(!found);
                    const It q = skip(p);
                    floor = q;
                    if (q != p) {
                        p = q;
                        const std::int32_t idle = idle_at(q);
                        if (idle < 0) {
                            stored = false;
                            break;
                        }
                        id = idle;
                        trans = m_trans.data();
                        flags = m_state_flags.data();
                        if (p == last)
                            break;
                    }
                }
                // Through plain states one load per byte, the entry the offset of the next row.
                // Read unsigned, the entry needs no sign extension before it is added: one
                // instruction less on the chain of dependent loads that sets the pace.
                const char* const table = reinterpret_cast<const char*>(trans);
                const char* row = table + static_cast<std::size_t>(id) * m_row * sizeof(std::int32_t);
                std::uint32_t u;
                for (;;) {
                    u = *reinterpret_cast<const std::uint32_t*>(
                        row + a.byte_class[static_cast<unsigned char>(*p)] * sizeof(std::int32_t));
                    if (u & (entry_match | entry_special))
                        break;
                    row = table + u;
                    ++advanced_since_clear;
                    if (++p == last)
                        break;
                }
                const std::int32_t t = static_cast<std::int32_t>(u);
                if (!(t & (entry_match | entry_special)) || t == unknown) {
                    id = reinterpret_cast<const std::int32_t*>(row)[m_row - 1];
                    break;
                }
                if (t & entry_match) {
                    found = true;
                    end = p;
                }
                id = entry_target(t);
                if (flags[id] & state_dead)
                    return found;
                ++p;
                ++advanced_since_clear;
            }
        }
        const bool at_end = p == last;
        const unsigned cls = at_end ? a.class_count : a.byte_class[static_cast<unsigned char>(*p)];
        bool matched;
        if (stored) {
            std::int32_t& slot = m_trans[static_cast<std::size_t>(id) * m_row + cls];
            if (slot != unknown) {
                matched = (slot & entry_match) != 0;
                id = entry_target(slot);
            } else {
                matched = step(m, key(id), key_length(id), cls, m_next_key);
                const std::size_t slot_index = static_cast<std::size_t>(id) * m_row + cls;
                std::int32_t next = intern(m_next_key);
                if (next >= 0) {
                    m_trans[slot_index] = entry(next, matched);
                    ++built_since_clear;
                    id = next;
                } else {
                    // Full: clear, and go on from the state the scan is in, or without
                    // storing when clearing keeps coming back before the scan gets far.
                    ++clears;
                    ++m_clears_total;
                    if (clears < TAVIX_REGEX_DFA_MAX_CLEARS || advanced_since_clear >= built_since_clear) {
                        reset();
                        next = intern(m_next_key);
                    }
                    built_since_clear = 0;
                    advanced_since_clear = 0;
                    if (next >= 0) {
                        id = next;
                    } else {
                        stored = false;
                        m_key.swap(m_next_key);
                    }
                }
            }
        } else {
            matched = step(m, m_key.data(), m_key.size(), cls, m_next_key);
            m_key.swap(m_next_key);
        }
        if (matched) {
            found = true;
            end = p;
        }
        if (at_end || (stored ? (m_state_flags[id] & state_dead) != 0 : m_key[0] == header_dead))
            break;
        ++p;
        ++advanced_since_clear;
        if (!found && (stored ? key_length(id) : m_key.size()) == 1)
            floor = p; // nothing alive: as for an idle state above
    }
    return found;
}

template <class It>
bool dfa_cache::find_start(const dfa_mode& m, It base, It search_base, It lower, It end, It last, It& first)
{
    if (m_automaton.reverse) {
        if (!m_backward)
            m_backward.reset(new dfa_cache(*m_automaton.reverse, true));
        bool found = false;
        if (m_backward->scan_backward(m, base, search_base, lower, end, last, first, found))
            return found;
    }
    return find_start_plain(m, base, search_base, lower, end, last, first);
}

template <class It>
bool dfa_cache::scan_backward(const dfa_mode& forward_mode, It base, It search_base, It lower, It end, It last,
                              It& first, bool& found)
{
    const automaton& a = m_automaton;
    // Every start that reaches the end counts, the leftmost wins: longest, backwards.
    dfa_mode m = forward_mode;
    m.posix = true;
    m.continuous = true;
    m.not_null = m.not_initial_null = m.must_end = false;
    const std::uint32_t signature = m.signature();
    if (signature != m_signature) {
        reset();
        m_signature = signature;
    }
    const position_context c0 = context_at(forward_mode, base, search_base, end, last);
    std::int32_t header = header_initial;
    if (c0.next_end)
        header |= header_prev_none;
    if (c0.next_word)
        header |= header_prev_word;
    if (c0.next_sep)
        header |= header_prev_sep;
    if (c0.next_lf)
        header |= header_prev_cr;
    if (c0.at_base)
        header |= header_at_base;
    if (c0.at_search_base)
        header |= header_at_search_base;
    const std::int32_t id0 = first_state(header);
    if (id0 < 0)
        return false;
    // As in find_end: through plain states one load per byte. Nothing below reallocates the
    // table (the cache reserved its room), so its address holds.
    const char* const table = reinterpret_cast<const char*>(m_trans.data());
    const char* row = table + static_cast<std::size_t>(id0) * m_row * sizeof(std::int32_t);
    auto state_of = [this](const char* r) { return reinterpret_cast<const std::int32_t*>(r)[m_row - 1]; };
    found = false;
    It p(end);
    for (;;) {
        if (p == lower) {
            // The context of the lowest position depends on the text before it and the flags.
            const std::int32_t id = state_of(row);
            const position_context c = context_at(forward_mode, base, search_base, p, last);
            if (step(m, key(id), key_length(id), a.class_count, m_next_key, &c)) {
                found = true;
                first = p;
            }
            return true;
        }
        It before(p);
        --before;
        const unsigned cls = a.byte_class[static_cast<unsigned char>(*before)];
        std::int32_t t = reinterpret_cast<const std::int32_t*>(row)[cls];
        if (!(t & (entry_match | entry_special))) {
            row = table + t;
            p = before;
            continue;
        }
        if (t == unknown) {
            const std::int32_t id = state_of(row);
            const bool matched = step(m, key(id), key_length(id), cls, m_next_key);
            const std::int32_t next = intern(m_next_key);
            if (next < 0)
                return false; // full: the plain scan takes over from the end
            t = entry(next, matched);
            m_trans[static_cast<std::size_t>(id) * m_row + cls] = t;
        }
        if (t & entry_match) {
            found = true;
            first = p;
        }
        if (m_state_flags[static_cast<std::size_t>(entry_target(t))] & state_dead)
            return true;
        row = table + (t & ~3);
        p = before;
    }
}

template <class It>
bool dfa_cache::find_start_plain(const dfa_mode& m, It base, It search_base, It lower, It end, It last, It& first)
{
    const automaton& a = m_automaton;
    // The set of nodes from which the rest of the match leads to its end, from end backwards.
    if (++m_stamp == 0) {
        std::fill(m_visit.begin(), m_visit.end(), 0);
        std::fill(m_emitted.begin(), m_emitted.end(), 0);
        m_stamp = 1;
    }
    m_seeds.assign(1, match_node);
    bool have_best = false;
    It p(end);
    for (;;) {
        const position_context c = context_at(m, base, search_base, p, last);
        m_set.clear();
        for (std::uint32_t s : m_seeds) {
            if (m_visit[s] != m_stamp) {
                m_visit[s] = m_stamp;
                m_set.push_back(s);
            }
        }
        for (std::size_t i = 0; i < m_set.size(); ++i) {
            const std::uint32_t y = m_set[i];
            for (std::uint32_t j = a.eps_pred_begin[y]; j < a.eps_pred_begin[y + 1]; ++j) {
                const std::uint32_t u = a.eps_pred[j];
                if (m_visit[u] == m_stamp)
                    continue;
                const nfa_node& n = a.nodes[u];
                if (n.kind == nfa_kind::test && !position_test_holds(n.arg, c, m))
                    continue;
                m_visit[u] = m_stamp;
                m_set.push_back(u);
            }
        }
        if (m_visit[a.start] == m_stamp) {
            first = p;
            have_best = true;
        }
        if (p == lower)
            break;
        It prev(p);
        --prev;
        const unsigned char byte = static_cast<unsigned char>(*prev);
        if (++m_stamp == 0) {
            std::fill(m_visit.begin(), m_visit.end(), 0);
            std::fill(m_emitted.begin(), m_emitted.end(), 0);
            m_stamp = 1;
        }
        m_seeds.clear();
        for (std::uint32_t y : m_set) {
            for (std::uint32_t j = a.byte_pred_begin[y]; j < a.byte_pred_begin[y + 1]; ++j) {
                const std::uint32_t u = a.byte_pred[j];
                if (m_emitted[u] != m_stamp && a.accepts(a.nodes[u], byte, m.any_mask, m.not_dot_null)) {
                    m_emitted[u] = m_stamp;
                    m_seeds.push_back(u);
                }
            }
        }
        if (m_seeds.empty())
            break;
        p = prev;
    }
    return have_best;
}

// A cache from the automaton's pool for the length of one search, given back at its end.
class dfa_cache_lease {
public:
    // A search under flags of the given signature (dfa_mode::signature()) takes a free cache
    // last used under the same flags, whose states still hold. Where none is free, it makes one
    // while fewer than max_free_kept are free, and otherwise takes one to clear: so a caller
    // that alternates flags keeps a cache for each instead of clearing one at every search,
    // and the caches made stay within the concurrent searches plus max_free_kept.
    static constexpr std::size_t max_free_kept = 4;

    dfa_cache_lease(const automaton& a, std::uint32_t signature) : m_automaton(a)
    {
        {
            std::lock_guard<std::mutex> lock(a.pool_mutex);
            for (std::size_t i = a.pool.size(); i-- > 0;) {
                dfa_cache* c = static_cast<dfa_cache*>(a.pool[i]);
                if (c->signature() == signature) {
                    a.pool.erase(a.pool.begin() + static_cast<std::ptrdiff_t>(i));
                    m_cache = c;
                    return;
                }
            }
            if (a.pool.size() >= max_free_kept) {
                m_cache = static_cast<dfa_cache*>(a.pool.back());
                a.pool.pop_back();
                return;
            }
            if (!a.pool_deleter) {
                a.pool_deleter = [](void* p) { delete static_cast<dfa_cache*>(p); };
                a.pool.reserve(16);
            }
        }
        m_cache = new dfa_cache(a);
        m_made = true;
    }
    ~dfa_cache_lease()
    {
        // Nothing a cache does after its construction allocates, so an exception never leaves
        // one half updated; a cache made by a search that failed is not kept, so that the
        // search leaves the heap as it found it.
        if (m_made && std::uncaught_exceptions() > m_exceptions) {
            delete m_cache;
            return;
        }
        std::lock_guard<std::mutex> lock(m_automaton.pool_mutex);
        try {
            m_automaton.pool.push_back(m_cache);
        } catch (...) {
            delete m_cache; // no room to keep it: the next search builds another
        }
    }
    dfa_cache_lease(const dfa_cache_lease&) = delete;
    dfa_cache_lease& operator=(const dfa_cache_lease&) = delete;

    dfa_cache& cache() { return *m_cache; }

private:
    const automaton& m_automaton;
    dfa_cache* m_cache = nullptr;
    int m_exceptions = std::uncaught_exceptions();
    bool m_made = false;
};

// Random-access narrow text: what the automaton can read.
template <class It>
constexpr bool automaton_reads()
{
    typedef typename std::iterator_traits<It>::iterator_category category;
    typedef typename std::iterator_traits<It>::value_type value;
    return std::is_base_of<std::random_access_iterator_tag, category>::value && sizeof(value) == 1
           && std::is_integral<value>::value;
}

} // namespace re_detail
} // namespace tavix

#endif
