// SPDX-License-Identifier: MIT
// basic_regex_parser: reads a pattern construct by construct and builds the program through the
// operations of the creator it derives from, holding only the storage offsets those hand out. It
// classifies characters only through the traits object's syntax and escape roles (the inline
// option letters are the one exception). The first error ends the parse: fail() throws
// parse_failure, which parse() alone turns into regex_error or the no_throw status. It never
// recurses deeper than TAVIX_REGEX_MAX_NESTING_DEPTH groups.
#ifndef TAVIX_REGEX_V4_BASIC_REGEX_PARSER_HPP
#define TAVIX_REGEX_V4_BASIC_REGEX_PARSER_HPP

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex_creator.hpp>
#include <tavix/regex/v4/control_escape.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/group_names.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator
#include <tavix/regex/v4/states.hpp>
#include <tavix/regex/v4/syntax_type.hpp>

namespace tavix {
namespace re_detail {

// What fail() throws: the first error of a parse. Only parse() catches it, so no routine has to
// unwind after an error, and nothing is appended once one has been found.
struct parse_failure {
    regex_constants::error_type code;
    std::ptrdiff_t position; // in characters from the start of the pattern
};

template <class charT, class traits>
class basic_regex_parser : public basic_regex_creator<charT, traits> {
public:
    typedef basic_regex_creator<charT, traits> creator_type;
    typedef typename creator_type::flag_type flag_type;
    typedef typename creator_type::m_type m_type;
    typedef typename creator_type::string_type string_type;
    typedef typename creator_type::char_set_type char_set_type;

    explicit basic_regex_parser(regex_data<charT, traits>* data);

    // The compile driver: parses [p1, p2) with options f and finishes the program. A malformed
    // pattern raises regex_error, or under no_throw leaves its code as the status and no states.
    void parse(const charT* p1, const charT* p2, unsigned f);
    [[noreturn]] void fail(regex_constants::error_type error_code, std::ptrdiff_t position);

    bool parse_all();
    bool parse_extended();
    TAVIX_REGEX_PARSER_LEAF bool parse_literal();
    bool parse_open_paren();
    bool parse_perl_extension();
    TAVIX_REGEX_PARSER_LEAF flag_type parse_options();
    TAVIX_REGEX_PARSER_LEAF bool parse_alt();
    void unwind_alts(std::ptrdiff_t last_paren_start);
    TAVIX_REGEX_PARSER_LEAF bool parse_repeat(std::size_t low = 0, std::size_t high = unbounded_repeat);
    TAVIX_REGEX_PARSER_LEAF bool parse_repeat_range(bool isbasic);
    TAVIX_REGEX_PARSER_LEAF bool parse_match_any();
    TAVIX_REGEX_PARSER_LEAF bool parse_set();
    bool parse_inner_set(char_set_type& char_set);
    void parse_set_literal(char_set_type& char_set);
    digraph<charT> get_next_set_literal(char_set_type& char_set);
    TAVIX_REGEX_PARSER_LEAF bool parse_extended_escape();
    TAVIX_REGEX_PARSER_LEAF charT unescape_character();
    TAVIX_REGEX_PARSER_LEAF m_type read_property(bool negated);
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
    // Free spacing applies to perl syntax with its extensions only.
    bool free_spacing_on() const
    {
        const flag_type mask = regex_constants::syntax_group_mask | regex_constants::no_perl_extensions
                               | regex_constants::free_spacing;
        return (this->flags() & mask) == regex_constants::free_spacing;
    }
    bool perl_extensions() const
    {
        const flag_type f = this->flags();
        return (f & (regex_constants::syntax_group_mask | regex_constants::no_perl_extensions)) == 0
               || (f & (regex_constants::syntax_group_mask | regex_constants::emacs_extensions))
                      == (regex_constants::basic_group | regex_constants::emacs_extensions);
    }
    bool is_space(charT c) const { return this->m_traits.isctype(c, this->m_mask_space); }
    // The largest code an escape may give: a value the character type cannot hold is refused
    // rather than truncated, and so is one past the traits' largest code when it states one.
    static long long largest_char_value()
    {
        const long long by_type = sizeof(charT) < sizeof(int) ? (1LL << (CHAR_BIT * sizeof(charT))) - 1
                                                              : static_cast<long long>(INT_MAX);
        if constexpr (re_detail::has_largest_code<traits>::value)
            return std::min<long long>(by_type, traits::largest_code);
        else
            return by_type;
    }
    void parse_program(const charT* p1, const charT* p2, unsigned f);
    // Opens one nesting level; fails with error_stack when that is too deep.
    void enter_group(std::ptrdiff_t position);
    TAVIX_REGEX_PARSER_LEAF void append_class_set(m_type mask, bool negate);
    void parse_perl_group();
    static bool is_assert_kind(regex_constants::syntax_type t)
    {
        return t == regex_constants::syntax_equal || t == regex_constants::syntax_not;
    }
    TAVIX_REGEX_PARSER_LEAF int read_number(int radix);
    TAVIX_REGEX_PARSER_LEAF charT read_braced_code(int radix);
    TAVIX_REGEX_PARSER_LEAF bool parse_numbered_ref();

