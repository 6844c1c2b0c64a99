// SPDX-License-Identifier: MIT
// basic_regex_creator: the writing side of the compiler. It appends and inserts state records in
// the raw storage of a regex_data, merges literal runs, turns parsed bracket expressions into
// 256-entry tables or long sets, and finally links the program and runs every analysis (start
// maps, repeat ids and kinds, look-behind widths, restart type, leading repeat). It alone writes
// the storage and links states; the parser derived from it reads the pattern, calls its
// operations and keeps only the offsets they hand out.
#ifndef TAVIX_REGEX_V4_BASIC_REGEX_CREATOR_HPP
#define TAVIX_REGEX_V4_BASIC_REGEX_CREATOR_HPP

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/automaton.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_traits.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // line_separators, separator_count
#include <tavix/regex/v4/set_membership.hpp>
#include <tavix/regex/v4/states.hpp>
#include <tavix/regex/v4/literal_prefix_walk.hpp>
#include <tavix/regex/v4/u8_literal_set.hpp> // make_u8_literal_set

// The parser recurses once per group through parse_all, parse_extended, parse_open_paren and
// parse_perl_extension. Routines that only those call but that do not recurse themselves (the
// parser's leaves and the creator operations it builds with) are kept out of line, so that their
// locals (sets, strings, the number stream of the traits' toi) take stack only while they run,
// not once per nesting level.
#if defined(__GNUC__)
#define TAVIX_REGEX_PARSER_LEAF __attribute__((noinline))
#else
#define TAVIX_REGEX_PARSER_LEAF
#endif

namespace tavix {
namespace re_detail {

// Traits whose translate(c, false) is c for every character, so that a case-sensitive literal
// character is taken by itself alone, however wide the character type: the library's own.
template <class traits>
struct plain_translate_is_identity : has_code_point_order<traits> {};
template <class charT>
struct plain_translate_is_identity<regex_traits<charT, cpp_regex_traits<charT>>> : std::true_type {};

// One element of a bracket expression: a character (second == 0) or a two-character collating
// element.
template <class charT>
struct digraph : public std::pair<charT, charT> {
    digraph() : std::pair<charT, charT>(charT(0), charT(0)) {}
    digraph(charT c1) : std::pair<charT, charT>(c1, charT(0)) {}
    digraph(charT c1, charT c2) : std::pair<charT, charT>(c1, c2) {}
    digraph(const digraph&) = default;
    digraph& operator=(const digraph&) = default;
};

// The accumulator a bracket expression is parsed into; append_set turns it into a state.
template <class charT, class traits>
class basic_char_set {
public:
    typedef digraph<charT> digraph_type;
    typedef typename traits::char_class_type m_type;
    typedef typename std::vector<digraph_type>::const_iterator list_iterator;

    basic_char_set() : m_negate(false), m_has_digraphs(false), m_classes(0), m_empty(true) {}

    void add_single(const digraph_type& s)
    {
        m_singles.push_back(s);
        if (s.second)
            m_has_digraphs = true;
        m_empty = false;
    }
    // Ends that are collating elements are also kept as singles, so that the element itself
    // matches even when the range comparison does not cover it.
    void add_range(const digraph_type& first, const digraph_type& end)
    {
        m_ranges.push_back(first);
        m_ranges.push_back(end);
        if (first.second) {
            m_has_digraphs = true;
            add_single(first);
        }
        if (end.second) {
            m_has_digraphs = true;
            add_single(end);
        }
        m_empty = false;
    }
    void add_class(m_type m)
    {
        m_classes |= m;
        m_empty = false;
    }
    void add_equivalent(const digraph_type& s)
    {
        m_equivalents.push_back(s);
        if (s.second) {
            m_has_digraphs = true;
            add_single(s);
        }
        m_empty = false;
    }
    void negate() { m_negate = true; }

    bool has_digraphs() const { return m_has_digraphs; }
    bool is_negated() const { return m_negate; }
    bool empty() const { return m_empty; } // negation alone leaves the set empty
    m_type classes() const { return m_classes; }
    list_iterator singles_begin() const { return m_singles.begin(); }
    list_iterator singles_end() const { return m_singles.end(); }
    list_iterator ranges_begin() const { return m_ranges.begin(); }
    list_iterator ranges_end() const { return m_ranges.end(); }
    list_iterator equivalents_begin() const { return m_equivalents.begin(); }
    list_iterator equivalents_end() const { return m_equivalents.end(); }
    std::size_t singles_count() const { return m_singles.size(); }
    std::size_t ranges_count() const { return m_ranges.size() / 2; }
    std::size_t equivalents_count() const { return m_equivalents.size(); }

private:
    std::vector<digraph_type> m_singles;     // in the order met
    std::vector<digraph_type> m_ranges;      // consecutive (lower end, upper end) pairs
    bool m_negate;
    bool m_has_digraphs;                     // some element has a second character
    m_type m_classes;                        // union of the class masks added
    bool m_empty;
    std::vector<digraph_type> m_equivalents; // equivalence classes
};

template <class charT, class traits>
class basic_regex_creator {
public:
    typedef regex_constants::syntax_option_type flag_type;
    typedef regex_traits_wrapper<traits> traits_type;
    typedef typename traits::char_class_type m_type;
    typedef std::basic_string<charT> string_type;
    typedef basic_char_set<charT, traits> char_set_type;

    explicit basic_regex_creator(regex_data<charT, traits>* data);

    flag_type flags() const { return m_pdata->m_flags; }
    void flags(flag_type f)
    {
        m_pdata->m_flags = f;
        m_icase = (f & regex_constants::icase) != 0;
    }

    re_syntax_base* append_state(syntax_element_type t, std::size_t s = sizeof(re_syntax_base));
    re_syntax_base* insert_state(std::ptrdiff_t pos, syntax_element_type t, std::size_t s = sizeof(re_syntax_base));
    re_literal* append_literal(charT c);
    // The emitted set record, or null when the set cannot be built (reversed range, empty
    // collation key); the record is then left as the last state of an abandoned program.
    re_syntax_base* append_set(const char_set_type& char_set);
    void finalize(const charT* p1, const charT* p2);

protected:
    void init(flag_type f) { flags(f); }

    // The operations the parser builds the program with. It keeps offsets, never pointers: an
    // offset names the start of a state and stays valid until a state is inserted at or before
    // it, which only the insertions below do (each says what it moves).

    // Aligns the storage and returns its size: the offset the next appended state will have,
    // where a group's body or an alternative starts.
    std::ptrdiff_t align_end();
    std::ptrdiff_t last_state_offset() const
    {
        assert(m_last_state != nullptr);
        return getoffset(m_last_state);
    }
    // Appends a state of a brace kind (startmark, endmark, backref, assert_backref, backstep)
    // with its index; returns its offset.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t append_brace(syntax_element_type t, int index);
    void set_brace_index(std::ptrdiff_t brace, int index);
    // Appends the endmark of group index; a capturing group (1 to 31) may be referred back to
    // from now on. Returns the endmark's offset.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t close_group(int index);
    bool group_has_closed(int index) const
    {
        return index > 0 && index < 32 && (m_backrefs & (1u << (index - 1))) != 0;
    }
    TAVIX_REGEX_PARSER_LEAF void append_toggle_case(bool icase);
    // Appends a jump whose target link_jump_to_end sets later; returns its offset.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t append_jump();
    // Aligns the storage and points the jump at offset to its end.
    TAVIX_REGEX_PARSER_LEAF void link_jump_to_end(std::ptrdiff_t jump);
    // Ends the alternative that starts at alt_start: appends its closing jump, then inserts an
    // alt at alt_start that leads past the jump, to the next alternative. Everything from
    // alt_start on moves by the alt's size. Returns the jump's offset after the move; its
    // target is set when the alternation closes.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t insert_alternative(std::ptrdiff_t alt_start);
    // Inserts an alt at offset that leads to the end of the storage: an empty last branch.
    // Everything from offset on moves by the alt's size.
    TAVIX_REGEX_PARSER_LEAF void insert_empty_alternative(std::ptrdiff_t offset);
    // The number of branches of the alternation that starts at offset (1 when no alt is there).
    TAVIX_REGEX_PARSER_LEAF std::size_t count_alternatives(std::ptrdiff_t offset) const;
    // Shortens the last state, a literal of two or more characters, by its last character and
    // appends that character as a literal of its own; returns the new literal's offset.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t split_last_character();
    // Makes the states from offset to the end the body of a repeat: inserts the rep there,
    // appends the jump back to it and links the rep past that jump. Everything from offset on
    // moves by the rep's size.
    TAVIX_REGEX_PARSER_LEAF void insert_repeat(std::ptrdiff_t offset, std::size_t min, std::size_t max, bool greedy);
    // Makes the states from offset to the end the body of an independent sub-expression, as
    // (?>...) compiles one: inserts its startmark and the jump over its body at offset, then
    // appends its endmark. Everything from offset on moves by the two states' size. Returns the
    // endmark's offset.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t wrap_independent(std::ptrdiff_t offset);
    // Appends a call of a group whose index is a number of the parser's until
    // resolve_call_indices replaces it by the group's.
    TAVIX_REGEX_PARSER_LEAF void append_call(int index);
    // Replaces the index of every call and recursion condition i by resolve(i), in storage
    // order; resolve may throw.
    template <class F>
    void resolve_call_indices(F resolve)
    {
        if (m_last_state == nullptr)
            return;
        for (std::ptrdiff_t off = 0;; ) {
            re_syntax_base* s = getaddress(off);
            if (s->type == syntax_element_recurse)
                static_cast<re_recurse*>(s)->index = resolve(static_cast<re_recurse*>(s)->index);
            else if (s->type == syntax_element_assert_recursion)
                static_cast<re_brace*>(s)->index = resolve(static_cast<re_brace*>(s)->index);
            if (s->next.i == 0)
                break;
            off += s->next.i;
        }
    }
    // Appends a line break, (?>\r\n|[separators]) over this character type's line separators:
    // CR LF is one unit that never gives back its LF. Returns the offset of its startmark.
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t append_line_break();
    // Adds the horizontal white space of this character type to a set.
    static void add_horizontal_spaces(char_set_type& char_set)
    {
        for (unsigned i = 0; i < horizontal_space_count<charT>(); ++i)
            char_set.add_single(digraph<charT>(static_cast<charT>(horizontal_spaces[i])));
    }
    // Drops every state appended so far: a failed compile keeps no part of a program.
    void discard_program()
    {
        m_pdata->m_data.clear();
        m_pdata->m_group_names.reset();
        m_last_state = nullptr;
    }

