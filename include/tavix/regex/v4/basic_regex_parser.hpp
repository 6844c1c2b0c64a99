// SPDX-License-Identifier: MIT
// basic_regex_parser: reads a pattern construct by construct and drives the creator it derives
// from. It classifies characters only through the traits object's syntax and escape roles (the
// inline option letters are the one exception), keeps storage offsets rather than pointers, and
// reports every error through fail() with a code and a pattern offset. It never recurses deeper
// than TAVIX_REGEX_MAX_NESTING_DEPTH groups.
#ifndef TAVIX_REGEX_V4_BASIC_REGEX_PARSER_HPP
#define TAVIX_REGEX_V4_BASIC_REGEX_PARSER_HPP

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex_creator.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator
#include <tavix/regex/v4/states.hpp>
#include <tavix/regex/v4/syntax_type.hpp>

// The parser recurses once per group through parse_all, parse_extended, parse_open_paren and
// parse_perl_extension. Routines that only those call but that do not recurse themselves are kept
// out of line, so that their locals (sets, strings, the number stream of the traits' toi) take
// stack only while they run, not once per nesting level.
#if defined(__GNUC__)
#define TAVIX_REGEX_PARSER_LEAF __attribute__((noinline))
#else
#define TAVIX_REGEX_PARSER_LEAF
#endif

namespace tavix {
namespace re_detail {

template <class charT, class traits>
class basic_regex_parser : public basic_regex_creator<charT, traits> {
public:
    typedef basic_regex_creator<charT, traits> creator_type;
    typedef typename creator_type::flag_type flag_type;
    typedef typename creator_type::m_type m_type;
    typedef typename creator_type::string_type string_type;
    typedef typename creator_type::char_set_type char_set_type;

    explicit basic_regex_parser(regex_data<charT, traits>* data);

    // The compile driver: parses [p1, p2) with options f and finishes the program.
    void parse(const charT* p1, const charT* p2, unsigned f);
    void fail(regex_constants::error_type error_code, std::ptrdiff_t position);

    bool parse_all();
    bool parse_extended();
    TAVIX_REGEX_PARSER_LEAF bool parse_literal();
    bool parse_open_paren();
    bool parse_perl_extension();
    TAVIX_REGEX_PARSER_LEAF flag_type parse_options();
    TAVIX_REGEX_PARSER_LEAF bool parse_alt();
    bool unwind_alts(std::ptrdiff_t last_paren_start);
    TAVIX_REGEX_PARSER_LEAF bool parse_repeat(std::size_t low = 0, std::size_t high = unbounded_repeat);
    TAVIX_REGEX_PARSER_LEAF bool parse_repeat_range(bool isbasic);
    TAVIX_REGEX_PARSER_LEAF bool parse_match_any();
    TAVIX_REGEX_PARSER_LEAF bool parse_set();
    bool parse_inner_set(char_set_type& char_set);
    void parse_set_literal(char_set_type& char_set);
    digraph<charT> get_next_set_literal(char_set_type& char_set);
    TAVIX_REGEX_PARSER_LEAF bool parse_extended_escape();
    TAVIX_REGEX_PARSER_LEAF charT unescape_character();
    TAVIX_REGEX_PARSER_LEAF bool parse_backref();
    TAVIX_REGEX_PARSER_LEAF bool parse_QE();

    // POSIX basic syntax and its emacs variant (the basic group); literal syntax needs nothing
    // beyond parse_literal. parse_basic and parse_basic_escape recurse through parse_open_paren.
    bool parse_basic();
    bool parse_basic_escape();
    TAVIX_REGEX_PARSER_LEAF bool add_emacs_code(bool negate);

private:
    typedef bool (basic_regex_parser::*parser_proc_type)();

    basic_regex_parser& operator=(const basic_regex_parser&) = delete;
    basic_regex_parser(const basic_regex_parser&) = delete;

    // Out of line: a wide role lookup searches a map, and inlined at every call site it would
    // give each recursive frame a slot per call (sanitizer builds keep them all apart).
    TAVIX_REGEX_PARSER_LEAF regex_constants::syntax_type syntax_of(charT c) const
    {
        return this->m_traits.syntax_type(c);
    }
    TAVIX_REGEX_PARSER_LEAF regex_constants::escape_syntax_type escape_of(charT c) const
    {
        return this->m_traits.escape_syntax_type(c);
    }
    std::ptrdiff_t offset() const { return m_position - m_base; }
    bool perl_extensions() const
    {
        const flag_type f = this->flags();
        return (f & (regex_constants::syntax_group_mask | regex_constants::no_perl_extensions)) == 0
               || (f & (regex_constants::syntax_group_mask | regex_constants::emacs_extensions))
                      == (regex_constants::basic_group | regex_constants::emacs_extensions);
    }
    bool is_space(charT c) const { return this->m_traits.isctype(c, this->m_mask_space); }
    // The largest code an escape may give: a value the character type cannot hold is refused
    // rather than truncated.
    static long long largest_char_value()
    {
        return sizeof(charT) < sizeof(int) ? (1LL << (CHAR_BIT * sizeof(charT))) - 1
                                           : static_cast<long long>(INT_MAX);
    }
    // Opens one nesting level; false (after failing with error_stack) when that is too deep.
    bool enter_group(std::ptrdiff_t position);
    TAVIX_REGEX_PARSER_LEAF bool append_class_set(m_type mask, bool negate);
    bool parse_perl_group();
    TAVIX_REGEX_PARSER_LEAF std::ptrdiff_t append_jump();
    TAVIX_REGEX_PARSER_LEAF void mark_alt_point();
    static bool is_assert_kind(regex_constants::syntax_type t)
    {
        return t == regex_constants::syntax_equal || t == regex_constants::syntax_not;
    }
    TAVIX_REGEX_PARSER_LEAF int read_number(int radix);