    // Group names: a letter or underscore (any word character but a digit), then word
    // characters.
    bool is_name_start(charT c) const { return is_name_char(c) && syntax_of(c) != regex_constants::syntax_digit; }
    bool is_name_char(charT c) const { return this->m_traits.isctype(c, this->m_word_mask); }
    // Reads a name at the current position up to terminator and steps past the terminator.
    TAVIX_REGEX_PARSER_LEAF string_type read_group_name(charT terminator);
    // The capture number of a named group opened so far, -1 for none.
    int find_group_name(const string_type& name) const
    {
        return m_names ? m_names->first_index(name.data(), name.data() + name.size()) : -1;
    }
    // Opens the number of a named group and records its name; 0 (no capture) under nosubs.
    TAVIX_REGEX_PARSER_LEAF int open_named_group(const string_type& name, std::ptrdiff_t name_position);
    // Reads the name of a group being opened, up to terminator, and opens its number. Out of
    // line, as the next one is, so that the name takes no room in the recursive frames.
    TAVIX_REGEX_PARSER_LEAF int parse_named_group(charT terminator);
    // The condition of (?(<name>)...), (?('name')...) or (?(name)...), from the opener on, up to
    // and including its ")".
    TAVIX_REGEX_PARSER_LEAF void parse_named_condition();
    TAVIX_REGEX_PARSER_LEAF void append_named_backref(const string_type& name, std::ptrdiff_t name_position);
    TAVIX_REGEX_PARSER_LEAF bool parse_named_ref();
    // (?P=name): a back-reference written as a group.
    TAVIX_REGEX_PARSER_LEAF bool parse_python_extension();
    // Calls: (?R), (?n), (?+n), (?-n), (?&name), (?P>name), from the character after "(?";
    // false, having read nothing, for every other group.
    TAVIX_REGEX_PARSER_LEAF bool parse_call();
    // The alternatives of a branch reset, up to its ")"; out of line, so that what it saves
    // takes room in the recursive frames only for branch resets.
    void parse_branch_reset_body();
    static constexpr unsigned no_branch_reset = ~0u;
    // The condition of (?(R)...), (?(Rn)...) or (?(R&name)...), from the R on.
    TAVIX_REGEX_PARSER_LEAF void parse_recursion_condition();
    // A group a call or recursion condition names, resolved once the whole pattern is read,
    // since a call may come before its group.
    struct call_reference {
        std::ptrdiff_t position; // of the number or name, for the error
        int number;              // the group, when not named; -1 for "any" (a bare R)
        string_type name;        // the group's name, or empty
    };
    int add_call_reference(std::ptrdiff_t position, int number, const string_type& name = string_type())
    {
        m_call_references.push_back(call_reference{position, number, name});
        return static_cast<int>(m_call_references.size() - 1);
    }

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
    // Storage offset of the endmark that closes the last possessive repeat, -1 when there is
    // none. A possessive repeat cannot repeat again, as a plain repeat cannot.
    std::ptrdiff_t m_possessive_end;
    // The names met so far, handed to the program when the parse succeeds; null while none.
    std::shared_ptr<group_name_table<charT>> m_names;
    // For each entry of m_names, the outermost branch reset it stands in (a serial, 0 for
    // none): a name may only be used again inside the same one.
    std::vector<unsigned> m_name_scopes;
    unsigned m_branch_reset_scope;  // serial of the outermost open branch reset, 0 outside one
    unsigned m_branch_reset_serial; // branch resets opened so far
    unsigned m_lookaround_depth;    // look-aheads and look-behinds open now: no \K in them
    // The nesting level (m_depth) of the innermost open branch reset, whose every alternative
    // numbers its groups from m_reset_first_mark; m_reset_last_mark is the highest number one
    // has reached. An alternative at that level belongs to the reset; no_branch_reset outside.
    unsigned m_reset_depth;
    unsigned m_reset_first_mark;
    unsigned m_reset_last_mark;
    std::vector<call_reference> m_call_references; // by the index the states hold meanwhile
};

template <class charT, class traits>
basic_regex_parser<charT, traits>::basic_regex_parser(regex_data<charT, traits>* data)
    : creator_type(data), m_parser_proc(nullptr), m_base(nullptr), m_end(nullptr), m_position(nullptr),
      m_mark_count(0), m_paren_start(0), m_alt_insert_point(0), m_has_case_change(false), m_depth(0),
      m_condition_point(-1), m_option_group_end(-1), m_possessive_end(-1), m_branch_reset_scope(0),
      m_branch_reset_serial(0), m_lookaround_depth(0), m_reset_depth(no_branch_reset), m_reset_first_mark(0),
      m_reset_last_mark(0)
{
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse(const charT* p1, const charT* p2, unsigned l_flags)
{
    try {
        parse_program(p1, p2, l_flags);
    } catch (const parse_failure& failure) {
        // An inline option group may have changed the options; the failed expression keeps the
        // ones it was compiled with.
        this->flags(l_flags);
        this->discard_program();
        this->m_pdata->m_status = failure.code;
        if (l_flags & regex_constants::no_throw)
            return;
        const std::string message = this->m_traits.error_string(failure.code);
        regex_error e(message, failure.code, failure.position);
        e.raise();
    }
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_program(const charT* p1, const charT* p2, unsigned l_flags)
{
    this->init(l_flags);
    m_position = m_base = p1;
    m_end = p2;
    if (p1 == p2)
        fail(regex_constants::error_empty, 0);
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
    }
    // parse_all stops early only at a ")" that closes no group.
    const bool result = parse_all();
    unwind_alts(-1);
    // An inline option group at top level may have changed the options.
    this->flags(l_flags);
    if (!result)
        fail(regex_constants::error_paren, offset());
    this->m_pdata->m_mark_count = 1 + std::size_t(m_mark_count);
    this->resolve_call_indices([this](int id) {
        const call_reference& ref = m_call_references[std::size_t(id)];
        if (ref.name.empty() && ref.number < 0)
            return -1;
        const int index = ref.name.empty() ? ref.number : find_group_name(ref.name);
        if (index < 0 || index > static_cast<int>(m_mark_count))
            fail(regex_constants::error_backref, ref.position);
        return index;
    });
    this->finalize(p1, p2);
    this->m_pdata->m_group_names = m_names;
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::fail(regex_constants::error_type error_code, std::ptrdiff_t position)
{
    throw parse_failure{error_code, position};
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
        if (m_position == m_base)
            fail(error_badrepeat, 0);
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
    default:
        return parse_literal();
    }
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_literal()
{
    using namespace regex_constants;
    // Under free spacing unescaped white space is dropped.
    if (!free_spacing_on() || !is_space(*m_position))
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
void basic_regex_parser<charT, traits>::enter_group(std::ptrdiff_t position)
{
    if (m_depth >= TAVIX_REGEX_MAX_NESTING_DEPTH)
        fail(regex_constants::error_stack, position);
    ++m_depth;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_open_paren()
{
    using namespace regex_constants;
    const std::ptrdiff_t open_position = offset();
    if (++m_position == m_end)
        fail(error_paren, offset());
    if (perl_extensions() && syntax_of(*m_position) == syntax_question)
        return parse_perl_extension();
    enter_group(open_position);

    unsigned markid = 0;
    if (0 == (this->flags() & nosubs))
        markid = ++m_mark_count;
    const std::ptrdiff_t last_paren_start = this->append_brace(syntax_element_startmark, static_cast<int>(markid));
    const std::ptrdiff_t last_alt_point = m_alt_insert_point;
    m_alt_insert_point = this->align_end();
    const flag_type opts = this->flags();
    const bool old_case_change = m_has_case_change;
    m_has_case_change = false;
    const std::ptrdiff_t old_condition_point = m_condition_point;
    m_condition_point = -1;

    parse_all();
    --m_depth;
    m_condition_point = old_condition_point;
    unwind_alts(last_paren_start);
    // The case an inline option changed inside the group ends with it.
    if (m_has_case_change)
        this->append_toggle_case((opts & icase) != 0);
    this->flags(opts);
    m_has_case_change = old_case_change;
    if (m_position == m_end)
        fail(error_paren, m_end - m_base);
    assert(syntax_of(*m_position) == syntax_close_mark);
    ++m_position;
    this->close_group(static_cast<int>(markid));
    m_paren_start = last_paren_start;
    m_alt_insert_point = last_alt_point;
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_perl_extension()
{
    using namespace regex_constants;
    const std::ptrdiff_t open_position = offset() - 1;
    if (++m_position == m_end)
        fail(error_badrepeat, offset());
    if (syntax_of(*m_position) == syntax_hash) {
        // A comment runs to the next closing parenthesis, or to the end.
        while (m_position != m_end && syntax_of(*m_position++) != syntax_close_mark) {
        }
        return true;
    }
    if (*m_position == charT('P') && m_position + 1 != m_end && m_position[1] == charT('='))
        return parse_python_extension();
    if (parse_call())
        return true;
    enter_group(open_position);
    parse_perl_group();
    --m_depth;
    return true;
}

// The (? group after its ?, up to and including its closing parenthesis.
template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_perl_group()
{
    using namespace regex_constants;
    int markid = 0;
    bool branch_reset = false;
    std::ptrdiff_t jump_offset = -1; // the jump over an assertion or independent body, if any
    // The index is known once the kind of group has been read.
    const std::ptrdiff_t last_paren_start = this->append_brace(syntax_element_startmark, 0);
    const std::ptrdiff_t last_alt_point = m_alt_insert_point;
    m_alt_insert_point = this->align_end();
    const std::ptrdiff_t expected_alt_point = m_alt_insert_point;
    bool restore_flags = true;
    const flag_type old_flags = this->flags();
    bool old_case_change = m_has_case_change;
    m_has_case_change = false;
    const std::ptrdiff_t old_condition_point = m_condition_point;
    m_condition_point = -1;

    // Named groups: (?'name'...) and (?P<name>...); (?<name>...) is told from a look-behind below.
    const bool quoted_name = *m_position == charT('\'');
    if (quoted_name || *m_position == charT('P')) {
        if (!quoted_name && (++m_position == m_end || syntax_of(*m_position) != escape_type_left_word))
            fail(error_badrepeat, offset());
        ++m_position;
        markid = parse_named_group(quoted_name ? charT('\'') : charT('>'));
        this->set_brace_index(last_paren_start, markid);
        // The group's body follows the switch, which is skipped for it.
    } else switch (syntax_of(*m_position)) {
    case syntax_colon:
        markid = 0;
        ++m_position;
        break;
    case syntax_or:
        markid = 0;
        branch_reset = true;
        ++m_position;
        break;
    case syntax_equal:
    case syntax_not:
        markid = syntax_of(*m_position) == syntax_equal ? brace_positive_assert : brace_negative_assert;
        ++m_position;
        jump_offset = this->append_jump();
        m_alt_insert_point = this->align_end();
        break;
    case escape_type_left_word: {
        if (++m_position == m_end)
            fail(error_badrepeat, offset());
        const syntax_type t = syntax_of(*m_position);
        if (!is_assert_kind(t) && is_name_start(*m_position)) {
            markid = parse_named_group(charT('>'));
            break;
        }
        if (!is_assert_kind(t))
            fail(error_badrepeat, offset());
        markid = t == syntax_equal ? brace_positive_assert : brace_negative_assert;
        ++m_position;
        jump_offset = this->append_jump();
        this->append_brace(syntax_element_backstep, 0); // its width is measured at finalisation
        m_alt_insert_point = this->align_end();
        break;
    }
    case escape_type_right_word:
        markid = brace_independent;
        ++m_position;
        jump_offset = this->append_jump();
        m_alt_insert_point = this->align_end();
        break;
    case syntax_open_mark: {
        markid = brace_conditional;
        if (++m_position == m_end)
            fail(error_badrepeat, offset());
        const charT opener = *m_position;
        const bool delimited = opener == charT('<') || opener == charT('\'');
        if (opener == charT('R') && m_position + 1 != m_end
            && (syntax_of(m_position[1]) == syntax_close_mark || m_position[1] == charT('&')
                || syntax_of(m_position[1]) == syntax_digit)) {
            parse_recursion_condition();
            if (m_position == m_end)
                fail(error_badrepeat, offset());
            m_condition_point = expected_alt_point;
            break;
        }
        if (delimited || is_name_start(opener)) {
            parse_named_condition();
            if (m_position == m_end)
                fail(error_badrepeat, offset());
            m_condition_point = expected_alt_point;
            break;
        }
        const int v = read_number(10);
        if (v > 0) {
            this->append_brace(syntax_element_assert_backref, v);
            if (m_position == m_end || syntax_of(*m_position) != syntax_close_mark)
                fail(error_badrepeat, offset());
            if (++m_position == m_end)
                fail(error_badrepeat, offset());
        } else {
            // The condition is an assertion, compiled below as an ordinary group.
            if (m_position == m_end || syntax_of(*m_position) != syntax_question)
                fail(error_badrepeat, offset());
            if (++m_position == m_end)
                fail(error_badrepeat, offset());
            if (syntax_of(*m_position) == escape_type_left_word) {
                if (++m_position == m_end || !is_assert_kind(syntax_of(*m_position)))
                    fail(error_badrepeat, offset());
                m_position -= 3;
            } else {
                if (!is_assert_kind(syntax_of(*m_position)))
                    fail(error_badrepeat, offset());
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
        }
        if (m_has_case_change)
            this->append_toggle_case((opts & icase) != 0);
        break;
    }
    }
    this->set_brace_index(last_paren_start, markid);

    const bool lookaround = markid == brace_positive_assert || markid == brace_negative_assert;
    m_lookaround_depth += lookaround;
    if (branch_reset)
        parse_branch_reset_body();
    else
        parse_all();
    m_lookaround_depth -= lookaround;
    m_condition_point = old_condition_point;
    unwind_alts(last_paren_start);
    if (m_position == m_end)
        fail(error_paren, m_end - m_base);
    assert(syntax_of(*m_position) == syntax_close_mark);
    ++m_position;
    if (restore_flags) {
        if (m_has_case_change)
            this->append_toggle_case((old_flags & icase) != 0);
        this->flags(old_flags);
    }
    if (jump_offset >= 0) {
        // The jump leads to the closing endmark; with nothing after it the body is empty.
        this->link_jump_to_end(jump_offset);
        if (this->last_state_offset() == jump_offset)
            fail(error_empty, offset());
    }
    if (markid == brace_conditional) {
        const std::size_t branches = this->count_alternatives(expected_alt_point);
        if (branches == 1)
            this->insert_empty_alternative(expected_alt_point); // the no-branch is empty
        else if (branches > 2)
            fail(error_bad_pattern, offset());
    }
    const std::ptrdiff_t endmark = this->close_group(markid);
    if (!restore_flags)
        m_option_group_end = endmark;
    m_paren_start = last_paren_start;
    m_alt_insert_point = last_alt_point;
    m_has_case_change = old_case_change;
}

template <class charT, class traits>
typename basic_regex_parser<charT, traits>::flag_type basic_regex_parser<charT, traits>::parse_options()
{
    using namespace regex_constants;
    flag_type f = this->flags();
    auto advance = [&]() {
        if (++m_position == m_end)
            fail(error_paren, offset());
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
        advance();
    }
    if (*m_position == charT('-')) {
        advance();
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
            advance();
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
    }
    ++m_position;
    if (m_reset_depth == m_depth) {
        m_reset_last_mark = std::max(m_reset_last_mark, m_mark_count);
        m_mark_count = m_reset_first_mark;
    }
    const std::ptrdiff_t jump_offset = this->insert_alternative(m_alt_insert_point);
    m_alt_insert_point = this->align_end();
    // Each alternative starts with the case the previous one ended with.
    if (m_has_case_change)
        this->append_toggle_case(this->m_icase);
    m_alt_jumps.push_back(jump_offset);
    return true;
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::unwind_alts(std::ptrdiff_t last_paren_start)
{
    if ((m_alt_insert_point == this->align_end()) && !m_alt_jumps.empty()
        && (m_alt_jumps.back() > last_paren_start)) {
        // An empty last alternative.
        fail(regex_constants::error_empty, offset());
    }
    while (!m_alt_jumps.empty() && (m_alt_jumps.back() > last_paren_start)) {
        this->link_jump_to_end(m_alt_jumps.back());
        m_alt_jumps.pop_back();
    }
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_repeat(std::size_t low, std::size_t high)
{
    using namespace regex_constants;
    bool greedy = true;
    // A trailing + makes the repeat possessive: it keeps what it matched, as (?>X*) does.
    bool possessive = false;
    // Free spacing, as elsewhere, lets white space stand between a repeat and its modifier.
    const charT* after_repeat = m_position;
    if (free_spacing_on())
        while (m_position != m_end && is_space(*m_position))
            ++m_position;
    if (m_position != m_end && perl_extensions()) {
        const syntax_type t = syntax_of(*m_position);
        if (t == syntax_question || t == syntax_plus) {
            greedy = t != syntax_question;
            possessive = t == syntax_plus;
            ++m_position;
        } else {
            m_position = after_repeat;
        }
    }
    if (this->m_last_state == nullptr)
        fail(error_badrepeat, offset());
    std::ptrdiff_t insert_point;
    if (this->m_last_state->type == syntax_element_endmark) {
        const std::ptrdiff_t endmark = this->last_state_offset();
        if (endmark == m_option_group_end || endmark == m_possessive_end)
            fail(error_badrepeat, offset());
        insert_point = m_paren_start;
    } else if (this->m_last_state->type == syntax_element_literal
               && static_cast<re_literal*>(this->m_last_state)->length > 1) {
        // Only the last character of a literal run repeats: split it off.
        insert_point = this->split_last_character();
    } else {
        if (!can_be_repeated(this->m_last_state->type))
            fail(error_badrepeat, offset());
        insert_point = this->last_state_offset();
    }
    if (insert_point == m_condition_point) {
        // The condition of a conditional cannot repeat.
        fail(error_badrepeat, offset());
    }
    // A state before the start of the current alternative is part of the group's opening
    // (its startmark, an assertion's jump or backstep): the repeat has nothing to repeat. Only
    // the basic group repeats the opening startmark of "\(" itself; the alternative then starts
    // after the repeat, so that an alt inserted later stays inside the group.
    const bool repeats_opening = insert_point < m_alt_insert_point;
    if (repeats_opening
        && ((this->flags() & syntax_group_mask) != basic_group
            || this->m_last_state->type != syntax_element_startmark))
        fail(error_badrepeat, offset());
    this->insert_repeat(insert_point, low, high, greedy);
    if (repeats_opening)
        m_alt_insert_point = this->align_end();
    if (possessive)
        m_possessive_end = this->wrap_independent(insert_point);
    return true;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_repeat_range(bool isbasic)
{
    using namespace regex_constants;
    auto skip_spaces = [&]() {
        while (m_position != m_end && is_space(*m_position))
            ++m_position;
        if (m_position == m_end)
            fail(error_brace, offset());
    };
    skip_spaces();
    // toi gives -1 both for "no digits" and for a count that does not fit in an int; either way
    // the count is refused.
    int v = this->m_traits.toi(m_position, m_end, 10);
    if (v < 0)
        fail(error_badbrace, offset());
    const std::size_t min = std::size_t(v);
    std::size_t max = min;
    skip_spaces();
    if (syntax_of(*m_position) == syntax_comma) {
        ++m_position;
        skip_spaces();
        const charT* before = m_position;
        v = this->m_traits.toi(m_position, m_end, 10);
        if (v >= 0) {
            max = std::size_t(v);
        } else if (m_position != before) {
            // A signed negative maximum.
            fail(error_badbrace, offset());
        } else {
            // No digits: unbounded. Digits toi could not read (an overflow) fail below, as the
            // closing brace is then missing.
            max = unbounded_repeat;
        }
    }
    skip_spaces();
    if (isbasic) {
        if (syntax_of(*m_position) != syntax_escape)
            fail(error_badbrace, offset());
        if (++m_position == m_end)
            fail(error_brace, offset());
    }
    if (syntax_of(*m_position) != syntax_close_brace)
        fail(error_badbrace, offset());
    ++m_position;
    if (min > max)
        fail(error_range, offset());
    return parse_repeat(min, max);
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_set()
{
    using namespace regex_constants;
    ++m_position;
    if (m_position == m_end)
        fail(error_brack, offset());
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
            if (nullptr == this->append_set(char_set))
                fail(error_range, offset());
            return true;
        case syntax_open_set:
            if (parse_inner_set(char_set))
                break;
            return true; // the whole bracket expression was a word assertion
        case syntax_escape:
            // A class escape is a class whatever no_escape_in_sets says.
            if (m_position + 1 != m_end) {
                const charT* letter = m_position + 1;
                const escape_syntax_type t = escape_of(*letter);
                if (t == escape_type_horizontal_space) {
                    this->add_horizontal_spaces(char_set);
                    m_position += 2;
                    break;
                }
                // Complements and sequences cannot stand in a set.
                if (t == escape_type_not_horizontal_space || t == escape_type_line_break)
                    fail(error_escape, letter - m_base);
                if ((t == escape_type_property || t == escape_type_not_property)
                    && !(this->flags() & no_escape_in_sets)) {
                    ++m_position;
                    char_set.add_class(read_property(t == escape_type_not_property));
                    break;
                }
                if (t == escape_type_class || t == escape_type_not_class) {
                    const m_type m = this->m_traits.lookup_classname(letter, letter + 1);
                    if (m != 0) {
                        if (t == escape_type_not_class)
                            fail(error_escape, letter - m_base);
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
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_set_literal(char_set_type& char_set)
{
    using namespace regex_constants;
    const digraph<charT> start_range = get_next_set_literal(char_set);
    if (m_end == m_position)
        fail(error_brack, offset());
    if (syntax_of(*m_position) != syntax_dash) {
        char_set.add_single(start_range);
        return;
    }
    if (m_end == ++m_position)
        fail(error_brack, offset());
    if (syntax_of(*m_position) == syntax_close_set) {
        // A dash before the closing bracket is the set's last element.
        --m_position;
        char_set.add_single(start_range);
        return;
    }
    const digraph<charT> end_range = get_next_set_literal(char_set);
    char_set.add_range(start_range, end_range);
    if (m_end == m_position)
        return;
    if (syntax_of(*m_position) == syntax_dash)
        fail(error_range, offset());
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
            if (m_position == m_end)
                fail(error_brack, offset());
            if (syntax_of(*m_position) != syntax_close_set)
                fail(error_range, offset());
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
        if (m_end == ++m_position)
            fail(error_collate, offset());
        if (syntax_of(*m_position) != syntax_dot) {
            result.first = *(m_position - 1);
            return result;
        }
        if (m_end == ++m_position)
            fail(error_collate, offset());
        const charT* name_first = m_position;
        // The name holds at least one character, even a dot.
        if (m_end == ++m_position)
            fail(error_collate, name_first - m_base);
        while (m_position != m_end && syntax_of(*m_position) != syntax_dot)
            ++m_position;
        const charT* name_last = m_position;
        if (m_end == m_position || m_end == ++m_position || syntax_of(*m_position) != syntax_close_set)
            fail(error_collate, name_first - m_base);
        ++m_position;
        const string_type s = this->m_traits.lookup_collatename(name_first, name_last);
        if (s.empty() || s.size() > 2)
            fail(error_collate, name_first - m_base);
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
    if (m_end == ++m_position)
        fail(error_brack, offset());
    // Reads a name delimited by the role delim and closed by "delim]".
    auto read_name = [&](syntax_type delim, const charT*& first, const charT*& last) {
        if (m_end == ++m_position)
            fail(error_brack, offset());
        first = m_position;
        if (m_end == ++m_position)
            fail(error_brack, offset());
        while (m_position != m_end && syntax_of(*m_position) != delim)
            ++m_position;
        last = m_position;
        if (m_end == m_position)
            fail(error_brack, offset());
        if (m_end == ++m_position || syntax_of(*m_position) != syntax_close_set)
            fail(error_brack, offset());
    };
    switch (syntax_of(*m_position)) {
    case syntax_dot:
        --m_position;
        parse_set_literal(char_set);
        return true;
    case syntax_colon: {
        if ((this->flags() & (syntax_group_mask | no_class_names)) == (basic_group | no_class_names)) {
            --m_position;
            parse_set_literal(char_set);
            return true;
        }
        const charT* name_first = nullptr;
        const charT* name_last = nullptr;
        read_name(syntax_colon, name_first, name_last);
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
        }
        char_set.add_class(m);
        ++m_position;
        return true;
    }
    case syntax_equal: {
        const charT* name_first = nullptr;
        const charT* name_last = nullptr;
        read_name(syntax_equal, name_first, name_last);
        const string_type s = this->m_traits.lookup_collatename(name_first, name_last);
        if (s.empty() || s.size() > 2)
            fail(error_collate, name_first - m_base);
        char_set.add_equivalent(digraph<charT>(s[0], s.size() > 1 ? s[1] : charT(0)));
        ++m_position;
        return true;
    }
    default:
        --m_position;
        parse_set_literal(char_set);
        return true;
    }
}

template <class charT, class traits>
int basic_regex_parser<charT, traits>::read_number(int radix)
{
    return this->m_traits.toi(m_position, m_end, radix);
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::append_class_set(m_type mask, bool negate)
{
    char_set_type char_set;
    if (negate)
        char_set.negate();
    char_set.add_class(mask);
    if (nullptr == this->append_set(char_set))
        fail(regex_constants::error_ctype, offset());
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_extended_escape()
{
    using namespace regex_constants;
    if (++m_position == m_end)
        fail(error_escape, offset());
    const escape_syntax_type t = escape_of(*m_position);
    switch (t) {
    case escape_type_class:
    case escape_type_not_class: {
        const m_type m = this->m_traits.lookup_classname(m_position, m_position + 1);
        if (m != 0) {
            append_class_set(m, t == escape_type_not_class);
            ++m_position;
            return true;
        }
        // Not a class name: the letter stands for itself.
        this->append_literal(unescape_character());
        return true;
    }
    case escape_type_backref:
        return parse_backref();
    case escape_type_numbered_ref:
        return parse_numbered_ref();
    case escape_type_named_ref:
        if (!perl_extensions())
            break;
        return parse_named_ref();
    case escape_type_keep:
        if (!perl_extensions())
            break;
        // What a look-around matches is never part of the match, so it cannot start it.
        if (m_lookaround_depth > 0)
            fail(error_bad_pattern, offset());
        ++m_position;
        this->append_state(syntax_element_keep);
        return true;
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
    case escape_type_horizontal_space:
    case escape_type_not_horizontal_space: {
        ++m_position;
        char_set_type char_set;
        if (t == escape_type_not_horizontal_space)
            char_set.negate();
        this->add_horizontal_spaces(char_set);
        if (nullptr == this->append_set(char_set))
            fail(error_ctype, offset());
        return true;
    }
    case escape_type_line_break:
        ++m_position;
        m_paren_start = this->append_line_break(); // so that a repeat takes the whole break
        return true;
    case escape_type_named_char:
        if (m_position + 1 == m_end || syntax_of(m_position[1]) != syntax_open_brace) {
            // Alone, \N is any character but a line separator, whatever the dot's options.
            ++m_position;
            static_cast<re_dot*>(this->append_state(syntax_element_wild, sizeof(re_dot)))->mask = dot_newline_never;
            return true;
        }
        this->append_literal(unescape_character());
        return true;
    case escape_type_Q:
        return parse_QE();
    case escape_type_property:
    case escape_type_not_property:
        append_class_set(read_property(false), t == escape_type_not_property);
        return true;
    default:
        break;
    }
    this->append_literal(unescape_character());
    return true;
}

// The class of the property named after \p or \P (the position is on that letter), by a name in
// braces or by one letter; leaves the position past the name. negated asks for the complement.
template <class charT, class traits>
typename basic_regex_parser<charT, traits>::m_type basic_regex_parser<charT, traits>::read_property(bool negated)
{
    using namespace regex_constants;
    if (++m_position == m_end)
        fail(error_escape, offset());
    const charT* name_first;
    const charT* name_last;
    if (syntax_of(*m_position) == syntax_open_brace) {
        name_first = ++m_position;
        while (m_position != m_end && syntax_of(*m_position) != syntax_close_brace)
            ++m_position;
        if (m_position == m_end)
            fail(error_escape, offset());
        name_last = m_position++;
    } else {
        name_first = m_position;
        name_last = ++m_position;
    }
    const m_type m = re_detail::lookup_property_class(this->m_traits, name_first, name_last, negated);
    if (m == 0)
        fail(error_ctype, name_first - m_base);
    return m;
}

template <class charT, class traits>
charT basic_regex_parser<charT, traits>::unescape_character()
{
    using namespace regex_constants;
    charT result(0);
    if (m_position == m_end)
        fail(error_escape, offset());
    const escape_syntax_type role = escape_of(*m_position);
    const int control = control_escape_by_role(role);
    if (control >= 0) {
        ++m_position;
        return charT(control);
    }
    switch (role) {
    case escape_type_word_assert: // only reached inside a set: the backspace
        result = charT(8);
        break;
    case escape_type_ascii_control:
        if (++m_position == m_end)
            fail(error_escape, offset());
        result = ascii_control(*m_position);
        break;
    case escape_type_hex:
        if (++m_position == m_end)
            fail(error_escape, offset());
        if (syntax_of(*m_position) == syntax_open_brace) {
            return read_braced_code(16);
        } else {
            const charT* end = m_position + std::min<std::ptrdiff_t>(2, m_end - m_position);
            const int v = this->m_traits.toi(m_position, end, 16);
            if (v < 0)
                fail(error_escape, offset());
            return static_cast<charT>(v);
        }
    case escape_type_octal:
        if (++m_position == m_end || syntax_of(*m_position) != syntax_open_brace)
            fail(error_escape, offset());
        return read_braced_code(8);
    case escape_type_decimal: {
        // Octal: a 0 and up to three more octal digits.
        const std::ptrdiff_t start = offset();
        const charT* first = m_position;
        if (this->m_traits.toi(first, first + 1, 8) != 0)
            fail(error_escape, start);
        const charT* end = m_position + std::min<std::ptrdiff_t>(4, m_end - m_position);
        const int v = this->m_traits.toi(m_position, end, 8);
        if (v < 0 || v > largest_char_value())
            fail(error_escape, start);
        return static_cast<charT>(v);
    }
    case escape_type_named_char: {
        ++m_position;
        if (m_position == m_end || syntax_of(*m_position) != syntax_open_brace)
            fail(error_escape, offset());
        const charT* name_first = ++m_position;
        while (m_position != m_end && syntax_of(*m_position) != syntax_close_brace)
            ++m_position;
        if (m_position == m_end)
            fail(error_escape, offset());
        const string_type s = this->m_traits.lookup_collatename(name_first, m_position);
        if (s.empty())
            fail(error_collate, offset());
        if (s.size() != 1)
            fail(error_escape, offset());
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

// The character of \x{...} or \o{...}, read from its opening brace on in radix; leaves the
// position past the closing brace.
template <class charT, class traits>
charT basic_regex_parser<charT, traits>::read_braced_code(int radix)
{
    using namespace regex_constants;
    assert(syntax_of(*m_position) == syntax_open_brace);
    if (++m_position == m_end)
        fail(error_badbrace, offset());
    const int v = this->m_traits.toi(m_position, m_end, radix);
    if (v < 0 || v > largest_char_value() || m_position == m_end || syntax_of(*m_position) != syntax_close_brace)
        fail(error_badbrace, offset());
    ++m_position;
    return static_cast<charT>(v);
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_backref()
{
    using namespace regex_constants;
    const charT* pc = m_position;
    const int i = this->m_traits.toi(pc, pc + 1, 10);
    if (i == 0 || (((this->flags() & syntax_group_mask) == perl_group) && (this->flags() & no_backrefs))) {
        // An octal escape.
        this->append_literal(unescape_character());
        return true;
    }
    if (this->group_has_closed(i)) {
        m_position = pc;
        this->append_brace(syntax_element_backref, i);
        return true;
    }
    fail(error_backref, offset());
}

// \g followed by a group number, optionally in braces, reaching past group 9 where \10 cannot;
// a negative number counts back from the last group opened, so -1 is that group.
template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_numbered_ref()
{
    using namespace regex_constants;
    if (++m_position == m_end)
        fail(error_backref, offset());
    const bool braced = syntax_of(*m_position) == syntax_open_brace;
    if (braced && ++m_position == m_end)
        fail(error_backref, offset());
    if (braced && perl_extensions() && is_name_start(*m_position)) {
        const std::ptrdiff_t name_position = offset();
        append_named_backref(read_group_name(charT('}')), name_position);
        return true;
    }
    const bool relative = *m_position == charT('-');
    if (relative && ++m_position == m_end)
        fail(error_backref, offset());
    const std::ptrdiff_t number_position = offset();
    int index = this->m_traits.toi(m_position, m_end, 10);
    if (index <= 0)
        fail(error_backref, number_position);
    if (braced) {
        if (m_position == m_end || syntax_of(*m_position) != syntax_close_brace)
            fail(error_backref, offset());
        ++m_position;
    }
    if (relative)
        index = int(m_mark_count) + 1 - index;
    if (!this->group_has_closed(index))
        fail(error_backref, number_position);
    this->append_brace(syntax_element_backref, index);
    return true;
}

template <class charT, class traits>
typename basic_regex_parser<charT, traits>::string_type basic_regex_parser<charT, traits>::read_group_name(charT terminator)
{
    using namespace regex_constants;
    const charT* first = m_position;
    if (m_position == m_end || !is_name_start(*m_position))
        fail(error_bad_pattern, offset());
    while (m_position != m_end && is_name_char(*m_position))
        ++m_position;
    if (m_position == m_end || *m_position != terminator)
        fail(error_bad_pattern, offset());
    const string_type name(first, m_position);
    ++m_position;
    return name;
}

template <class charT, class traits>
int basic_regex_parser<charT, traits>::open_named_group(const string_type& name, std::ptrdiff_t name_position)
{
    if (this->flags() & regex_constants::nosubs)
        return 0;
    const int markid = static_cast<int>(++m_mark_count);
    if (!m_names)
        m_names = std::make_shared<group_name_table<charT>>();
    const auto& entries = m_names->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name && (m_branch_reset_scope == 0 || m_name_scopes[i] != m_branch_reset_scope))
            fail(regex_constants::error_bad_pattern, name_position);
    }
    m_names->add(name, markid);
    m_name_scopes.push_back(m_branch_reset_scope);
    return markid;
}

template <class charT, class traits>
int basic_regex_parser<charT, traits>::parse_named_group(charT terminator)
{
    const std::ptrdiff_t name_position = offset();
    const string_type name = read_group_name(terminator);
    return open_named_group(name, name_position);
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_named_condition()
{
    using namespace regex_constants;
    const charT opener = *m_position;
    const bool delimited = opener == charT('<') || opener == charT('\'');
    if (delimited)
        ++m_position;
    const std::ptrdiff_t name_position = offset();
    const string_type name = read_group_name(delimited ? (opener == charT('<') ? charT('>') : opener) : charT(')'));
    if (delimited) {
        if (m_position == m_end || syntax_of(*m_position) != syntax_close_mark)
            fail(error_badrepeat, offset());
        ++m_position;
    }
    const int index = find_group_name(name);
    if (index < 0)
        fail(error_backref, name_position);
    this->append_brace(syntax_element_assert_backref, index);
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::append_named_backref(const string_type& name, std::ptrdiff_t name_position)
{
    // As with a number, the group must have closed before it can be referred back to.
    const int index = find_group_name(name);
    if (index < 0 || !this->group_has_closed(index))
        fail(regex_constants::error_backref, name_position);
    this->append_brace(syntax_element_backref, index);
}

// \k<name>, \k'name' or \k{name}, from the k on.
template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_named_ref()
{
    using namespace regex_constants;
    if (++m_position == m_end)
        fail(error_backref, offset());
    const charT opener = *m_position;
    charT terminator;
    if (opener == charT('<'))
        terminator = charT('>');
    else if (opener == charT('\''))
        terminator = opener;
    else if (opener == charT('{'))
        terminator = charT('}');
    else
        fail(error_backref, offset());
    ++m_position;
    const std::ptrdiff_t name_position = offset();
    append_named_backref(read_group_name(terminator), name_position);
    return true;
}

// From the P of (?P=name).
template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_python_extension()
{
    m_position += 2;
    const std::ptrdiff_t name_position = offset();
    append_named_backref(read_group_name(charT(')')), name_position);
    return true;
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_branch_reset_body()
{
    const unsigned old_depth = m_reset_depth, old_first = m_reset_first_mark, old_last = m_reset_last_mark;
    const unsigned old_scope = m_branch_reset_scope;
    m_reset_depth = m_depth;
    m_reset_first_mark = m_reset_last_mark = m_mark_count;
    if (m_branch_reset_scope == 0)
        m_branch_reset_scope = ++m_branch_reset_serial;
    parse_all();
    m_mark_count = std::max(m_mark_count, m_reset_last_mark); // numbering goes on past them all
    m_reset_depth = old_depth;
    m_reset_first_mark = old_first;
    m_reset_last_mark = old_last;
    m_branch_reset_scope = old_scope;
}

template <class charT, class traits>
bool basic_regex_parser<charT, traits>::parse_call()
{
    using namespace regex_constants;
    const charT c = *m_position;
    const std::ptrdiff_t start = offset();
    if (c == charT('R')) {
        if (m_position + 1 == m_end || syntax_of(m_position[1]) != syntax_close_mark)
            return false;
        m_position += 2;
        this->append_call(add_call_reference(start, 0));
        return true;
    }
    if (c == charT('&') || (c == charT('P') && m_position + 1 != m_end && m_position[1] == charT('>'))) {
        m_position += c == charT('&') ? 1 : 2;
        const std::ptrdiff_t name_position = offset();
        const string_type name = read_group_name(charT(')'));
        this->append_call(add_call_reference(name_position, 0, name));
        return true;
    }
    const bool relative = c == charT('+') || c == charT('-');
    const charT* digits = m_position + (relative ? 1 : 0);
    if (digits == m_end || syntax_of(*digits) != syntax_digit)
        return false;
    m_position = digits;
    long long number = read_number(10);
    if (number < 0 || (relative && number == 0))
        fail(error_backref, start);
    if (m_position == m_end || syntax_of(*m_position) != syntax_close_mark)
        fail(error_badrepeat, offset());
    ++m_position;
    // -1 is the group opened last, +1 the next one to open.
    if (c == charT('-'))
        number = static_cast<long long>(m_mark_count) + 1 - number;
    else if (c == charT('+'))
        number += static_cast<long long>(m_mark_count);
    if (number < (relative ? 1 : 0) || number > INT_MAX)
        fail(error_backref, start);
    this->append_call(add_call_reference(start, static_cast<int>(number)));
    return true;
}

template <class charT, class traits>
void basic_regex_parser<charT, traits>::parse_recursion_condition()
{
    using namespace regex_constants;
    ++m_position; // the R
    const std::ptrdiff_t start = offset();
    int reference;
    if (syntax_of(*m_position) == syntax_close_mark) {
        reference = add_call_reference(start, -1);
    } else if (*m_position == charT('&')) {
        ++m_position;
        const std::ptrdiff_t name_position = offset();
        const string_type name = read_group_name(charT(')'));
        reference = add_call_reference(name_position, 0, name);
        --m_position; // left on the ")", as for the other forms
    } else {
        const int number = read_number(10);
        if (number < 0)
            fail(error_backref, start);
        if (m_position == m_end || syntax_of(*m_position) != syntax_close_mark)
            fail(error_badrepeat, offset());
        reference = add_call_reference(start, number);
    }
    this->append_brace(syntax_element_assert_recursion, reference);
    ++m_position; // the ")"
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
        if (++m_position == m_end)
            fail(error_escape, offset());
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
    if (++m_position == m_end)
        fail(error_escape, offset());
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
            append_class_set(this->m_word_mask, c == charT('W'));
            ++m_position;
            return true;
        }
        if (c == charT('s') || c == charT('S'))
            return add_emacs_code(c == charT('S'));
        if (c == charT('c') || c == charT('C'))
            fail(error_escape, offset());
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
    if (++m_position == m_end)
        fail(error_escape, offset());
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
        if (m == 0)
            fail(error_ctype, offset());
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
    }
    if (nullptr == this->append_set(char_set))
        fail(error_ctype, offset());
    ++m_position;
    return true;
}

} // namespace re_detail
} // namespace tavix

#endif