    std::ptrdiff_t getoffset(const void* addr) const
    {
        return static_cast<const unsigned char*>(addr) - static_cast<const unsigned char*>(m_pdata->m_data.data());
    }
    std::ptrdiff_t getoffset(const void* addr, const void* base) const
    {
        return static_cast<const unsigned char*>(addr) - static_cast<const unsigned char*>(base);
    }
    re_syntax_base* getaddress(std::ptrdiff_t off) const
    {
        return reinterpret_cast<re_syntax_base*>(static_cast<unsigned char*>(m_pdata->m_data.data()) + off);
    }
    re_syntax_base* getaddress(std::ptrdiff_t off, void* base) const
    {
        return reinterpret_cast<re_syntax_base*>(static_cast<unsigned char*>(base) + off);
    }

    regex_data<charT, traits>* m_pdata; // the program being built; owned by the caller
    const traits_type& m_traits;        // *m_pdata->m_ptraits
    re_syntax_base* m_last_state;       // appended or moved last; null before the first
    bool m_icase;                       // case setting for folding characters now
    unsigned m_repeater_id;             // next repeat id handed out by fixup_pointers
    bool m_has_backrefs;                // a backref state has been appended
    unsigned m_backrefs;                // bit n-1: group n (1 to 31) has closed
    bool m_has_calls;                   // a recurse state has been appended
    std::vector<bool> m_called;         // by group number: some call runs the group
    std::uint64_t m_bad_repeats;        // repeat ids 0-63 entered in the current start-map walk
    m_type m_word_mask;
    m_type m_mask_space;
    m_type m_lower_mask;
    m_type m_upper_mask;
    m_type m_alpha_mask;

private:
    basic_regex_creator& operator=(const basic_regex_creator&) = delete;
    basic_regex_creator(const basic_regex_creator&) = delete;

    re_syntax_base* append_set(const char_set_type& char_set, std::true_type);  // narrow
    re_syntax_base* append_set(const char_set_type& char_set, std::false_type); // any width
    m_type effective_classes(const char_set_type& char_set) const;

    void fixup_pointers(re_syntax_base* state);
    void link_call_targets();
    void create_startmaps(re_syntax_base* state);
    void create_startmap(re_syntax_base* state, unsigned char* l_map, unsigned int* pnull, unsigned char mask);
    // The walk itself; filter holds the word conditions the path has passed (filter_word,
    // filter_non_word), which every character it adds must meet.
    void create_startmap(re_syntax_base* state, unsigned char* l_map, unsigned int* pnull, unsigned char mask,
                         unsigned char filter);
    bool admits(unsigned i, unsigned char filter);
    static constexpr unsigned char filter_word = 1;     // after a word start
    static constexpr unsigned char filter_non_word = 2; // after a word end
    void set_all_masks(unsigned char* bits, unsigned char mask);
    bool is_bad_repeat(re_syntax_base* pt);
    void set_bad_repeat(re_syntax_base* pt);
    syntax_element_type get_repeat_type(re_syntax_base* state);
    int calculate_backstep(re_syntax_base* state);
    unsigned get_restart_type(re_syntax_base* state);
    void probe_leading_repeat(re_syntax_base* state);
    // The single-repeat marks (mark_single_repeats): which bytes a repeat's body takes, the
    // bytes that end a set's run, and whether a continuation can begin at a byte of the body
    // (after another one when after_body), by a walk over its zero-width states and then its
    // start map.
    void mark_single_repeats();
    bool counter_free(const re_repeat* rep) const;
    bool repeat_body_bytes(const re_repeat* rep, bool icase, bool* body);
    void find_stop_bytes(re_repeat* rep);
    bool continuation_excludes(const re_syntax_base* state, const bool* body, bool after_body, bool icase,
                               unsigned depth);
    bool word_byte(unsigned i);
    void compute_line_crossing();
    // Literal-set extraction (build_literal_set): one walk over the paths from the first state.
    static constexpr unsigned max_variants = 4; // bytes one position may be
    struct prefix_walk : literal_prefix_walk<std::string> {
        // Per case setting, filled on first use: the bytes that translate to each value.
        std::vector<std::string> by_translation[2];
    };
    void build_literal_set();
    static void list_start_bytes(const unsigned char* map, unsigned char* bytes, unsigned& count);
    void make_scan_map();
    void find_word_start_only();
    void build_inner_literal();
    static bool expand_prefixes(const std::vector<std::vector<std::string>>& paths, std::size_t max_strings,
                                std::vector<std::string>& out);
    bool accepted_bytes(const re_syntax_base* state, unsigned offset, bool icase, prefix_walk& walk,
                        std::string& bytes);
    // The values a line separator of the text can take once translated, under either case
    // setting (a case switch applies in the order states run, not the order they are stored
    // in): a stored, already translated character admits a separator when it is one of them.
    struct translated_separators {
        charT forms[2 * wide_separator_count];
        unsigned count;
        bool has(charT stored) const
        {
            for (unsigned i = 0; i < count; ++i) {
                if (forms[i] == stored)
                    return true;
            }
            return false;
        }
    };
    translated_separators separator_forms() const;
    bool consumes_separator(const re_syntax_base* state, const translated_separators& separators) const;
    bool long_set_admits_separator(const re_set_long<m_type>* set, const translated_separators& separators) const;
    void start_walk_budget()
    {
        m_bad_repeats = 0;
        m_walk_steps = 0;
    }