    parser_proc_type m_parser_proc;    // routine of the syntax group
    const charT* m_base;               // start of the pattern; error positions count from here
    const charT* m_end;                // end of the pattern
    const charT* m_position;           // current parse position
    unsigned m_mark_count;             // capturing groups opened so far
    std::ptrdiff_t m_paren_start;      // storage offset of the opening of the group closed last
    std::ptrdiff_t m_alt_insert_point; // storage offset of the start of the current alternative
    bool m_has_case_change;            // an inline option changed icase in the current group
    std::vector<std::ptrdiff_t> m_alt_jumps; // offsets of alternative-ending jumps to patch
    unsigned m_depth;                  // groups open now
    // Storage offset of the condition of the innermost open conditional, -1 outside one: the
    // condition must stay the state right after the conditional's alt, so it cannot repeat.
    std::ptrdiff_t m_condition_point;
    // Storage offset of the endmark of the last (?imsx) group whose options outlast it, -1 when
    // there is none. Such a group cannot repeat: how often its case change ran would decide the
    // case of everything after it, which neither the stored literals nor the start maps can
    // follow.
    std::ptrdiff_t m_option_group_end;
};

template <class charT, class traits>
basic_regex_parser<charT, traits>::basic_regex_parser(regex_data<charT, traits>* data)
    : creator_type(data), m_parser_proc(nullptr), m_base(nullptr), m_end(nullptr), m_position(nullptr),
      m_mark_count(0), m_paren_start(0), m_alt_insert_point(0), m_has_case_change(false), m_depth(0),
      m_condition_point(-1), m_option_group_end(-1)
{
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse(const charT* p1, const charT* p2, unsigned l_flags)
{
    this->init(l_flags);
    m_position = m_base = p1;
    m_end = p2;
    if (p1 == p2) {
        fail(regex_constants::error_empty, 0);
        return;
    }
    switch (l_flags & regex_constants::syntax_group_mask) {
    case regex_constants::perl_group:
        m_parser_proc = &basic_regex_parser::parse_extended;
        break;
    case regex_constants::basic_group:
        m_parser_proc = &basic_regex_parser::parse_basic;
        break;
    case regex_constants::literal:
        m_parser_proc = &basic_regex_parser::parse_literal;
        break;
    default:
        // Basic and literal selected together name no syntax.
        fail(regex_constants::error_bad_pattern, 0);
        return;
    }
    bool result = parse_all();
    unwind_alts(-1);
    // An inline option group at top level may have changed the options.
    this->flags(l_flags);
    if (!result) {
        fail(regex_constants::error_paren, offset());
        return;
    }
    if (this->m_pdata->m_status)
        return;
    this->m_pdata->m_mark_count = 1 + std::size_t(m_mark_count);
    this->finalize(p1, p2);
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::fail(regex_constants::error_type error_code, std::ptrdiff_t position)
{
    if (0 == this->m_pdata->m_status)
        this->m_pdata->m_status = error_code;
    m_position = m_end; // every parse loop ends here
    if (0 == (this->flags() & regex_constants::no_throw)) {
        const std::string message = this->m_traits.error_string(error_code);
        regex_error e(message, error_code, position);
        e.raise();
    }
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_all()
{
    bool result = true;
    while (result && (m_position != m_end))
        result = (this->*m_parser_proc)();
    return result;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_extended()
{
    using namespace regex_constants;
    switch (syntax_of(*m_position)) {
    case syntax_open_mark:
        return parse_open_paren();
    case syntax_close_mark:
        return false;
    case syntax_dollar:
        ++m_position;
        this->append_state((this->flags() & no_multiline) ? syntax_element_buffer_end : syntax_element_end_line);
        return true;
    case syntax_caret:
        ++m_position;
        this->append_state((this->flags() & no_multiline) ? syntax_element_buffer_start
                                                            : syntax_element_start_line);
        return true;
    case syntax_dot:
        return parse_match_any();
    case syntax_star:
    case syntax_plus:
    case syntax_question: {
        if (m_position == m_base) {
            fail(error_badrepeat, 0);
            return false;
        }
        const syntax_type t = syntax_of(*m_position);
        ++m_position;
        if (t == syntax_star)
            return parse_repeat();
        if (t == syntax_plus)
            return parse_repeat(1);
        return parse_repeat(0, 1);
    }
    case syntax_open_set:
        return parse_set();
    case syntax_or:
        return parse_alt();
    case syntax_escape:
        return parse_extended_escape();
    case syntax_hash:
        if ((this->flags() & (free_spacing | no_perl_extensions)) == free_spacing) {
            while (m_position != m_end && !is_separator(*m_position))
                ++m_position;
            if (m_position != m_end)
                ++m_position;
            return true;
        }
        return parse_literal();
    case syntax_open_brace:
        ++m_position;
        return parse_repeat_range(false);
    case syntax_close_brace:
        fail(error_brace, offset());
        return false;
    default:
        return parse_literal();
    }
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_literal()
{
    using namespace regex_constants;
    // Under free spacing (perl syntax with extensions only) unescaped white space is dropped.
    const flag_type mask = syntax_group_mask | no_perl_extensions | free_spacing;
    if (((this->flags() & mask) != free_spacing) || !is_space(*m_position))
        this->append_literal(*m_position);
    ++m_position;
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_match_any()
{
    using namespace regex_constants;
    ++m_position;
    re_dot* d = static_cast<re_dot*>(this->append_state(syntax_element_wild, sizeof(re_dot)));
    if (this->flags() & dot_excludes_newline)
        d->mask = dot_newline_never;
    else if (this->flags() & dot_matches_newline)
        d->mask = dot_newline_always;
    else
        d->mask = dot_newline_per_flags;
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::enter_group(std::ptrdiff_t position)
{
    if (m_depth >= TAVIX_REGEX_MAX_NESTING_DEPTH) {
        fail(regex_constants::error_stack, position);
        return false;
    }
    ++m_depth;
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_open_paren()
{
    using namespace regex_constants;
    const std::ptrdiff_t open_position = offset();
    if (++m_position == m_end) {
        fail(error_paren, offset());
        return false;
    }
    if (perl_extensions() && syntax_of(*m_position) == syntax_question)
        return parse_perl_extension();
    if (!enter_group(open_position))
        return false;

    unsigned markid = 0;
    if (0 == (this->flags() & nosubs))
        markid = ++m_mark_count;
    re_brace* pb = static_cast<re_brace*>(this->append_state(syntax_element_startmark, sizeof(re_brace)));
    pb->index = static_cast<int>(markid);
    const std::ptrdiff_t last_paren_start = this->getoffset(pb);
    const std::ptrdiff_t last_alt_point = m_alt_insert_point;
    this->m_pdata->m_data.align();
    m_alt_insert_point = std::ptrdiff_t(this->m_pdata->m_data.size());
    const flag_type opts = this->flags();
    const bool old_case_change = m_has_case_change;
    m_has_case_change = false;
    const std::ptrdiff_t old_condition_point = m_condition_point;
    m_condition_point = -1;

    parse_all();
    --m_depth;
    m_condition_point = old_condition_point;
    if (!unwind_alts(last_paren_start))
        return false;
    if (m_has_case_change) {
        // The case an inline option changed inside the group ends with it.
        re_case* c = static_cast<re_case*>(this->append_state(syntax_element_toggle_case, sizeof(re_case)));
        c->icase = (opts & icase) != 0;
    }
    this->flags(opts);
    m_has_case_change = old_case_change;
    if (m_position == m_end) {
        fail(error_paren, m_end - m_base);
        return false;
    }
    assert(syntax_of(*m_position) == syntax_close_mark);
    ++m_position;
    pb = static_cast<re_brace*>(this->append_state(syntax_element_endmark, sizeof(re_brace)));
    pb->index = static_cast<int>(markid);
    m_paren_start = last_paren_start;
    m_alt_insert_point = last_alt_point;
    if (markid > 0 && markid < 32)
        this->m_backrefs |= 1u << (markid - 1);
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_perl_extension()
{
    using namespace regex_constants;
    const std::ptrdiff_t open_position = offset() - 1;
    if (++m_position == m_end) {
        fail(error_badrepeat, offset());
        return false;
    }
    if (syntax_of(*m_position) == syntax_hash) {
        // A comment runs to the next closing parenthesis, or to the end.
        while (m_position != m_end && syntax_of(*m_position++) != syntax_close_mark) {
        }
        return true;
    }
    if (!enter_group(open_position))
        return false;
    const bool result = parse_perl_group();
    --m_depth;
    return result;
}

template <class charT, class traits>
std::ptrdiff_t basic_regex_parser<charT, traits>::append_jump()
{
    return this->getoffset(this->append_state(syntax_element_jump, sizeof(re_jump)));
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::mark_alt_point()
{
    this->m_pdata->m_data.align();
    m_alt_insert_point = std::ptrdiff_t(this->m_pdata->m_data.size());
}

// The (? group after its ?, up to and including its closing parenthesis.
template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_perl_group()
{
    using namespace regex_constants;
    int markid = 0;
    std::ptrdiff_t jump_offset = 0;
    re_brace* pb = static_cast<re_brace*>(this->append_state(syntax_element_startmark, sizeof(re_brace)));
    const std::ptrdiff_t last_paren_start = this->getoffset(pb);
    const std::ptrdiff_t last_alt_point = m_alt_insert_point;
    this->m_pdata->m_data.align();
    m_alt_insert_point = std::ptrdiff_t(this->m_pdata->m_data.size());
    const std::ptrdiff_t expected_alt_point = m_alt_insert_point;
    bool restore_flags = true;
    const flag_type old_flags = this->flags();
    bool old_case_change = m_has_case_change;
    m_has_case_change = false;
    const std::ptrdiff_t old_condition_point = m_condition_point;
    m_condition_point = -1;


    switch (syntax_of(*m_position)) {
    case syntax_colon:
        markid = 0;
        ++m_position;
        break;
    case syntax_equal:
    case syntax_not:
        markid = syntax_of(*m_position) == syntax_equal ? brace_positive_assert : brace_negative_assert;
        ++m_position;
        jump_offset = append_jump();
        mark_alt_point();
        break;
    case escape_type_left_word: {
        if (++m_position == m_end) {
            fail(error_badrepeat, offset());
            return false;
        }
        const syntax_type t = syntax_of(*m_position);
        if (!is_assert_kind(t)) {
            fail(error_badrepeat, offset());
            return false;
        }
        markid = t == syntax_equal ? brace_positive_assert : brace_negative_assert;
        ++m_position;
        jump_offset = append_jump();
        this->append_state(syntax_element_backstep, sizeof(re_brace));
        mark_alt_point();
        break;
    }
    case escape_type_right_word:
        markid = brace_independent;
        ++m_position;
        jump_offset = append_jump();
        mark_alt_point();
        break;
    case syntax_open_mark: {
        markid = brace_conditional;
        if (++m_position == m_end) {
            fail(error_badrepeat, offset());
            return false;
        }
        const int v = read_number(10);
        if (v > 0) {
            re_brace* br = static_cast<re_brace*>(this->append_state(syntax_element_assert_backref, sizeof(re_brace)));
            br->index = v;
            if (m_position == m_end || syntax_of(*m_position) != syntax_close_mark) {
                fail(error_badrepeat, offset());
                return false;
            }
            if (++m_position == m_end) {
                fail(error_badrepeat, offset());
                return false;
            }
        } else {
            // The condition is an assertion, compiled below as an ordinary group.
            if (m_position == m_end || syntax_of(*m_position) != syntax_question) {
                fail(error_badrepeat, offset());
                return false;
            }
            if (++m_position == m_end) {
                fail(error_badrepeat, offset());
                return false;
            }
            if (syntax_of(*m_position) == escape_type_left_word) {
                if (++m_position == m_end || !is_assert_kind(syntax_of(*m_position))) {
                    fail(error_badrepeat, offset());
                    return false;
                }
                m_position -= 3;
            } else {
                if (!is_assert_kind(syntax_of(*m_position))) {
                    fail(error_badrepeat, offset());
                    return false;
                }
                m_position -= 2;
            }
        }
        m_condition_point = expected_alt_point;
        break;
    }
    default: {
        // Inline options: (?imsx-imsx) lasts to the end of the enclosing group, (?imsx-imsx:...)
        // to the end of this one.
        const flag_type opts = parse_options();
        if (m_position == m_end)
            return false;
        m_has_case_change = ((opts & icase) != (this->flags() & icase));
        markid = 0;
        const syntax_type t = syntax_of(*m_position);
        if (t == syntax_close_mark) {
            this->flags(opts);
            restore_flags = false;
            old_case_change |= m_has_case_change;
        } else if (t == syntax_colon) {
            this->flags(opts);
            ++m_position;
        } else {
            fail(error_badrepeat, offset());
            return false;
        }
        if (m_has_case_change) {
            re_case* c = static_cast<re_case*>(this->append_state(syntax_element_toggle_case, sizeof(re_case)));
            c->icase = (opts & icase) != 0;
        }
        break;
    }
    }
    static_cast<re_brace*>(this->getaddress(last_paren_start))->index = markid;

    parse_all();
    m_condition_point = old_condition_point;
    if (!unwind_alts(last_paren_start))
        return false;
    if (m_position == m_end) {
        fail(error_paren, m_end - m_base);
        return false;
    }
    assert(syntax_of(*m_position) == syntax_close_mark);
    ++m_position;
    if (restore_flags) {
        if (m_has_case_change) {
            re_case* c = static_cast<re_case*>(this->append_state(syntax_element_toggle_case, sizeof(re_case)));
            c->icase = (old_flags & icase) != 0;
        }
        this->flags(old_flags);
    }
    if (jump_offset) {
        this->m_pdata->m_data.align();
        re_jump* jmp = static_cast<re_jump*>(this->getaddress(jump_offset));
        jmp->alt.i = std::ptrdiff_t(this->m_pdata->m_data.size()) - jump_offset;
        if (this->m_last_state == jmp) {
            fail(error_empty, offset());
            return false;
        }
    }
    if (markid == brace_conditional) {
        re_syntax_base* b = this->getaddress(expected_alt_point);
        if (b->type != syntax_element_alt) {
            // One branch only: the no-branch is empty.
            re_alt* alt = static_cast<re_alt*>(this->insert_state(expected_alt_point, syntax_element_alt, sizeof(re_alt)));
            alt->alt.i = std::ptrdiff_t(this->m_pdata->m_data.size()) - expected_alt_point;
        } else if (this->getaddress(static_cast<re_alt*>(b)->alt.i, b)->type == syntax_element_alt) {
            fail(error_bad_pattern, offset());
            return false;
        }
    }
    pb = static_cast<re_brace*>(this->append_state(syntax_element_endmark, sizeof(re_brace)));
    pb->index = markid;
    if (!restore_flags)
        m_option_group_end = this->getoffset(pb);
    m_paren_start = last_paren_start;
    m_alt_insert_point = last_alt_point;
    m_has_case_change = old_case_change;
    return true;
}

template <class charT, class traits>
typename basic_regex_parser<charT, traits>::flag_type basic_regex_parser<charT, traits>::parse_options()
{
    using namespace regex_constants;
    flag_type f = this->flags();
    auto advance = [&]() {
        if (++m_position == m_end) {
            fail(error_paren, offset());
            return false;
        }
        return true;
    };
    for (;;) {
        const charT c = *m_position;
        if (c == charT('i'))
            f |= icase;
        else if (c == charT('m'))
            f &= ~no_multiline;
        else if (c == charT('s'))
            f = (f | dot_matches_newline) & ~dot_excludes_newline;
        else if (c == charT('x'))
            f |= free_spacing;
        else
            break;
        if (!advance())
            return f;
    }
    if (*m_position == charT('-')) {
        if (!advance())
            return f;
        for (;;) {
            const charT c = *m_position;
            if (c == charT('i'))
                f &= ~icase;
            else if (c == charT('m'))
                f |= no_multiline;
            else if (c == charT('s'))
                f = (f | dot_excludes_newline) & ~dot_matches_newline;
            else if (c == charT('x'))
                f &= ~free_spacing;
            else
                break;
            if (!advance())
                return f;
        }
    }
    return f;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_alt()
{
    using namespace regex_constants;
    if (this->m_last_state == nullptr || this->m_last_state->type == syntax_element_startmark) {
        // An empty first alternative.
        fail(error_empty, offset());
        return false;
    }
    ++m_position;
    re_syntax_base* pj = this->append_state(syntax_element_jump, sizeof(re_jump));
    std::ptrdiff_t jump_offset = this->getoffset(pj);
    re_alt* palt = static_cast<re_alt*>(this->insert_state(m_alt_insert_point, syntax_element_alt, sizeof(re_alt)));
    jump_offset += std::ptrdiff_t(sizeof(re_alt));
    this->m_pdata->m_data.align();
    palt->alt.i = std::ptrdiff_t(this->m_pdata->m_data.size()) - this->getoffset(palt);
    m_alt_insert_point = std::ptrdiff_t(this->m_pdata->m_data.size());
    if (m_has_case_change) {
        // Each alternative starts with the case the previous one ended with.
        re_case* c = static_cast<re_case*>(this->append_state(syntax_element_toggle_case, sizeof(re_case)));
        c->icase = this->m_icase;
    }
    m_alt_jumps.push_back(jump_offset);
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::unwind_alts(std::ptrdiff_t last_paren_start)
{
    if ((m_alt_insert_point == std::ptrdiff_t(this->m_pdata->m_data.size())) && !m_alt_jumps.empty()
        && (m_alt_jumps.back() > last_paren_start)) {
        // An empty last alternative.
        fail(regex_constants::error_empty, offset());
        return false;
    }
    while (!m_alt_jumps.empty() && (m_alt_jumps.back() > last_paren_start)) {
        const std::ptrdiff_t jump_offset = m_alt_jumps.back();
        m_alt_jumps.pop_back();
        this->m_pdata->m_data.align();
        re_jump* jmp = static_cast<re_jump*>(this->getaddress(jump_offset));
        assert(jmp->type == syntax_element_jump);
        jmp->alt.i = std::ptrdiff_t(this->m_pdata->m_data.size()) - jump_offset;
    }
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_repeat(std::size_t low, std::size_t high)
{
    using namespace regex_constants;
    bool greedy = true;
    if (m_position != m_end && perl_extensions() && syntax_of(*m_position) == syntax_question) {
        greedy = false;
        ++m_position;
    }
    if (this->m_last_state == nullptr) {
        fail(error_badrepeat, offset());
        return false;
    }
    std::ptrdiff_t insert_point;
    if (this->m_last_state->type == syntax_element_endmark) {
        if (this->getoffset(this->m_last_state) == m_option_group_end) {
            fail(error_badrepeat, offset());
            return false;
        }
        insert_point = m_paren_start;
    } else if (this->m_last_state->type == syntax_element_literal
               && static_cast<re_literal*>(this->m_last_state)->length > 1) {
        // Only the last character of a literal run repeats: split it off.
        re_literal* lit = static_cast<re_literal*>(this->m_last_state);
        const charT c = reinterpret_cast<charT*>(lit + 1)[lit->length - 1];
        --(lit->length);
        lit = static_cast<re_literal*>(this->append_state(syntax_element_literal, sizeof(re_literal) + sizeof(charT)));
        lit->length = 1;
        *reinterpret_cast<charT*>(lit + 1) = c;
        insert_point = this->getoffset(this->m_last_state);
    } else {
        if (!can_be_repeated(this->m_last_state->type)) {
            fail(error_badrepeat, offset());
            return false;
        }
        insert_point = this->getoffset(this->m_last_state);
    }
    if (insert_point == m_condition_point) {
        // The condition of a conditional cannot repeat.
        fail(error_badrepeat, offset());
        return false;
    }
    // A state before the start of the current alternative is part of the group's opening
    // (its startmark, an assertion's jump or backstep): the repeat has nothing to repeat. Only
    // the basic group repeats the opening startmark of "\(" itself; the alternative then starts
    // after the repeat, so that an alt inserted later stays inside the group.
    const bool repeats_opening = insert_point < m_alt_insert_point;
    if (repeats_opening
        && ((this->flags() & syntax_group_mask) != basic_group
            || this->m_last_state->type != syntax_element_startmark)) {
        fail(error_badrepeat, offset());
        return false;
    }
    re_repeat* rep = static_cast<re_repeat*>(this->insert_state(insert_point, syntax_element_rep, sizeof(re_repeat)));
    rep->min = low;
    rep->max = high;
    rep->greedy = greedy;
    rep->leading = false;
    const std::ptrdiff_t rep_off = this->getoffset(rep);
    re_jump* jmp = static_cast<re_jump*>(this->append_state(syntax_element_jump, sizeof(re_jump)));
    jmp->alt.i = rep_off - this->getoffset(jmp);
    this->m_pdata->m_data.align();
    rep = static_cast<re_repeat*>(this->getaddress(rep_off));
    rep->alt.i = std::ptrdiff_t(this->m_pdata->m_data.size()) - rep_off;
    if (repeats_opening)
        m_alt_insert_point = std::ptrdiff_t(this->m_pdata->m_data.size());
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_repeat_range(bool isbasic)
{
    using namespace regex_constants;
    auto skip_spaces = [&]() {
        while (m_position != m_end && is_space(*m_position))
            ++m_position;
        if (m_position == m_end) {
            fail(error_brace, offset());
            return false;
        }
        return true;
    };
    if (!skip_spaces())
        return false;
    // toi gives -1 both for "no digits" and for a count that does not fit in an int; either way
    // the count is refused.
    int v = this->m_traits.toi(m_position, m_end, 10);
    if (v < 0) {
        fail(error_badbrace, offset());
        return false;
    }
    const std::size_t min = std::size_t(v);
    std::size_t max = min;
    if (!skip_spaces())
        return false;
    if (syntax_of(*m_position) == syntax_comma) {
        ++m_position;
        if (!skip_spaces())
            return false;
        const charT* before = m_position;
        v = this->m_traits.toi(m_position, m_end, 10);
        if (v >= 0) {
            max = std::size_t(v);
        } else if (m_position != before) {
            // A signed negative maximum.
            fail(error_badbrace, offset());
            return false;
        } else {
            // No digits: unbounded. Digits toi could not read (an overflow) fail below, as the
            // closing brace is then missing.
            max = unbounded_repeat;
        }
    }
    if (!skip_spaces())
        return false;
    if (isbasic) {
        if (syntax_of(*m_position) != syntax_escape) {
            fail(error_badbrace, offset());
            return false;
        }
        if (++m_position == m_end) {
            fail(error_brace, offset());
            return false;
        }
    }
    if (syntax_of(*m_position) != syntax_close_brace) {
        fail(error_badbrace, offset());
        return false;
    }
    ++m_position;
    if (min > max) {
        fail(error_range, offset());
        return false;
    }
    return parse_repeat(min, max);
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_set()
{
    using namespace regex_constants;
    ++m_position;
    if (m_position == m_end) {
        fail(error_brack, offset());
        return false;
    }
    char_set_type char_set;
    const charT* const base = m_position; // where ^ negates
    const charT* item_base = m_position;  // where ] is an ordinary element

    while (m_position != m_end) {
        switch (syntax_of(*m_position)) {
        case syntax_caret:
            if (m_position == base) {
                char_set.negate();
                ++m_position;
                item_base = m_position;
            } else {
                parse_set_literal(char_set);
            }
            break;
        case syntax_close_set:
            if (m_position == item_base) {
                parse_set_literal(char_set);
                break;
            }
            ++m_position;
            if (nullptr == this->append_set(char_set)) {
                fail(error_range, offset());
                return false;
            }
            return true;
        case syntax_open_set:
            if (parse_inner_set(char_set))
                break;
            return this->m_pdata->m_status == 0;
        case syntax_escape:
            // A class escape is a class whatever no_escape_in_sets says.
            if (m_position + 1 != m_end) {
                const charT* letter = m_position + 1;
                const escape_syntax_type t = escape_of(*letter);
                if (t == escape_type_class || t == escape_type_not_class) {
                    const m_type m = this->m_traits.lookup_classname(letter, letter + 1);
                    if (m != 0) {
                        if (t == escape_type_not_class) {
                            fail(error_escape, letter - m_base);
                            return false;
                        }
                        char_set.add_class(m);
                        m_position += 2;
                        break;
                    }
                }
            }
            parse_set_literal(char_set);
            break;
        default:
            parse_set_literal(char_set);
            break;
        }
    }
    fail(error_brack, offset());
    return false;
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_set_literal(char_set_type& char_set)
{
    using namespace regex_constants;
    const digraph<charT> start_range = get_next_set_literal(char_set);
    if (m_end == m_position) {
        fail(error_brack, offset());
        return;
    }
    if (syntax_of(*m_position) != syntax_dash) {
        char_set.add_single(start_range);
        return;
    }
    if (m_end == ++m_position) {
        fail(error_brack, offset());
        return;
    }
    if (syntax_of(*m_position) == syntax_close_set) {
        // A dash before the closing bracket is the set's last element.
        --m_position;
        char_set.add_single(start_range);
        return;
    }
    const digraph<charT> end_range = get_next_set_literal(char_set);
    if (this->m_pdata->m_status)
        return;
    char_set.add_range(start_range, end_range);
    if (m_end == m_position)
        return;
    if (syntax_of(*m_position) == syntax_dash) {
        fail(error_range, offset());
        return;
    }
}

template <class charT, class traits>
digraph<charT> basic_regex_parser<charT, traits>::get_next_set_literal(char_set_type& char_set)
{
    using namespace regex_constants;
    digraph<charT> result;
    switch (syntax_of(*m_position)) {
    case syntax_dash:
        if (!char_set.empty()) {
            // Past the first element a dash is an element only at the end of the set.
            ++m_position;
            if (m_position == m_end) {
                fail(error_brack, offset());
                return result;
            }
            if (syntax_of(*m_position) != syntax_close_set) {
                fail(error_range, offset());
                return result;
            }
            --m_position;
        }
        result.first = *m_position++;
        return result;
    case syntax_escape:
        if (this->flags() & no_escape_in_sets) {
            result.first = *m_position++;
            break;
        }
        ++m_position;
        result.first = unescape_character();
        break;
    case syntax_open_set: {
        if (m_end == ++m_position) {
            fail(error_collate, offset());
            return result;
        }
        if (syntax_of(*m_position) != syntax_dot) {
            result.first = *(m_position - 1);
            return result;
        }
        if (m_end == ++m_position) {
            fail(error_collate, offset());
            return result;
        }
        const charT* name_first = m_position;
        // The name holds at least one character, even a dot.
        if (m_end == ++m_position) {
            fail(error_collate, name_first - m_base);
            return result;
        }
        while (m_position != m_end && syntax_of(*m_position) != syntax_dot)
            ++m_position;
        const charT* name_last = m_position;
        if (m_end == m_position || m_end == ++m_position || syntax_of(*m_position) != syntax_close_set) {
            fail(error_collate, name_first - m_base);
            return result;
        }
        ++m_position;
        const string_type s = this->m_traits.lookup_collatename(name_first, name_last);
        if (s.empty() || s.size() > 2) {
            fail(error_collate, name_first - m_base);
            return result;
        }
        result.first = s[0];
        result.second = s.size() > 1 ? s[1] : charT(0);
        return result;
    }
    default:
        result.first = *m_position++;
        break;
    }
    return result;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_inner_set(char_set_type& char_set)
{
    using namespace regex_constants;
    if (m_end == ++m_position) {
        fail(error_brack, offset());
        return false;
    }
    // Reads a name delimited by the role delim and closed by "delim]"; false after failing.
    auto read_name = [&](syntax_type delim, const charT*& first, const charT*& last) {
        if (m_end == ++m_position) {
            fail(error_brack, offset());
            return false;
        }
        first = m_position;
        if (m_end == ++m_position) {
            fail(error_brack, offset());
            return false;
        }
        while (m_position != m_end && syntax_of(*m_position) != delim)
            ++m_position;
        last = m_position;
        if (m_end == m_position) {
            fail(error_brack, offset());
            return false;
        }
        if (m_end == ++m_position || syntax_of(*m_position) != syntax_close_set) {
            fail(error_brack, offset());
            return false;
        }
        return true;
    };
    switch (syntax_of(*m_position)) {
    case syntax_dot:
        --m_position;
        parse_set_literal(char_set);
        return this->m_pdata->m_status == 0;
    case syntax_colon: {
        if ((this->flags() & (syntax_group_mask | no_class_names)) == (basic_group | no_class_names)) {
            --m_position;
            parse_set_literal(char_set);
            return this->m_pdata->m_status == 0;
        }
        const charT* name_first = nullptr;
        const charT* name_last = nullptr;
        if (!read_name(syntax_colon, name_first, name_last))
            return false;
        const m_type m = this->m_traits.lookup_classname(name_first, name_last);
        if (m == 0) {
            if (char_set.empty() && (name_last - name_first == 1) && (m_position + 1 != m_end)
                && syntax_of(*(m_position + 1)) == syntax_close_set) {
                const escape_syntax_type t = escape_of(*name_first);
                if (t == escape_type_left_word || t == escape_type_right_word) {
                    m_position += 2;
                    this->append_state(t == escape_type_left_word ? syntax_element_word_start
                                                                  : syntax_element_word_end);
                    return false;
                }
            }
            fail(error_ctype, name_first - m_base);
            return false;
        }
        char_set.add_class(m);
        ++m_position;
        return true;
    }
    case syntax_equal: {
        const charT* name_first = nullptr;
        const charT* name_last = nullptr;
        if (!read_name(syntax_equal, name_first, name_last))
            return false;
        const string_type s = this->m_traits.lookup_collatename(name_first, name_last);
        if (s.empty() || s.size() > 2) {
            fail(error_collate, name_first - m_base);
            return false;
        }
        char_set.add_equivalent(digraph<charT>(s[0], s.size() > 1 ? s[1] : charT(0)));
        ++m_position;
        return true;
    }
    default:
        --m_position;
        parse_set_literal(char_set);
        return this->m_pdata->m_status == 0;
    }
}

template <class charT, class traits>
int basic_regex_parser<charT, traits>::read_number(int radix)
{
    return this->m_traits.toi(m_position, m_end, radix);
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::append_class_set(m_type mask, bool negate)
{
    char_set_type char_set;
    if (negate)
        char_set.negate();
    char_set.add_class(mask);
    if (nullptr == this->append_set(char_set)) {
        fail(regex_constants::error_ctype, offset());
        return false;
    }
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_extended_escape()
{
    using namespace regex_constants;
    if (++m_position == m_end) {
        fail(error_escape, offset());
        return false;
    }
    const escape_syntax_type t = escape_of(*m_position);
    switch (t) {
    case escape_type_class:
    case escape_type_not_class: {
        const m_type m = this->m_traits.lookup_classname(m_position, m_position + 1);
        if (m != 0) {
            if (!append_class_set(m, t == escape_type_not_class))
                return false;
            ++m_position;
            return true;
        }
        // Not a class name: the letter stands for itself.
        this->append_literal(unescape_character());
        return this->m_pdata->m_status == 0;
    }
    case escape_type_backref:
        return parse_backref();
    case escape_type_word_assert:
        ++m_position;
        this->append_state(syntax_element_word_boundary);
        return true;
    case escape_type_not_word_assert:
        ++m_position;
        this->append_state(syntax_element_within_word);
        return true;
    case escape_type_left_word:
        ++m_position;
        this->append_state(syntax_element_word_start);
        return true;
    case escape_type_right_word:
        ++m_position;
        this->append_state(syntax_element_word_end);
        return true;
    case escape_type_start_buffer:
        ++m_position;
        this->append_state(syntax_element_buffer_start);
        return true;
    case escape_type_end_buffer:
        ++m_position;
        this->append_state(syntax_element_buffer_end);
        return true;
    case escape_type_X:
        ++m_position;
        this->append_state(syntax_element_combining);
        return true;
    case escape_type_Z:
        ++m_position;
        this->append_state(syntax_element_soft_buffer_end);
        return true;
    case escape_type_G:
        ++m_position;
        this->append_state(syntax_element_restart_continue);
        return true;
    case escape_type_C:
        return parse_match_any();
    case escape_type_Q:
        return parse_QE();
    case escape_type_property:
    case escape_type_not_property: {
        if (++m_position == m_end) {
            fail(error_escape, offset());
            return false;
        }
        const charT* name_first;
        const charT* name_last;
        if (syntax_of(*m_position) == syntax_open_brace) {
            name_first = ++m_position;
            while (m_position != m_end && syntax_of(*m_position) != syntax_close_brace)
                ++m_position;
            if (m_position == m_end) {
                fail(error_escape, offset());
                return false;
            }
            name_last = m_position++;
        } else {
            name_first = m_position;
            name_last = ++m_position;
        }
        const m_type m = this->m_traits.lookup_classname(name_first, name_last);
        if (m == 0) {
            fail(error_ctype, name_first - m_base);
            return false;
        }
        return append_class_set(m, t == escape_type_not_property);
    }
    default:
        this->append_literal(unescape_character());
        return this->m_pdata->m_status == 0;
    }
}

template <class charT, class traits>
charT basic_regex_parser<charT, traits>::unescape_character()
{
    using namespace regex_constants;
    charT result(0);
    if (m_position == m_end) {
        fail(error_escape, offset());
        return result;
    }
    switch (escape_of(*m_position)) {
    case escape_type_control_a:
        result = charT(7);
        break;
    case escape_type_word_assert: // only reached inside a set: the backspace
        result = charT(8);
        break;
    case escape_type_control_f:
        result = charT(12);
        break;
    case escape_type_control_n:
        result = charT(10);
        break;
    case escape_type_control_r:
        result = charT(13);
        break;
    case escape_type_control_t:
        result = charT(9);
        break;
    case escape_type_control_v:
        result = charT(11);
        break;
    case escape_type_e:
        result = charT(27);
        break;
    case escape_type_ascii_control:
        if (++m_position == m_end) {
            fail(error_escape, offset());
            return result;
        }
        result = static_cast<charT>(static_cast<int>(*m_position) % 32);
        break;
    case escape_type_hex:
        if (++m_position == m_end) {
            fail(error_escape, offset());
            return result;
        }
        if (syntax_of(*m_position) == syntax_open_brace) {
            if (++m_position == m_end) {
                fail(error_badbrace, offset());
                return result;
            }
            const int v = this->m_traits.toi(m_position, m_end, 16);
            if (v < 0 || v > largest_char_value() || m_position == m_end
                || syntax_of(*m_position) != syntax_close_brace) {
                fail(error_badbrace, offset());
                return result;
            }
            ++m_position;
            return static_cast<charT>(v);
        } else {
            const charT* end = m_position + std::min<std::ptrdiff_t>(2, m_end - m_position);
            const int v = this->m_traits.toi(m_position, end, 16);
            if (v < 0) {
                fail(error_escape, offset());
                return result;
            }
            return static_cast<charT>(v);
        }
    case escape_type_decimal: {
        // Octal: a 0 and up to three more octal digits.
        const std::ptrdiff_t start = offset();
        const charT* first = m_position;
        if (this->m_traits.toi(first, first + 1, 8) != 0) {
            fail(error_escape, start);
            return result;
        }
        const charT* end = m_position + std::min<std::ptrdiff_t>(4, m_end - m_position);
        const int v = this->m_traits.toi(m_position, end, 8);
        if (v < 0 || v > largest_char_value()) {
            fail(error_escape, start);
            return result;
        }
        return static_cast<charT>(v);
    }
    case escape_type_named_char: {
        ++m_position;
        if (m_position == m_end || syntax_of(*m_position) != syntax_open_brace) {
            fail(error_escape, offset());
            return result;
        }
        const charT* name_first = ++m_position;
        while (m_position != m_end && syntax_of(*m_position) != syntax_close_brace)
            ++m_position;
        if (m_position == m_end) {
            fail(error_escape, offset());
            return result;
        }
        const string_type s = this->m_traits.lookup_collatename(name_first, m_position);
        if (s.empty()) {
            fail(error_collate, offset());
            return result;
        }
        if (s.size() != 1) {
            fail(error_escape, offset());
            return result;
        }
        ++m_position;
        return s[0];
    }
    default:
        result = *m_position;
        break;
    }
    ++m_position;
    return result;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_backref()
{
    using namespace regex_constants;
    const charT* pc = m_position;
    const int i = this->m_traits.toi(pc, pc + 1, 10);
    if (i == 0 || (((this->flags() & syntax_group_mask) == perl_group) && (this->flags() & no_backrefs))) {
        // An octal escape.
        const charT c = unescape_character();
        if (this->m_pdata->m_status)
            return false;
        this->append_literal(c);
        return true;
    }
    if (i > 0 && (this->m_backrefs & (1u << (i - 1)))) {
        m_position = pc;
        re_brace* pb = static_cast<re_brace*>(this->append_state(syntax_element_backref, sizeof(re_brace)));
        pb->index = i;
        return true;
    }
    fail(error_backref, offset());
    return false;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_QE()
{
    using namespace regex_constants;
    ++m_position; // the Q
    const charT* start = m_position;
    const charT* end;
    for (;;) {
        while (m_position != m_end && syntax_of(*m_position) != syntax_escape)
            ++m_position;
        if (m_position == m_end) {
            end = m_position; // the quoted text runs to the end of the pattern
            break;
        }
        if (++m_position == m_end) {
            fail(error_escape, offset());
            return false;
        }
        if (escape_of(*m_position) == escape_type_E) {
            ++m_position;
            end = m_position - 2;
            break;
        }
        // Any other escape is quoted text too, backslash included.
        ++m_position;
    }
    for (; start != end; ++start)
        this->append_literal(*start);
    return true;
}

// ---- basic and emacs syntax -------------------------------------------------------------------
//
// Most operators are written with a backslash; the basic-group modifiers decide which escaped and
// unescaped characters act as operators. Groups, alternation, repeats, back-references and sets
// go through the same routines as the extended syntax, so their states and errors are the same.

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_basic()
{
    using namespace regex_constants;
    switch (syntax_of(*m_position)) {
    case syntax_dollar:
        ++m_position;
        this->append_state(syntax_element_end_line);
        return true;
    case syntax_caret:
        ++m_position;
        this->append_state(syntax_element_start_line);
        return true;
    case syntax_dot:
        return parse_match_any();
    case syntax_star:
        // With nothing before it to repeat, a star is an ordinary character.
        if (this->m_last_state == nullptr || this->m_last_state->type == syntax_element_start_line)
            return parse_literal();
        ++m_position;
        return parse_repeat();
    case syntax_plus:
    case syntax_question: {
        if (0 == (this->flags() & emacs_extensions) || this->m_last_state == nullptr
            || this->m_last_state->type == syntax_element_start_line)
            return parse_literal();
        const bool plus = syntax_of(*m_position) == syntax_plus;
        ++m_position;
        return plus ? parse_repeat(1) : parse_repeat(0, 1);
    }
    case syntax_open_set:
        return parse_set();
    case syntax_escape:
        return parse_basic_escape();
    default:
        return parse_literal();
    }
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_basic_escape()
{
    using namespace regex_constants;
    if (++m_position == m_end) {
        fail(error_escape, offset());
        return false;
    }
    const flag_type f = this->flags();
    const bool emacs = (f & emacs_extensions) != 0;
    syntax_element_type assertion = syntax_element_word_boundary;
    switch (escape_of(*m_position)) {
    case syntax_open_mark:
        return parse_open_paren();
    case syntax_close_mark:
        // Left on the ")" for the group being closed (or for parse to report at top level).
        return false;
    case syntax_plus:
    case syntax_question: {
        if (0 == (f & escaped_plus_question))
            return parse_literal();
        const bool plus = escape_of(*m_position) == syntax_plus;
        ++m_position;
        return plus ? parse_repeat(1) : parse_repeat(0, 1);
    }
    case syntax_or:
        return (f & escaped_bar) ? parse_alt() : parse_literal();
    case syntax_open_brace:
        if (f & no_bounded_repeats)
            return parse_literal();
        ++m_position;
        return parse_repeat_range(true);
    case syntax_close_brace:
        if (f & no_bounded_repeats)
            return parse_literal();
        fail(error_brace, offset());
        return false;
    case escape_type_backref:
        return parse_backref();
    case escape_type_word_assert:
        assertion = syntax_element_word_boundary;
        break;
    case escape_type_not_word_assert:
        assertion = syntax_element_within_word;
        break;
    case escape_type_left_word:
        assertion = syntax_element_word_start;
        break;
    case escape_type_right_word:
        assertion = syntax_element_word_end;
        break;
    case escape_type_start_buffer:
        assertion = syntax_element_buffer_start;
        break;
    case escape_type_end_buffer:
        assertion = syntax_element_buffer_end;
        break;
    default: {
        if (!emacs)
            return parse_literal();
        // The emacs escapes are told apart by the letter itself, not by its role.
        const charT c = *m_position;
        if (c == charT('w') || c == charT('W')) {
            if (!append_class_set(this->m_word_mask, c == charT('W')))
                return false;
            ++m_position;
            return true;
        }
        if (c == charT('s') || c == charT('S'))
            return add_emacs_code(c == charT('S'));
        if (c == charT('c') || c == charT('C')) {
            fail(error_escape, offset());
            return false;
        }
        return parse_literal();
    }
    }
    // One of the assertions above: emacs only, else the letter stands for itself.
    if (!emacs)
        return parse_literal();
    ++m_position;
    this->append_state(assertion);
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::add_emacs_code(bool negate)
{
    using namespace regex_constants;
    if (++m_position == m_end) {
        fail(error_escape, offset());
        return false;
    }
    char_set_type char_set;
    if (negate)
        char_set.negate();
    auto add_chars = [&char_set](const char* chars) {
        for (; *chars; ++chars)
            char_set.add_single(digraph<charT>(charT(*chars)));
    };
    const charT code = *m_position;
    switch (code) {
    case charT(' '):
    case charT('s'):
        char_set.add_class(this->m_mask_space);
        break;
    case charT('w'):
        char_set.add_class(this->m_word_mask);
        break;
    case charT('_'):
        add_chars("$&*+-_<>");
        break;
    case charT('.'): {
        static const charT punct[] = {charT('p'), charT('u'), charT('n'), charT('c'), charT('t')};
        const m_type m = this->m_traits.lookup_classname(punct, punct + 5);
        if (m == 0) {
            fail(error_ctype, offset());
            return false;
        }
        char_set.add_class(m);
        break;
    }
    case charT('('):
        add_chars("([{");
        break;
    case charT(')'):
        add_chars(")]}");
        break;
    case charT('"'):
        add_chars("\"'`");
        break;
    case charT('\''):
        add_chars("',#");
        break;
    case charT('<'):
        add_chars(";");
        break;
    case charT('>'):
        add_chars("\n\f");
        break;
    default:
        fail(error_ctype, offset());
        return false;
    }
    if (nullptr == this->append_set(char_set)) {
        fail(error_ctype, offset());
        return false;
    }
    ++m_position;
    return true;
}

} // namespace re_detail
} // namespace tavix

#endif