    // The start-map walk recurses into the first branch of an alternation or repeat whose own
    // map is not finished yet, and two such branches can meet again further on, so a hostile
    // program (zero-width alternatives inside a repeat) can make the walk deep or exponential.
    // Past either bound below the walk stops and answers "any character, and the empty text":
    // a start map may only ever over-approximate, so this costs search speed, never a match.
    static constexpr unsigned walk_depth_limit = TAVIX_REGEX_MAX_NESTING_DEPTH;
    static constexpr std::size_t walk_step_limit = 1u << 14; // states visited by one walk
    unsigned m_walk_depth;     // nesting of create_startmap calls now
    std::size_t m_walk_steps;  // states visited by the current walk
    std::size_t m_total_steps; // states visited by all walks of this compile
    std::size_t m_total_limit; // bound on m_total_steps, proportional to the program size
    bool m_word_table_ready;   // m_word_table filled (on first use)
    bool m_word_table[256];    // code i is in the word class
    int m_plain_identity;      // translate(c, false) == c for every byte: 1, 0, or -1 not yet known
    bool plain_is_identity();
    // A pass over the maps of all alternations and repeats can read a map that a later step of
    // the same pass still grows (a walk that loops back through a repeat), so passes run until
    // nothing changes; past this many, every such map is opened to "anything".
    static constexpr int startmap_passes = 8;
};

template <class charT, class traits>
basic_regex_creator<charT, traits>::basic_regex_creator(regex_data<charT, traits>* data)
    : m_pdata(data), m_traits(*(data->m_ptraits)), m_last_state(nullptr), m_icase(false), m_repeater_id(0),
      m_has_backrefs(false), m_backrefs(0), m_has_calls(false), m_bad_repeats(0), m_walk_depth(0), m_walk_steps(0), m_total_steps(0),
      m_total_limit(0), m_word_table_ready(false), m_word_table(), m_plain_identity(-1)
{
    m_pdata->m_data.clear();
    m_pdata->m_group_names.reset();
    m_pdata->m_status = regex_constants::error_ok;
    static const charT w = 'w';
    static const charT s = 's';
    static const charT l[5] = {'l', 'o', 'w', 'e', 'r'};
    static const charT u[5] = {'u', 'p', 'p', 'e', 'r'};
    static const charT a[5] = {'a', 'l', 'p', 'h', 'a'};
    m_word_mask = m_traits.lookup_classname(&w, &w + 1);
    m_mask_space = m_traits.lookup_classname(&s, &s + 1);
    m_lower_mask = m_traits.lookup_classname(l, l + 5);
    m_upper_mask = m_traits.lookup_classname(u, u + 5);
    m_alpha_mask = m_traits.lookup_classname(a, a + 5);
    assert(m_word_mask != 0);
    assert(m_mask_space != 0);
    assert(m_lower_mask != 0);
    assert(m_upper_mask != 0);
    assert(m_alpha_mask != 0);
}

template <class charT, class traits>
re_syntax_base* basic_regex_creator<charT, traits>::append_state(syntax_element_type t, std::size_t s)
{
    if (t == syntax_element_backref)
        m_has_backrefs = true;
    m_pdata->m_data.align();
    if (m_last_state)
        m_last_state->next.i = std::ptrdiff_t(m_pdata->m_data.size()) - getoffset(m_last_state);
    void* p = m_pdata->m_data.extend(s);
    // Zeroed so that every field the parser does not set reads as 0, and dumps are deterministic.
    std::memset(p, 0, s);
    m_last_state = static_cast<re_syntax_base*>(p);
    m_last_state->next.i = 0;
    m_last_state->type = t;
    return m_last_state;
}

template <class charT, class traits>
re_syntax_base* basic_regex_creator<charT, traits>::insert_state(std::ptrdiff_t pos, syntax_element_type t,
                                                                 std::size_t s)
{
    assert(m_last_state != nullptr);
    assert(s % padding_size == 0);
    m_pdata->m_data.align();
    m_last_state->next.i = std::ptrdiff_t(m_pdata->m_data.size()) - getoffset(m_last_state);
    const std::ptrdiff_t last_off = getoffset(m_last_state);
    assert(pos >= 0 && pos <= last_off);
    void* p = m_pdata->m_data.insert(std::size_t(pos), s);
    std::memset(p, 0, s);
    re_syntax_base* new_state = static_cast<re_syntax_base*>(p);
    new_state->next.i = std::ptrdiff_t(s);
    new_state->type = t;
    m_last_state = getaddress(last_off + std::ptrdiff_t(s));
    return new_state;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::align_end()
{
    m_pdata->m_data.align();
    return std::ptrdiff_t(m_pdata->m_data.size());
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::append_brace(syntax_element_type t, int index)
{
    re_brace* brace = static_cast<re_brace*>(append_state(t, sizeof(re_brace)));
    brace->index = index;
    return getoffset(brace);
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::set_brace_index(std::ptrdiff_t brace, int index)
{
    static_cast<re_brace*>(getaddress(brace))->index = index;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::close_group(int index)
{
    const std::ptrdiff_t endmark = append_brace(syntax_element_endmark, index);
    if (index > 0 && index < 32)
        m_backrefs |= 1u << (index - 1);
    return endmark;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::append_toggle_case(bool icase)
{
    static_cast<re_case*>(append_state(syntax_element_toggle_case, sizeof(re_case)))->icase = icase;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::append_jump()
{
    return getoffset(append_state(syntax_element_jump, sizeof(re_jump)));
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::link_jump_to_end(std::ptrdiff_t jump)
{
    const std::ptrdiff_t end = align_end();
    re_jump* jmp = static_cast<re_jump*>(getaddress(jump));
    assert(jmp->type == syntax_element_jump);
    jmp->alt.i = end - jump;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::insert_alternative(std::ptrdiff_t alt_start)
{
    const std::ptrdiff_t jump = append_jump();
    re_alt* alt = static_cast<re_alt*>(insert_state(alt_start, syntax_element_alt, sizeof(re_alt)));
    alt->alt.i = align_end() - alt_start;
    return jump + std::ptrdiff_t(sizeof(re_alt));
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::insert_empty_alternative(std::ptrdiff_t offset)
{
    re_alt* alt = static_cast<re_alt*>(insert_state(offset, syntax_element_alt, sizeof(re_alt)));
    alt->alt.i = align_end() - offset;
}

template <class charT, class traits>
std::size_t basic_regex_creator<charT, traits>::count_alternatives(std::ptrdiff_t offset) const
{
    assert(offset >= 0 && std::size_t(offset) < m_pdata->m_data.size());
    std::size_t branches = 1;
    // Each alt leads forward to the start of the next branch, where the next alt (if any) is.
    while (getaddress(offset)->type == syntax_element_alt) {
        ++branches;
        offset += static_cast<const re_alt*>(getaddress(offset))->alt.i;
    }
    return branches;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::split_last_character()
{
    assert(m_last_state != nullptr && m_last_state->type == syntax_element_literal);
    re_literal* lit = static_cast<re_literal*>(m_last_state);
    assert(lit->length > 1);
    const charT c = reinterpret_cast<charT*>(lit + 1)[lit->length - 1];
    --(lit->length);
    lit = static_cast<re_literal*>(append_state(syntax_element_literal, sizeof(re_literal) + sizeof(charT)));
    lit->length = 1;
    *reinterpret_cast<charT*>(lit + 1) = c;
    return getoffset(lit);
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::insert_repeat(std::ptrdiff_t offset, std::size_t min, std::size_t max,
                                                       bool greedy)
{
    re_repeat* rep = static_cast<re_repeat*>(insert_state(offset, syntax_element_rep, sizeof(re_repeat)));
    rep->min = min;
    rep->max = max;
    rep->greedy = greedy;
    rep->leading = false;
    rep->possessive = false;
    rep->uncounted = false;
    rep->stop_count = 0;
    re_jump* jmp = static_cast<re_jump*>(append_state(syntax_element_jump, sizeof(re_jump)));
    jmp->alt.i = offset - getoffset(jmp);
    // The append may have moved the storage: the rep is found again by its offset.
    static_cast<re_repeat*>(getaddress(offset))->alt.i = align_end() - offset;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::wrap_independent(std::ptrdiff_t offset)
{
    // The jump goes in first, so that the startmark inserted before it opens the group.
    insert_state(offset, syntax_element_jump, sizeof(re_jump));
    re_brace* open = static_cast<re_brace*>(insert_state(offset, syntax_element_startmark, sizeof(re_brace)));
    open->index = brace_independent;
    link_jump_to_end(offset + std::ptrdiff_t(sizeof(re_brace)));
    return close_group(brace_independent);
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::append_call(int index)
{
    m_has_calls = true;
    static_cast<re_recurse*>(append_state(syntax_element_recurse, sizeof(re_recurse)))->index = index;
}

// Points every call at the first startmark of its group, or at the first state for group 0,
// while links are still offsets.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::link_call_targets()
{
    if (!m_has_calls)
        return;
    std::vector<std::ptrdiff_t> starts(m_pdata->m_mark_count, -1);
    starts[0] = 0;
    for (std::ptrdiff_t off = 0;; ) {
        const re_syntax_base* s = getaddress(off);
        if (s->type == syntax_element_startmark) {
            const int index = static_cast<const re_brace*>(s)->index;
            if (index > 0 && std::size_t(index) < starts.size() && starts[std::size_t(index)] < 0)
                starts[std::size_t(index)] = off;
        }
        if (s->next.i == 0)
            break;
        off += s->next.i;
    }
    m_called.assign(starts.size(), false);
    for (std::ptrdiff_t off = 0;; ) {
        re_syntax_base* s = getaddress(off);
        if (s->type == syntax_element_recurse) {
            re_recurse* call = static_cast<re_recurse*>(s);
            assert(call->index >= 0 && std::size_t(call->index) < starts.size() && starts[std::size_t(call->index)] >= 0);
            call->alt.i = starts[std::size_t(call->index)] - off;
            m_called[std::size_t(call->index)] = true;
        }
        if (s->next.i == 0)
            break;
        off += s->next.i;
    }
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_creator<charT, traits>::append_line_break()
{
    const std::ptrdiff_t start = align_end();
    // A literal of its own: append_literal would extend a literal that comes before.
    re_literal* crlf = static_cast<re_literal*>(append_state(syntax_element_literal, sizeof(re_literal) + 2 * sizeof(charT)));
    crlf->length = 2;
    reinterpret_cast<charT*>(crlf + 1)[0] = charT('\r');
    reinterpret_cast<charT*>(crlf + 1)[1] = charT('\n');
    const std::ptrdiff_t jump = insert_alternative(start);
    char_set_type separators;
    for (unsigned i = 0; i < separator_count<charT>(); ++i)
        separators.add_single(digraph<charT>(static_cast<charT>(line_separators[i])));
    const re_syntax_base* set = append_set(separators);
    assert(set != nullptr);
    (void)set;
    link_jump_to_end(jump);
    wrap_independent(start);
    return start;
}

template <class charT, class traits>
re_literal* basic_regex_creator<charT, traits>::append_literal(charT c)
{
    re_literal* result;
    if (m_last_state == nullptr || m_last_state->type != syntax_element_literal) {
        result = static_cast<re_literal*>(append_state(syntax_element_literal, sizeof(re_literal) + sizeof(charT)));
        result->length = 1;
        *reinterpret_cast<charT*>(result + 1) = m_traits.translate(c, m_icase);
    } else {
        const std::ptrdiff_t off = getoffset(m_last_state);
        m_pdata->m_data.extend(sizeof(charT));
        m_last_state = result = static_cast<re_literal*>(getaddress(off));
        charT* characters = reinterpret_cast<charT*>(result + 1);
        characters[result->length] = m_traits.translate(c, m_icase);
        ++(result->length);
    }
    return result;
}

template <class charT, class traits>
re_syntax_base* basic_regex_creator<charT, traits>::append_set(const char_set_type& char_set)
{
    return append_set(char_set, std::integral_constant<bool, sizeof(charT) == 1>());
}

// The class mask of a set; under icase a lower or upper class stands for both cases (or what the
// traits' case_insensitive_classes says).
template <class charT, class traits>
typename basic_regex_creator<charT, traits>::m_type
basic_regex_creator<charT, traits>::effective_classes(const char_set_type& char_set) const
{
    m_type m = char_set.classes();
    if constexpr (re_detail::has_case_insensitive_classes<traits>::value) {
        return m_icase ? m_traits.case_insensitive_classes(m) : m;
    } else {
        if (m_icase && (((m & m_lower_mask) == m_lower_mask) || ((m & m_upper_mask) == m_upper_mask)))
            m |= m_alpha_mask;
        return m;
    }
}

template <class charT, class traits>
re_syntax_base* basic_regex_creator<charT, traits>::append_set(const char_set_type& char_set, std::true_type)
{
    if (char_set.has_digraphs())
        return append_set(char_set, std::false_type());
    typedef typename std::make_unsigned<charT>::type uchar_type;
    re_set* result = static_cast<re_set*>(append_state(syntax_element_set, sizeof(re_set)));
    const bool negate = char_set.is_negated();
    std::memset(result->_map, 0, sizeof(result->_map));

    if (char_set.singles_begin() != char_set.singles_end()) {
        // Every byte translated once, into a local table: the stores into the map could
        // otherwise alias the traits' own tables and force a reload per byte.
        charT translated[256];
        for (unsigned i = 0; i < 256; ++i)
            translated[i] = m_traits.translate(static_cast<charT>(i), m_icase);
        const bool identity = !m_icase && plain_is_identity();
        for (auto first = char_set.singles_begin(); first != char_set.singles_end(); ++first) {
            const charT folded = m_traits.translate(first->first, m_icase);
            if (identity) {
                result->_map[static_cast<unsigned char>(static_cast<uchar_type>(folded))] = 1;
                continue;
            }
            for (unsigned i = 0; i < 256; ++i) {
                if (translated[i] == folded)
                    result->_map[i] = 1;
            }
        }
    }

    for (auto first = char_set.ranges_begin(); first != char_set.ranges_end(); first += 2) {
        const charT c1 = m_traits.translate(first->first, m_icase);
        const charT c2 = m_traits.translate((first + 1)->first, m_icase);
        if (flags() & regex_constants::collate) {
            const charT a1[2] = {c1, charT(0)};
            const charT a2[2] = {c2, charT(0)};
            const string_type s1 = m_traits.transform(a1, a1 + 1);
            const string_type s2 = m_traits.transform(a2, a2 + 1);
            if (s1 > s2)
                return nullptr;
            for (unsigned i = 0; i < 256; ++i) {
                const charT a3[2] = {static_cast<charT>(i), charT(0)};
                const string_type s3 = m_traits.transform(a3, a3 + 1);
                if (s1 <= s3 && s3 <= s2)
                    result->_map[i] = 1;
            }
        } else {
            const unsigned lo = static_cast<uchar_type>(c1);
            const unsigned hi = static_cast<uchar_type>(c2);
            if (hi < lo)
                return nullptr;
            std::memset(result->_map + lo, 1, 1 + hi - lo);
        }
    }

    const m_type m = effective_classes(char_set);
    if (m != 0) {
        unsigned char in_class[256];
        for (unsigned i = 0; i < 256; ++i)
            in_class[i] = m_traits.isctype(static_cast<charT>(i), m) ? 1 : 0;
        for (unsigned i = 0; i < 256; ++i)
            result->_map[i] |= in_class[i];
    }

    for (auto first = char_set.equivalents_begin(); first != char_set.equivalents_end(); ++first) {
        assert(static_cast<charT>(0) == first->second);
        const charT a1[2] = {first->first, charT(0)};
        const string_type s = m_traits.transform_primary(a1, a1 + 1);
        if (s.empty())
            return nullptr;
        for (unsigned i = 0; i < 256; ++i) {
            const charT a2[2] = {static_cast<charT>(i), charT(0)};
            if (m_traits.transform_primary(a2, a2 + 1) == s)
                result->_map[i] = 1;
        }
    }

    if (negate) {
        for (unsigned i = 0; i < 256; ++i)
            result->_map[i] = result->_map[i] ? 0 : 1;
    }
    return result;
}

template <class charT, class traits>
re_syntax_base* basic_regex_creator<charT, traits>::append_set(const char_set_type& char_set, std::false_type)
{
    typedef re_set_long<m_type> set_type;
    set_type* result = static_cast<set_type*>(append_state(syntax_element_long_set, sizeof(set_type)));
    const std::ptrdiff_t offset = getoffset(result);
    result->csingles = static_cast<unsigned>(char_set.singles_count());
    result->cranges = static_cast<unsigned>(char_set.ranges_count());
    result->cequivalents = static_cast<unsigned>(char_set.equivalents_count());
    result->cclasses = effective_classes(char_set);
    result->isnot = char_set.is_negated();
    result->singleton = !char_set.has_digraphs();
    // result is not used past this point: every extend below may move the storage. The last
    // state is re-derived from its offset on every way out (a refused range or key, a facet
    // that throws), so that it never points into the block the storage left.
    struct last_state_refresh {
        basic_regex_creator* self;
        std::ptrdiff_t offset;
        ~last_state_refresh() { self->m_last_state = self->getaddress(offset); }
    } refresh{this, offset};

    auto write = [this](const string_type& s) {
        charT* p = static_cast<charT*>(m_pdata->m_data.extend(sizeof(charT) * (s.size() + 1)));
        std::copy(s.begin(), s.end(), p);
        p[s.size()] = charT(0);
    };
    auto folded = [this](const digraph<charT>& d) {
        string_type s(1, m_traits.translate(d.first, m_icase));
        if (d.second)
            s += m_traits.translate(d.second, m_icase);
        return s;
    };

    // A single that is the zero character is written as two zeros: a reader takes a leading
    // zero as that entry.
    for (auto first = char_set.singles_begin(); first != char_set.singles_end(); ++first)
        write(folded(*first));

    unsigned closure_ranges = 0; // ranges added by a fold closure, beyond the set's own
    for (auto first = char_set.ranges_begin(); first != char_set.ranges_end(); first += 2) {
        if constexpr (re_detail::has_fold_closure<traits>::value) {
            // A range of single characters compared by code point: stored as written, with the
            // folds of its characters as ranges of one.
            if (m_icase && !(flags() & regex_constants::collate) && !first->second && !(first + 1)->second) {
                const charT lo = first->first, hi = (first + 1)->first;
                if (lo > hi)
                    return nullptr;
                write(string_type(1, lo));
                write(string_type(1, hi));
                m_traits.for_each_fold_in(lo, hi, [&](charT f) {
                    if (f >= lo && f <= hi)
                        return;
                    write(string_type(1, f));
                    write(string_type(1, f));
                    ++closure_ranges;
                });
                continue;
            }
        }
        string_type s1 = folded(*first);
        string_type s2 = folded(*(first + 1));
        if (flags() & regex_constants::collate) {
            // transform needs a zero after the range it reads.
            const string_type k1 = s1, k2 = s2;
            s1 = m_traits.transform(k1.c_str(), k1.c_str() + k1.size());
            s2 = m_traits.transform(k2.c_str(), k2.c_str() + k2.size());
            if (s1.empty())
                s1 = string_type(1, charT(0));
            if (s2.empty())
                s2 = string_type(1, charT(0));
        }
        if (s1 > s2)
            return nullptr;
        write(s1);
        write(s2);
    }
    if (closure_ranges)
        static_cast<set_type*>(getaddress(offset))->cranges += closure_ranges;

    for (auto first = char_set.equivalents_begin(); first != char_set.equivalents_end(); ++first) {
        string_type k(1, first->first);
        if (first->second)
            k += first->second;
        const string_type s = m_traits.transform_primary(k.c_str(), k.c_str() + k.size());
        if (s.empty())
            return nullptr;
        write(s);
    }

    return getaddress(offset);
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::finalize(const charT* p1, const charT* p2)
{
    const std::ptrdiff_t match_offset = getoffset(append_state(syntax_element_match));
    const std::ptrdiff_t len = p2 - p1;
    m_pdata->m_expression_len = len;
    charT* ps = static_cast<charT*>(m_pdata->m_data.extend(sizeof(charT) * (std::size_t(len) + 1)));
    m_last_state = getaddress(match_offset);
    std::copy(p1, p2, ps);
    ps[len] = charT(0);
    m_pdata->m_expression = ps;
    m_pdata->m_status = 0;
    m_pdata->m_first_state = static_cast<re_syntax_base*>(m_pdata->m_data.data());
    link_call_targets();
    fixup_pointers(m_pdata->m_first_state);
    create_startmaps(m_pdata->m_first_state);
    std::memset(m_pdata->m_startmap, 0, sizeof(m_pdata->m_startmap));
    m_pdata->m_can_be_null = 0;
    start_walk_budget();
    create_startmap(m_pdata->m_first_state, m_pdata->m_startmap, &(m_pdata->m_can_be_null), mask_both);
    m_pdata->m_restart_type = get_restart_type(m_pdata->m_first_state);
    probe_leading_repeat(m_pdata->m_first_state);
    mark_single_repeats();
    compute_line_crossing();
    list_start_bytes(m_pdata->m_startmap, m_pdata->m_start_bytes, m_pdata->m_start_byte_count);
    make_scan_map();
    m_pdata->m_icase_literal = icase_literal_prefilter();
    if constexpr (std::is_same<charT, char>::value) {
        const re_syntax_base* first = m_pdata->m_first_state;
        if (first->type == syntax_element_literal && (m_pdata->m_flags & regex_constants::icase)) {
            const re_literal* lit = static_cast<const re_literal*>(first);
            const traits_type& t = m_traits;
            make_icase_literal_prefilter(m_pdata->m_icase_literal, reinterpret_cast<const char*>(lit + 1),
                                         lit->length, [&t](char c) { return t.translate(c, true); });
        }
    }
    build_literal_set();
    find_word_start_only();
    build_inner_literal();
    m_pdata->m_utf8_lead_bytes.reset();
    if constexpr (re_detail::has_code_point_order<traits>::value && sizeof(charT) >= 4) {
        if (!(m_pdata->m_flags & regex_constants::icase))
            m_pdata->m_utf8_lead_bytes
                = make_utf8_lead_bytes<charT>(leading_long_set<m_type>(m_pdata->m_first_state));
    }
    m_pdata->m_word_mask = m_word_mask;
    const regularity r = program_regularity<m_type>(m_pdata->m_first_state);
    m_pdata->m_regularity = static_cast<int>(r);
    m_pdata->m_automaton.reset();
    if constexpr (std::is_same<charT, char>::value) {
        if (r == regularity::regular)
            m_pdata->m_automaton = automaton_builder<charT, traits>(*m_pdata, m_traits, m_word_mask).build();
    }
}

// The inner literal prefilter: the program's first states past group marks and zero-width
// tests must be classes or repeats of one class or character, or repeated groups of those,
// case-sensitive, and then a literal. Among the literal's bytes the rarest is the one scanned for.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::build_inner_literal()
{
    inner_literal_prefilter& pf = m_pdata->m_inner_literal;
    pf = inner_literal_prefilter();
    if constexpr (std::is_same<charT, char>::value) {
        if (m_pdata->m_restart_type != restart_any || m_pdata->m_literal_set || (m_pdata->m_flags & regex_constants::icase)
            || !plain_is_identity())
            return;
        inner_literal_prefilter found;
        bool any_item = false;
        const auto add_set = [&found](const re_set* set) {
            // translate(b, false) is b: the map is read by the byte itself.
            for (unsigned b = 0; b < 256; ++b)
                found.before[b] = found.before[b] || set->_map[b] != 0;
        };
        // A group mark, a test, or one single-character item at state (is_item, its bytes
        // added, its fewest characters in min): the state after it, or null for anything else.
        const auto single_item = [&](const re_syntax_base* state, std::size_t& min,
                                     bool& is_item) -> const re_syntax_base* {
            const syntax_element_type t = state->type;
            const bool grouping = (t == syntax_element_startmark && static_cast<const re_brace*>(state)->index >= 0)
                                  || t == syntax_element_endmark;
            min = 0;
            is_item = !grouping && !is_position_assertion(t);
            if (!is_item)
                return state->next.p;
            if (t == syntax_element_set) {
                add_set(static_cast<const re_set*>(state));
                min = 1;
                return state->next.p;
            }
            if (t == syntax_element_short_set_rep || t == syntax_element_char_rep) {
                const re_repeat* rep = static_cast<const re_repeat*>(state);
                if (t == syntax_element_short_set_rep) {
                    add_set(single_repeat_body<re_set>(rep));
                } else {
                    const re_literal* lit = single_repeat_body<re_literal>(rep);
                    found.before[static_cast<unsigned char>(*reinterpret_cast<const charT*>(lit + 1))] = true;
                }
                min = rep->min;
                return after_repeat(rep);
            }
            return nullptr;
        };
        const re_syntax_base* state = m_pdata->m_first_state;
        for (;;) {
            const syntax_element_type t = state->type;
            std::size_t min = 0;
            bool is_item = false;
            if (const re_syntax_base* after = single_item(state, min, is_item)) {
                state = after;
                if (!is_item)
                    continue;
            } else if (t == syntax_element_rep) {
                // A repeated group of single-character items ((?:\w+\s+){2,5}): its body up to
                // the jump back, each pass taking at least the body's fewest characters.
                const re_repeat* rep = static_cast<const re_repeat*>(state);
                std::size_t body_min = 0;
                const re_syntax_base* b = repeat_body(rep);
                while (!(b->type == syntax_element_jump && static_cast<const re_jump*>(b)->alt.p == rep)) {
                    std::size_t item_min = 0;
                    bool body_item = false;
                    if (b->type == syntax_element_literal) {
                        // Inside the group a literal is one more run of known bytes.
                        const re_literal* lit = static_cast<const re_literal*>(b);
                        const charT* what = reinterpret_cast<const charT*>(lit + 1);
                        for (unsigned i = 0; i < lit->length; ++i)
                            found.before[static_cast<unsigned char>(what[i])] = true;
                        body_min += lit->length;
                        b = b->next.p;
                        continue;
                    }
                    b = single_item(b, item_min, body_item);
                    if (b == nullptr || item_min > std::size_t(1) << 20)
                        return;
                    body_min += item_min;
                }
                if (body_min > std::size_t(1) << 20 || rep->min > std::size_t(1) << 20)
                    return;
                min = rep->min * body_min;
                state = after_repeat(rep);
            } else if (t == syntax_element_literal && any_item) {
                const re_literal* lit = static_cast<const re_literal*>(state);
                const charT* what = reinterpret_cast<const charT*>(lit + 1);
                found.literal.assign(what, what + lit->length);
                break;
            } else {
                return;
            }
            any_item = true;
            if (min > std::size_t(1) << 20)
                return;
            found.min_before += min;
        }
        if (found.literal.empty())
            return;
        unsigned rarest = ~0u;
        for (std::size_t i = 0; i < found.literal.size(); ++i) {
            const unsigned f = byte_frequency(static_cast<unsigned char>(found.literal[i]));
            if (f < rarest) {
                rarest = f;
                found.rare_offset = i;
            }
        }
        // One byte among the most common of text (the space, e, t, a, o, i, n, s) is in nearly
        // every run the leading items take: finding it and walking back costs more than the
        // attempts it saves, and the start map alone finds the candidates sooner.
        if (found.literal.size() == 1 && rarest >= 248)
            return;
        found.usable = true;
        pf = found;
    }
}

// A program whose first state past group marks is a word boundary, and whose every possible
// first character (by the scan map) is a word character, can only match where the character
// before is not one.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::find_word_start_only()
{
    m_pdata->m_word_start_only = false;
    if constexpr (std::is_same<charT, char>::value) {
        const re_syntax_base* state = m_pdata->m_first_state;
        while (state->type == syntax_element_endmark
               || (state->type == syntax_element_startmark && static_cast<const re_brace*>(state)->index >= 0))
            state = state->next.p;
        if (state->type != syntax_element_word_boundary || m_pdata->m_restart_type != restart_any)
            return;
        for (unsigned c = 0; c < 256; ++c) {
            if ((m_pdata->m_scan_map[c] & mask_both) && !m_traits.isctype(static_cast<charT>(c), m_word_mask))
                return;
        }
        m_pdata->m_word_start_only = true;
    }
}

// The bytes a start map admits, in ascending order, when there are at most three; count is
// their number, or 4 when there are more.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::list_start_bytes(const unsigned char* map, unsigned char* bytes,
                                                          unsigned& count)
{
    count = 0;
    for (unsigned i = 0; i < 256; ++i) {
        if ((map[i] & mask_both) == 0)
            continue;
        if (count == 3) {
            count = 4;
            return;
        }
        bytes[count++] = static_cast<unsigned char>(i);
    }
}

// m_scan_map: the program's start map, narrowed to the body's half of a leading repeat whose
// minimum is at least one. Group marks and zero-width tests before the repeat consume nothing.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::make_scan_map()
{
    std::memcpy(m_pdata->m_scan_map, m_pdata->m_startmap, sizeof(m_pdata->m_scan_map));
    const re_syntax_base* state = m_pdata->m_first_state;
    for (;;) {
        const syntax_element_type t = state->type;
        if ((t == syntax_element_startmark && static_cast<const re_brace*>(state)->index >= 0)
            || t == syntax_element_endmark || is_position_assertion(t)) {
            state = state->next.p;
            continue;
        }
        break;
    }
    if (is_repeat(state->type)) {
        const re_repeat* rep = static_cast<const re_repeat*>(state);
        if (rep->min > 0 && (rep->_map[0] & mask_filled)) {
            for (unsigned i = 0; i < 256; ++i) {
                if (!(rep->_map[i] & mask_next))
                    m_pdata->m_scan_map[i] = 0;
            }
        }
    }
    list_start_bytes(m_pdata->m_scan_map, m_pdata->m_scan_bytes, m_pdata->m_scan_byte_count);
}

// The alternatives of a program made of nothing but literals, alternations and non-capturing
// groups, in the order the matcher tries them, appended to out: false (out then unspecified)
// where some path from state holds anything else, is empty, or the bounds are reached.
inline bool collect_literal_alternatives(const re_syntax_base* state, std::string& prefix, std::vector<std::string>& out,
                                         std::size_t& steps, unsigned depth = 0)
{
    constexpr std::size_t step_limit = std::size_t(1) << 16;
    constexpr unsigned depth_limit = 200; // nested alternatives, each a call frame
    const std::size_t length_at_entry = prefix.size();
    bool ok = true;
    for (bool done = false; ok && !done;) {
        if (++steps > step_limit || depth > depth_limit) {
            ok = false;
            break;
        }
        switch (state->type) {
        case syntax_element_startmark:
        case syntax_element_endmark:
            ok = static_cast<const re_brace*>(state)->index == brace_noncapturing;
            state = state->next.p;
            break;
        case syntax_element_jump:
            state = static_cast<const re_jump*>(state)->alt.p;
            break;
        case syntax_element_alt:
            ok = collect_literal_alternatives(first_branch(static_cast<const re_alt*>(state)), prefix, out, steps,
                                              depth + 1);
            state = second_branch(static_cast<const re_alt*>(state));
            break;
        case syntax_element_literal: {
            const re_literal* lit = static_cast<const re_literal*>(state);
            prefix.append(reinterpret_cast<const char*>(lit + 1), lit->length);
            state = state->next.p;
            break;
        }
        case syntax_element_match:
            ok = !prefix.empty() && out.size() < literal_set_searcher::max_strings;
            if (ok)
                out.push_back(prefix);
            done = true;
            break;
        default:
            ok = false;
            break;
        }
    }
    prefix.resize(length_at_entry);
    return ok;
}

// The literal-set prefilter: for a search that attempts every admitted position and whose
// program does not begin with a literal (that one has its own scan), the strings one of which
// every match must begin with, when each is at least two bytes long.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::build_literal_set()
{
    m_pdata->m_literal_set.reset();
    m_pdata->m_literal_alternatives.reset();
    if constexpr (std::is_same<charT, char>::value) {
        const re_syntax_base* first = m_pdata->m_first_state;
        if (m_pdata->m_restart_type != restart_any || first->type == syntax_element_literal)
            return;
        prefix_walk walk;
        std::vector<std::string> prefix;
        // A literal's character or a set: its bytes, when there are a few.
        const auto take = [this, &walk](const re_syntax_base* state, unsigned offset, bool icase, std::string& bytes) {
            if (state->type != syntax_element_literal && state->type != syntax_element_set)
                return prefix_take::path_end;
            if (accepted_bytes(state, offset, icase, walk, bytes))
                return prefix_take::position;
            return bytes.empty() ? prefix_take::no_text : prefix_take::path_end;
        };
        walk_literal_prefixes(first, 0, prefix, (m_pdata->m_flags & regex_constants::icase) != 0,
                              literal_set_searcher::max_string_length, walk, take);
        if (walk.failed || walk.found.empty())
            return;
        std::vector<std::string> strings;
        if (!expand_prefixes(walk.found, literal_set_searcher::max_fingerprint_strings, strings)
            && !expand_prefixes(walk.found, literal_set_searcher::max_strings, strings))
            return;
        std::unique_ptr<literal_set_searcher> set(new literal_set_searcher(std::move(strings)));
        if (!set->usable() || set->min_length() < 2)
            return;
        m_pdata->m_literal_set = std::move(set);
        // Case-sensitive throughout, with traits that translate no byte: a literal's characters
        // are then the bytes it matches.
        if (m_pdata->m_flags & regex_constants::icase)
            return;
        for (unsigned c = 0; c < 256; ++c) {
            if (m_traits.translate(static_cast<char>(c), false) != static_cast<char>(c))
                return;
        }
        std::vector<std::string> alternatives;
        std::string path;
        std::size_t steps = 0;
        if (collect_literal_alternatives(first, path, alternatives, steps))
            m_pdata->m_literal_alternatives.reset(new literal_alternatives(alternatives));
    } else if constexpr (re_detail::has_code_point_order<traits>::value && sizeof(charT) >= 4) {
        // Code points searched as UTF-8 bytes. A leading literal compared as it is has its own
        // scan; under icase it has none, and its case variants make a set.
        const re_syntax_base* first = m_pdata->m_first_state;
        const bool icase = (m_pdata->m_flags & regex_constants::icase) != 0;
        if (m_pdata->m_restart_type != restart_any || (first->type == syntax_element_literal && !icase))
            return;
        m_pdata->m_literal_set = make_u8_literal_set<charT>(first, icase, m_traits);
    }
}

// Spells out the paths found, each a list of the bytes every position may be, as at most
// max_strings strings: all cut to the same number of positions, the most that keeps the count
// within the bound. False when even two positions would exceed it, or a path is shorter.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::expand_prefixes(const std::vector<std::vector<std::string>>& paths,
                                                         std::size_t max_strings, std::vector<std::string>& out)
{
    std::size_t longest = 0;
    for (const auto& path : paths) {
        if (path.size() < 2)
            return false;
        longest = std::max(longest, path.size());
    }
    const auto count_at = [&paths, max_strings](std::size_t k) {
        std::size_t total = 0;
        for (const auto& path : paths) {
            std::size_t product = 1;
            for (std::size_t i = 0; i < k && i < path.size() && product <= max_strings; ++i)
                product *= path[i].size();
            total += product;
            if (total > max_strings)
                break;
        }
        return total;
    };
    bool any_choice = false;
    for (const auto& path : paths) {
        for (const std::string& position : path)
            any_choice = any_choice || position.size() > 1;
    }
    if (paths.size() > max_strings)
        return false;
    std::size_t k = any_choice ? 2 : longest;
    if (count_at(k) > max_strings)
        return false;
    while (k < longest && count_at(k + 1) <= max_strings)
        ++k;
    out.clear();
    std::string s;
    for (const auto& path : paths) {
        const std::size_t n = std::min(k, path.size());
        // Odometer over the choices at each position.
        std::vector<std::size_t> choice(n, 0);
        for (;;) {
            s.clear();
            for (std::size_t i = 0; i < n; ++i)
                s.push_back(path[i][choice[i]]);
            out.push_back(s);
            std::size_t i = n;
            while (i > 0 && ++choice[i - 1] == path[i - 1].size())
                choice[--i] = 0;
            if (i == 0)
                break;
        }
    }
    return true;
}

// The bytes a text character may be for state to accept it under the case setting icase, when
// state accepts exactly one character: a literal's character at offset, or a set. Fills bytes
// and returns true when there are 1 to max_variants of them; false when there are more, or
// none (no text takes the path: its string stays empty).
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::accepted_bytes(const re_syntax_base* state, unsigned offset, bool icase,
                                                        prefix_walk& walk, std::string& bytes)
{
    bytes.clear();
    if (state->type == syntax_element_literal) {
        const charT c = reinterpret_cast<const charT*>(static_cast<const re_literal*>(state) + 1)[offset];
        if (!icase && plain_is_identity()) {
            bytes.push_back(static_cast<char>(c));
            return true;
        }
        std::vector<std::string>& by_translation = walk.by_translation[icase ? 1 : 0];
        if (by_translation.empty()) {
            by_translation.resize(256);
            for (unsigned b = 0; b < 256; ++b) {
                const charT t = m_traits.translate(static_cast<charT>(b), icase);
                by_translation[static_cast<unsigned char>(t)].push_back(static_cast<char>(b));
            }
        }
        bytes = by_translation[static_cast<unsigned char>(c)];
    } else {
        const re_set* set = static_cast<const re_set*>(state);
        for (unsigned b = 0; b < 256 && bytes.size() <= max_variants; ++b) {
            const charT t = m_traits.translate(static_cast<charT>(b), icase);
            if (set->_map[static_cast<unsigned char>(t)] != 0)
                bytes.push_back(static_cast<char>(b));
        }
    }
    return !bytes.empty() && bytes.size() <= max_variants;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::fixup_pointers(re_syntax_base* state)
{
    std::size_t count = 0;
    while (state) {
        ++count;
        if (is_repeat(state->type))
            static_cast<re_repeat*>(state)->id = static_cast<int>(m_repeater_id++);
        if (has_start_map(state->type)) {
            re_alt* alt = static_cast<re_alt*>(state);
            std::memset(alt->_map, 0, sizeof(alt->_map));
            alt->can_be_null = 0;
        }
        if (has_alt_link(state->type))
            static_cast<re_jump*>(state)->alt.p = getaddress(static_cast<re_jump*>(state)->alt.i, state);
        if (state->next.i)
            state->next.p = getaddress(state->next.i, state);
        else
            state->next.p = nullptr;
        state = state->next.p;
    }
    // Generous for any real program (a walk normally stops at the first consuming state), and
    // linear in its size so that a hostile one cannot make finalisation run for ever.
    m_total_limit = (std::size_t(1) << 21) + 64 * count;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::create_startmaps(re_syntax_base* state)
{
    const bool l_icase = m_icase;
    std::vector<std::pair<bool, re_syntax_base*>> v;

    for (; state; state = state->next.p) {
        if (state->type == syntax_element_toggle_case) {
            m_icase = static_cast<re_case*>(state)->icase;
        } else if (has_start_map(state->type)) {
            v.push_back(std::pair<bool, re_syntax_base*>(m_icase, state));
        } else if (state->type == syntax_element_backstep) {
            re_brace* b = static_cast<re_brace*>(state);
            b->index = calculate_backstep(state->next.p);
            if (b->index < 0) {
                // A look-behind must have a fixed width.
                if (m_pdata->m_status == 0)
                    m_pdata->m_status = regex_constants::error_brack;
                if (0 == (flags() & regex_constants::no_throw)) {
                    m_icase = l_icase;
                    throw regex_error(m_traits.error_string(regex_constants::error_brack),
                                      regex_constants::error_brack, 0);
                }
            }
        }
    }

    // Later states first, so that a walk reaching a state after its own finds that map done.
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        m_icase = it->first;
        state = it->second;
        re_alt* pa = static_cast<re_alt*>(state);
        start_walk_budget();
        create_startmap(state->next.p, pa->_map, &pa->can_be_null, mask_next);
        start_walk_budget();
        create_startmap(pa->alt.p, pa->_map, &pa->can_be_null, mask_alt);
        // The map is complete even when no character reached it (only zero-width or end-of-
        // text paths): marking it lets later walks use it instead of walking the branches
        // again, which is what keeps chains of such alternatives from being walked
        // exponentially often.
        pa->_map[0] |= mask_filled;
        state->type = get_repeat_type(state);
    }

    // A walk that looped back (through a repeat's closing jump) into a map not finished yet
    // took it as it was then: walking again with every map now filled adds what it missed.
    // Maps only grow, so the passes converge; a program that still changes is given open maps.
    bool changed = !v.empty();
    for (int pass = 0; changed && pass < startmap_passes; ++pass) {
        changed = false;
        for (auto it = v.rbegin(); it != v.rend(); ++it) {
            m_icase = it->first;
            re_alt* pa = static_cast<re_alt*>(it->second);
            unsigned char before[sizeof(pa->_map)];
            std::memcpy(before, pa->_map, sizeof(before));
            const unsigned before_null = pa->can_be_null;
            start_walk_budget();
            create_startmap(pa->next.p, pa->_map, &pa->can_be_null, mask_next);
            start_walk_budget();
            create_startmap(pa->alt.p, pa->_map, &pa->can_be_null, mask_alt);
            if (before_null != pa->can_be_null || std::memcmp(before, pa->_map, sizeof(before)) != 0)
                changed = true;
        }
    }
    if (changed) {
        for (auto& entry : v) {
            re_alt* pa = static_cast<re_alt*>(entry.second);
            std::memset(pa->_map, mask_both, sizeof(pa->_map));
            pa->_map[0] |= mask_filled;
            pa->can_be_null = mask_both;
        }
    }
    m_icase = l_icase;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::create_startmap(re_syntax_base* state, unsigned char* l_map,
                                                         unsigned int* pnull, unsigned char mask)
{
    create_startmap(state, l_map, pnull, mask, 0);
}

// map[i] |= mask for every i with src[i] & sel nonzero, a word at a time; returns whether any
// entry was selected. mask must be below 0x80 so that no byte carries into the next.
inline bool or_map_where(unsigned char* map, const unsigned char* src, unsigned char sel, unsigned char mask)
{
    const std::uint64_t ones = 0x0101010101010101ull;
    std::uint64_t seen = 0;
    for (unsigned i = 0; i < 256; i += sizeof(std::uint64_t)) {
        std::uint64_t a, x;
        std::memcpy(&x, src + i, sizeof(x));
        x &= ones * sel;
        // Bit 0 of each byte becomes the OR of that byte's eight bits; only bit 0 is kept.
        x |= x >> 4;
        x |= x >> 2;
        x |= x >> 1;
        x &= ones;
        seen |= x;
        std::memcpy(&a, map + i, sizeof(a));
        a |= x * mask;
        std::memcpy(map + i, &a, sizeof(a));
    }
    return seen != 0;
}

// map[i] |= bits[i] for all 256 entries, a word at a time.
inline void or_map(unsigned char* map, const unsigned char* bits)
{
    for (unsigned i = 0; i < 256; i += sizeof(std::uint64_t)) {
        std::uint64_t a, b;
        std::memcpy(&a, map + i, sizeof(a));
        std::memcpy(&b, bits + i, sizeof(b));
        a |= b;
        std::memcpy(map + i, &a, sizeof(a));
    }
}

// The start-map shortcuts for case-sensitive sets and literals hold only when the traits leave
// every byte as it is outside case-insensitive mode; asked once per compile, on first use.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::plain_is_identity()
{
    if (m_plain_identity < 0) {
        m_plain_identity = 1;
        for (unsigned i = 0; i < 256; ++i) {
            if (m_traits.translate(static_cast<charT>(i), false) != static_cast<charT>(i)) {
                m_plain_identity = 0;
                break;
            }
        }
    }
    return m_plain_identity != 0;
}

template <class charT, class traits>
bool basic_regex_creator<charT, traits>::admits(unsigned i, unsigned char filter)
{
    if (filter == 0)
        return true;
    return word_byte(i) ? (filter & filter_non_word) == 0 : (filter & filter_word) == 0;
}

template <class charT, class traits>
bool basic_regex_creator<charT, traits>::word_byte(unsigned i)
{
    if (!m_word_table_ready) {
        for (unsigned c = 0; c < 256; ++c)
            m_word_table[c] = m_traits.isctype(static_cast<charT>(c), m_word_mask);
        m_word_table_ready = true;
    }
    return m_word_table[i];
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::create_startmap(re_syntax_base* state, unsigned char* l_map,
                                                         unsigned int* pnull, unsigned char mask,
                                                         unsigned char filter)
{
    auto add = [&](unsigned i) {
        if (admits(i, filter)) {
            l_map[i] |= mask;
            l_map[0] |= mask_filled;
        }
    };
    // add(i) for every byte that pred admits: the same bits, set in one pass that needs no
    // per-byte filter test when no word filter applies.
    // The answers go to a local table first: stores into l_map could alias every load the
    // predicate makes, which would keep the loop from running in registers.
    auto add_where = [&](auto pred) {
        bool any = false;
        if (filter == 0) {
            unsigned char bits[256];
            unsigned char seen = 0;
            for (unsigned i = 0; i < 256; ++i) {
                bits[i] = static_cast<unsigned char>(pred(i) ? mask : 0);
                seen |= bits[i];
            }
            or_map(l_map, bits);
            any = seen != 0;
        } else {
            for (unsigned i = 0; i < 256; ++i) {
                if (pred(i) && admits(i, filter)) {
                    l_map[i] |= mask;
                    any = true;
                }
            }
        }
        if (any)
            l_map[0] |= mask_filled;
    };
    auto add_all = [&]() {
        if (!l_map)
            return;
        if (filter == 0) {
            unsigned char bits[256];
            std::memset(bits, mask, sizeof(bits));
            or_map(l_map, bits);
            l_map[0] |= mask_filled;
        } else {
            add_where([](unsigned) { return true; });
        }
    };
    // Every separator code that fits the map, of either character width: in a narrow program
    // the entry of NEL only costs an attempt.
    auto add_separators = [&]() {
        if (!l_map)
            return;
        for (std::uint32_t separator : line_separators) {
            if (separator < 256)
                add(static_cast<unsigned>(separator));
        }
    };
    // Everything: the answer when the walk gives up, always a safe over-approximation.
    auto give_up = [&]() {
        add_all();
        if (pnull)
            *pnull |= mask;
    };

    if (m_walk_depth >= walk_depth_limit) {
        give_up();
        return;
    }
    ++m_walk_depth;

    int not_last_jump = 1; // 0 exactly at the state reached by a jump
    bool l_icase = m_icase;

    while (state) {
        if (++m_walk_steps > walk_step_limit || ++m_total_steps > m_total_limit) {
            give_up();
            break;
        }
        bool stop = true;
        bool restart = false; // continue as a fresh walk at state (a tail call)
        switch (state->type) {
        case syntax_element_toggle_case:
            l_icase = static_cast<re_case*>(state)->icase;
            state = state->next.p;
            stop = false;
            break;
        case syntax_element_literal:
            if (l_map) {
                const charT first_char = *reinterpret_cast<charT*>(static_cast<re_literal*>(state) + 1);
                typedef typename std::make_unsigned<charT>::type uchar_type;
                const uchar_type u = static_cast<uchar_type>(first_char);
                if (!l_icase && plain_is_identity()) {
                    // Untranslated, only the character itself spells it.
                    if (u < 256)
                        add(static_cast<unsigned>(u));
                } else {
                    add_where([&](unsigned i) { return m_traits.translate(static_cast<charT>(i), l_icase) == first_char; });
                }
            }
            break;
        case syntax_element_end_line:
            add_separators();
            if (pnull) {
                // Only the can-be-null answer of what follows is wanted.
                l_map = nullptr;
                state = state->next.p;
                restart = true;
                stop = false;
            }
            break;
        case syntax_element_backref:
        case syntax_element_recurse: // what the called group begins with, or nothing
            if (pnull)
                *pnull |= mask;
            add_all();
            break;
        case syntax_element_wild:
        case syntax_element_combining: // consumes a character, whatever follows
            add_all();
            break;
        case syntax_element_match:
            add_all();
            if (pnull)
                *pnull |= mask;
            break;
        case syntax_element_word_start:
        case syntax_element_word_end:
            // The character here must be a word character (start) or must not be one (end):
            // everything this path adds from now on is filtered so. Bits that other paths of
            // the same walk have added are left alone.
            filter |= state->type == syntax_element_word_start ? filter_word : filter_non_word;
            state = state->next.p;
            restart = true;
            stop = false;
            break;
        case syntax_element_buffer_end:
            if (pnull)
                *pnull |= mask;
            break;
        case syntax_element_long_set:
            if (l_map) {
                const re_set_long<m_type>* set = static_cast<const re_set_long<m_type>*>(state);
                if (set->singleton) {
                    for (unsigned i = 0; i < 256; ++i) {
                        if (long_set_admits(static_cast<charT>(i), set, *m_pdata, l_icase))
                            add(i);
                    }
                } else {
                    add_all();
                }
            }
            break;
        case syntax_element_set:
            if (l_map) {
                typedef typename std::make_unsigned<charT>::type uchar_type;
                const re_set* set = static_cast<const re_set*>(state);
                if (!l_icase && filter == 0 && plain_is_identity()) {
                    if (or_map_where(l_map, set->_map, 0xFF, mask))
                        l_map[0] |= mask_filled;
                } else {
                    add_where([&](unsigned i) {
                        const charT c = m_traits.translate(static_cast<charT>(i), l_icase);
                        return set->_map[static_cast<unsigned char>(static_cast<uchar_type>(c))] != 0;
                    });
                }
            }
            break;
        case syntax_element_jump:
            state = static_cast<re_jump*>(state)->alt.p;
            not_last_jump = -1;
            stop = false;
            break;
        case syntax_element_alt:
        case syntax_element_rep:
        case syntax_element_dot_rep:
        case syntax_element_char_rep:
        case syntax_element_short_set_rep:
        case syntax_element_long_set_rep: {
            re_alt* rp = static_cast<re_alt*>(state);
            if (state->type != syntax_element_alt && mask == mask_next
                && (l_map == rp->_map || pnull == &rp->can_be_null)) {
                // A repeat's own body walk is back at the repeat: the body matched nothing, and
                // what may follow is the repeat's continuation. (Its continuation walk can only
                // come back through an enclosing loop, where the finished body map is right.)
                state = rp->alt.p;
                restart = true;
                stop = false;
                break;
            }
            if (rp->_map[0] & mask_filled) {
                if (l_map && filter == 0) {
                    if (or_map_where(l_map, rp->_map, mask_both, mask))
                        l_map[0] |= mask_filled;
                } else if (l_map) {
                    add_where([rp](unsigned i) { return (rp->_map[i] & mask_both) != 0; });
                }
                if (pnull && (rp->can_be_null & mask_both))
                    *pnull |= mask;
                break;
            }
            if (is_bad_repeat(state)) {
                add_all();
                break;
            }
            set_bad_repeat(state);
            const bool walk_alt = state->type == syntax_element_alt
                                  || static_cast<re_repeat*>(state)->min == 0 || not_last_jump == 0;
            create_startmap(state->next.p, l_map, pnull, mask, filter);
            if (walk_alt) {
                state = rp->alt.p;
                restart = true;
                stop = false;
            }
            break;
        }
        case syntax_element_soft_buffer_end:
            // The matcher lets any run of separators stand before the end, so the map admits
            // every one that fits it, as end_line's does.
            add_separators();
            if (pnull)
                *pnull |= mask;
            break;
        case syntax_element_endmark: {
            // Reached from outside, an assertion is skipped at its startmark, so its closing
            // endmark is only met by a walk that began inside its body: the body is then done,
            // and matching resumes where the assertion began, whatever comes next. The same
            // holds for an independent sub-expression, whose body is walked into.
            const int index = static_cast<re_brace*>(state)->index;
            if (index == brace_independent || index == brace_positive_assert || index == brace_negative_assert) {
                add_all();
                if (pnull)
                    *pnull |= mask;
                break;
            }
            // The end of a group some call runs may return to any call site: what follows is
            // not what follows in storage.
            if (index > 0 && std::size_t(index) < m_called.size() && m_called[std::size_t(index)]) {
                add_all();
                if (pnull)
                    *pnull |= mask;
                break;
            }
            state = state->next.p;
            stop = false;
            break;
        }
        case syntax_element_startmark: {
            const int index = static_cast<re_brace*>(state)->index;
            if (index == brace_independent)
                state = guarded_body(state);
            else if (index == brace_positive_assert || index == brace_negative_assert)
                state = after_guarded(state);
            else
                state = state->next.p;
            stop = false;
            break;
        }
        case syntax_element_start_line:
        case syntax_element_word_boundary:
        case syntax_element_within_word:
        case syntax_element_buffer_start:
        case syntax_element_restart_continue:
        case syntax_element_backstep:
        case syntax_element_assert_backref:
        case syntax_element_keep:
        case syntax_element_assert_recursion:
            // Zero width, and what they test is no character a match begins with.
            state = state->next.p;
            stop = false;
            break;
        case syntax_element_count:
            assert(!"not a state kind");
            break;
        }
        if (stop)
            break;
        if (restart) {
            l_icase = m_icase;
            not_last_jump = 1;
        } else {
            ++not_last_jump;
        }
    }
    --m_walk_depth;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::set_all_masks(unsigned char* bits, unsigned char mask)
{
    if (bits) {
        for (unsigned i = 0; i < 256; ++i)
            bits[i] |= mask;
        bits[0] |= mask_filled;
    }
}

template <class charT, class traits>
bool basic_regex_creator<charT, traits>::is_bad_repeat(re_syntax_base* pt)
{
    if (!is_repeat(pt->type))
        return false;
    const int id = static_cast<re_repeat*>(pt)->id;
    if (id < 0 || id >= 64)
        return true; // ids past 64 are never recorded, so always count as entered
    return (m_bad_repeats & (std::uint64_t(1) << id)) != 0;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::set_bad_repeat(re_syntax_base* pt)
{
    if (!is_repeat(pt->type))
        return;
    const int id = static_cast<re_repeat*>(pt)->id;
    if (id >= 0 && id < 64)
        m_bad_repeats |= std::uint64_t(1) << id;
}

template <class charT, class traits>
syntax_element_type basic_regex_creator<charT, traits>::get_repeat_type(re_syntax_base* state)
{
    if (state->type != syntax_element_rep || !has_one_state_body(static_cast<re_repeat*>(state)))
        return state->type;
    const re_syntax_base* body = repeat_body(static_cast<re_repeat*>(state));
    if (body->type == syntax_element_long_set && !static_cast<const re_set_long<m_type>*>(body)->singleton)
        return state->type;
    return specialised_repeat_for(body->type);
}

template <class charT, class traits>
int basic_regex_creator<charT, traits>::calculate_backstep(re_syntax_base* state)
{
    int result = 0;
    while (state) {
        if (state->type == syntax_element_startmark) {
            const int index = static_cast<re_brace*>(state)->index;
            if (index == brace_positive_assert || index == brace_negative_assert)
                state = after_guarded(state); // a nested assertion is zero width
            else if (index == brace_independent)
                state = guarded_body(state);
            else
                state = state->next.p;
            continue;
        }
        if (state->type == syntax_element_endmark) {
            const int index = static_cast<re_brace*>(state)->index;
            if (index == brace_positive_assert || index == brace_negative_assert)
                return result;
            state = state->next.p;
            continue;
        }
        if (state->type == syntax_element_jump) {
            // Only the first alternative is measured; the others are taken to match it.
            state = static_cast<re_jump*>(state)->alt.p;
            continue;
        }
        switch (width_of(state->type)) {
        case state_width::none:
            break;
        case state_width::one:
            if (result == INT_MAX)
                return -1;
            result += 1;
            break;
        case state_width::literal_length: {
            const unsigned length = static_cast<re_literal*>(state)->length;
            if (length > unsigned(INT_MAX - result))
                return -1;
            result += static_cast<int>(length);
            break;
        }
        case state_width::set_elements:
            if (!static_cast<re_set_long<m_type>*>(state)->singleton || result == INT_MAX)
                return -1;
            result += 1;
            break;
        case state_width::unknown:
            return -1;
        }
        state = state->next.p;
    }
    return -1;
}

template <class charT, class traits>
unsigned basic_regex_creator<charT, traits>::get_restart_type(re_syntax_base* state)
{
    while (state && (state->type == syntax_element_startmark || state->type == syntax_element_endmark))
        state = state->next.p;
    return state ? restart_type_for(state->type) : restart_any;
}

template <class charT, class traits>
void basic_regex_creator<charT, traits>::probe_leading_repeat(re_syntax_base* state)
{
    for (; state; state = state->next.p) {
        if (state->type == syntax_element_startmark) {
            if (static_cast<re_brace*>(state)->index < 0)
                return;
            continue;
        }
        if (state->type == syntax_element_endmark || is_position_assertion(state->type))
            continue;
        // A call may run the repeat again later in an attempt, where it must not move the
        // restart point.
        if (is_specialised_repeat(state->type) && !m_has_backrefs && !m_has_calls)
            static_cast<re_repeat*>(state)->leading = true;
        return;
    }
}

// Marks the specialised repeats: the stop bytes of narrow set repeats, and which greedy ones
// are possessive. A greedy specialised repeat that has taken n characters may give them back
// one at a time and let its continuation try each position it passes. Every such position
// holds a character the body took, and unless it is the first position the body could stop at,
// the one before it holds another. When no continuation can begin there, giving back is bound
// to fail, and the repeat is marked possessive. A wider character outside 0-255 passes every
// start map, so no map can rule it out: wide programs mark only repeats of one case-sensitive
// character below 256. No possessive marks in programs with calls: the end of a called group
// returns to a continuation no walk over storage order sees.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::mark_single_repeats()
{
    {
        // These walks have their own budget, linear in the program's size like every other's,
        // so that they never take from the analyses that run after them.
        const std::size_t spent = m_total_steps;
        m_total_steps = 0;
        const bool l_icase = m_icase;
        bool icase = m_icase;
        for (re_syntax_base* state = m_pdata->m_first_state; state; state = state->next.p) {
            if (state->type == syntax_element_toggle_case) {
                icase = static_cast<const re_case*>(state)->icase;
                continue;
            }
            if (state->type == syntax_element_rep) {
                static_cast<re_repeat*>(state)->uncounted = counter_free(static_cast<const re_repeat*>(state));
                continue;
            }
            if (!is_specialised_repeat(state->type))
                continue;
            re_repeat* rep = static_cast<re_repeat*>(state);
            find_stop_bytes(rep);
            if (m_has_calls || !rep->greedy || rep->min >= rep->max)
                continue;
            bool body[256];
            if (!repeat_body_bytes(rep, icase, body))
                continue;
            rep->possessive = continuation_excludes(after_repeat(rep), body, rep->min > 0, icase, 0);
        }
        m_icase = l_icase;
        m_total_steps = spent;
    }
}

// Whether a general repeat needs no iteration counter (re_repeat::uncounted). The body's first
// state past group openings and zero-width tests must take a character on every way through
// it; a counter of a repeat nested in the body would take over the count of its run in the
// previous iteration where this repeat kept none between them, so the body holds none.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::counter_free(const re_repeat* rep) const
{
    if (rep->min != 0 || rep->max != unbounded_repeat || m_has_calls)
        return false;
    const re_syntax_base* const after = after_repeat(rep);
    for (const re_syntax_base* s = repeat_body(rep); s && s != after; s = s->next.p) {
        if (s->type == syntax_element_rep || s->type == syntax_element_recurse)
            return false;
    }
    const re_syntax_base* s = repeat_body(rep);
    while ((s->type == syntax_element_startmark && static_cast<const re_brace*>(s)->index >= 0)
           || s->type == syntax_element_endmark || is_position_assertion(s->type))
        s = s->next.p;
    switch (s->type) {
    case syntax_element_literal:
        return static_cast<const re_literal*>(s)->length > 0;
    case syntax_element_set:
    case syntax_element_long_set:
    case syntax_element_wild:
        return true;
    case syntax_element_dot_rep:
    case syntax_element_char_rep:
    case syntax_element_short_set_rep:
    case syntax_element_long_set_rep:
        return static_cast<const re_repeat*>(s)->min > 0;
    default:
        return false;
    }
}

// The bytes a set repeat's body refuses, when there are one to three and they are the same
// under either case setting: the run then ends exactly at the first of them.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::find_stop_bytes(re_repeat* rep)
{
    rep->stop_count = 0;
    if (rep->type != syntax_element_short_set_rep)
        return;
    typedef typename std::make_unsigned<charT>::type uchar_type;
    const unsigned char* map = single_repeat_body<re_set>(rep)->_map;
    const auto takes = [this, map](unsigned c, bool icase) {
        const charT t = m_traits.translate(static_cast<charT>(c), icase);
        return map[static_cast<unsigned char>(static_cast<uchar_type>(t))] != 0;
    };
    unsigned char stops[3];
    unsigned count = 0;
    for (unsigned c = 0; c < 256; ++c) {
        const bool taken = takes(c, false);
        if (taken != takes(c, true))
            return;
        if (taken)
            continue;
        if (count == 3)
            return;
        stops[count++] = static_cast<unsigned char>(c);
    }
    if (count == 0)
        return;
    std::copy(stops, stops + count, rep->stop_bytes);
    rep->stop_count = static_cast<unsigned char>(count);
}

// body[c]: whether the repeat's one body state takes the byte c under the case setting icase,
// which is the one in storage order at the repeat (as for the start maps the matcher relies
// on). False when the body's characters cannot be listed, or may lie outside 0-255.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::repeat_body_bytes(const re_repeat* rep, bool icase, bool* body)
{
    typedef typename std::make_unsigned<charT>::type uchar_type;
    if constexpr (sizeof(charT) > 1) {
        if (rep->type != syntax_element_char_rep || icase || !plain_translate_is_identity<traits>::value)
            return false;
        const charT what = *reinterpret_cast<const charT*>(single_repeat_body<re_literal>(rep) + 1);
        if (static_cast<uchar_type>(what) > 0xFF)
            return false;
        std::fill(body, body + 256, false);
        body[static_cast<uchar_type>(what)] = true;
        return true;
    } else {
        const auto folds = [this, icase](unsigned c, auto takes) {
            return takes(m_traits.translate(static_cast<charT>(c), icase));
        };
        switch (rep->type) {
        case syntax_element_dot_rep:
            std::fill(body, body + 256, true);
            return true;
        case syntax_element_char_rep: {
            const charT what = *reinterpret_cast<const charT*>(single_repeat_body<re_literal>(rep) + 1);
            for (unsigned c = 0; c < 256; ++c)
                body[c] = folds(c, [what](charT t) { return t == what; });
            return true;
        }
        case syntax_element_short_set_rep: {
            const unsigned char* map = single_repeat_body<re_set>(rep)->_map;
            for (unsigned c = 0; c < 256; ++c)
                body[c] = folds(c, [map](charT t) {
                    return map[static_cast<unsigned char>(static_cast<uchar_type>(t))] != 0;
                });
            return true;
        }
        case syntax_element_long_set_rep: {
            const re_set_long<m_type>* set = single_repeat_body<re_set_long<m_type>>(rep);
            for (unsigned c = 0; c < 256; ++c)
                body[c] = long_set_admits(static_cast<charT>(c), set, *m_pdata, icase);
            return true;
        }
        default:
            return false;
        }
    }
}

// Whether the continuation that begins at state can never match at a position p inside the
// text whose character is a body byte (and, when after_body, whose previous character is one
// too). Zero-width states do not move p: word tests are decided by the body's word bytes, a
// look-ahead's body must match at p as well as what follows it, and every other one is passed.
// The first state that is not zero-width is judged by a start-map walk, a superset of the
// characters a match from there begins with, so an answer of true is never wrong.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::continuation_excludes(const re_syntax_base* state, const bool* body,
                                                               bool after_body, bool icase, unsigned depth)
{
    constexpr unsigned depth_limit = 16; // nested look-aheads followed
    bool all_word = true, no_word = true;
    for (unsigned c = 0; c < 256; ++c) {
        if (body[c]) {
            const bool w = word_byte(c);
            all_word = all_word && w;
            no_word = no_word && !w;
        }
    }
    while (state) {
        if (++m_total_steps > m_total_limit)
            return false;
        switch (state->type) {
        case syntax_element_toggle_case:
            icase = static_cast<const re_case*>(state)->icase;
            state = state->next.p;
            continue;
        case syntax_element_word_boundary:
            // Both neighbours are body bytes: the same side of every word boundary.
            if (after_body && (all_word || no_word))
                return true;
            state = state->next.p;
            continue;
        case syntax_element_within_word:
            if (no_word)
                return true;
            state = state->next.p;
            continue;
        case syntax_element_word_start:
            if (no_word || (after_body && all_word))
                return true;
            state = state->next.p;
            continue;
        case syntax_element_word_end:
            if (all_word || (after_body && no_word))
                return true;
            state = state->next.p;
            continue;
        case syntax_element_startmark: {
            const int index = static_cast<const re_brace*>(state)->index;
            if (index >= 0) {
                state = state->next.p;
                continue;
            }
            if (index == brace_positive_assert && lookbehind_backstep(state) == nullptr) {
                if (depth < depth_limit
                    && continuation_excludes(guarded_body(state), body, after_body, icase, depth + 1))
                    return true;
                state = after_guarded(state);
                continue;
            }
            if (index == brace_positive_assert || index == brace_negative_assert) {
                state = after_guarded(state);
                continue;
            }
            break;
        }
        case syntax_element_endmark: {
            const int index = static_cast<const re_brace*>(state)->index;
            if (index >= 0) {
                state = state->next.p;
                continue;
            }
            // The end of an assertion's or independent sub-expression's body: what the run
            // that evaluates it goes on with is not in storage order.
            if (index != brace_conditional)
                return false;
            break;
        }
        default:
            // A specialised repeat that takes at least one character begins with its body: the
            // body's half of its map, where the whole map also admits what follows it.
            if (is_specialised_repeat(state->type) && static_cast<const re_repeat*>(state)->min > 0) {
                const unsigned char* map = static_cast<const re_repeat*>(state)->_map;
                for (unsigned c = 0; c < 256; ++c) {
                    if (body[c] && (map[c] & mask_next))
                        return false;
                }
                return true;
            }
            break;
        }
        unsigned char map[256] = {};
        unsigned null = 0;
        m_icase = icase;
        start_walk_budget();
        create_startmap(const_cast<re_syntax_base*>(state), map, &null, mask_next);
        for (unsigned c = 0; c < 256; ++c) {
            if (body[c] && (map[c] & mask_next))
                return false;
        }
        return true;
    }
    return false;
}

template <class charT, class traits>
typename basic_regex_creator<charT, traits>::translated_separators
basic_regex_creator<charT, traits>::separator_forms() const
{
    translated_separators result{};
    for (unsigned i = 0; i < separator_count<charT>(); ++i) {
        const charT separator = static_cast<charT>(line_separators[i]);
        result.forms[result.count++] = m_traits.translate(separator, false);
        result.forms[result.count++] = m_traits.translate(separator, true);
    }
    return result;
}

// A separator as the one-character text, under either case setting; and for a set with
// multi-character elements, a separator anywhere in such an element.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::long_set_admits_separator(const re_set_long<m_type>* set,
                                                                   const translated_separators& separators) const
{
    for (unsigned i = 0; i < separator_count<charT>(); ++i) {
        const charT separator = static_cast<charT>(line_separators[i]);
        if (long_set_admits(separator, set, *m_pdata, false) || long_set_admits(separator, set, *m_pdata, true))
            return true;
    }
    if (set->singleton)
        return false;
    long_set_reader<charT> data(set);
    for (unsigned i = 0; i < data.singles(); ++i) {
        const set_string<charT> single = data.next_string();
        for (std::size_t k = 0; k < single.length; ++k) {
            if (separators.has(single.first[k]))
                return true;
        }
    }
    return false;
}

// Fills m_can_cross_line and m_crosses_line_only_by_dot from every state in storage order, so
// that the bodies of repeats, groups and assertions are looked at like any other state.
template <class charT, class traits>
void basic_regex_creator<charT, traits>::compute_line_crossing()
{
    const translated_separators separators = separator_forms();
    bool crosses = false;
    bool by_dot = false;
    for (const re_syntax_base* state = m_pdata->m_first_state; state && !crosses; state = state->next.p) {
        switch (line_reach_of(state->type)) {
        case line_reach::beyond:
            crosses = true;
            break;
        case line_reach::character:
            if (state->type == syntax_element_wild) {
                // The matcher refuses a separator when mask & 3 (or & 2 under
                // match_not_dot_newline) is 0.
                const unsigned mask = static_cast<const re_dot*>(state)->mask;
                if (mask & 2)
                    crosses = true;
                else if (mask & 3)
                    by_dot = true;
            } else {
                crosses = consumes_separator(state, separators);
            }
            break;
        case line_reach::none:
            // A look-behind steps back by the width of its first alternative only; another,
            // shorter alternative could then match text before the line.
            if (opens_guarded_construct(state) && lookbehind_backstep(state) != nullptr) {
                const re_syntax_base* closing = guarded_closing(state);
                for (const re_syntax_base* s = guarded_body(state); s != closing && !crosses; s = s->next.p)
                    crosses = s->type == syntax_element_alt;
            }
            break;
        }
    }
    m_pdata->m_can_cross_line = crosses || by_dot;
    m_pdata->m_crosses_line_only_by_dot = !crosses && by_dot;
}

// Whether a literal, set or long set may consume a line separator, by its record.
template <class charT, class traits>
bool basic_regex_creator<charT, traits>::consumes_separator(const re_syntax_base* state,
                                                            const translated_separators& separators) const
{
    if (state->type == syntax_element_literal) {
        const re_literal* lit = static_cast<const re_literal*>(state);
        const charT* characters = reinterpret_cast<const charT*>(lit + 1);
        for (unsigned i = 0; i < lit->length; ++i) {
            if (separators.has(characters[i]))
                return true;
        }
        return false;
    }
    if (state->type == syntax_element_long_set)
        return long_set_admits_separator(static_cast<const re_set_long<m_type>*>(state), separators);
    assert(state->type == syntax_element_set);
    typedef typename std::make_unsigned<charT>::type uchar_type;
    const re_set* set = static_cast<const re_set*>(state);
    for (unsigned i = 0; i < separators.count; ++i) {
        if (set->_map[static_cast<unsigned char>(static_cast<uchar_type>(separators.forms[i]))])
            return true;
    }
    return false;
}

} // namespace re_detail
} // namespace tavix

#endif
