// SPDX-License-Identifier: MIT
// The format-string interpreter: turns a format string and one match result into replacement
// text, in the default ($-reference), sed, all (groups and conditionals) and literal grammars.
// It never fails on its input: every malformed or incomplete construct is written as ordinary
// characters. It owns no memory and keeps no state beyond one call.
#ifndef TAVIX_REGEX_V4_REGEX_FORMAT_HPP
#define TAVIX_REGEX_V4_REGEX_FORMAT_HPP

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/control_escape.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp> // global_lower, global_upper, global_value, global_toi

namespace tavix {
namespace re_detail {

// Traits for formatting without an expression: case through the C library's current locale,
// numbers from ASCII digits. Stateless; any number of threads may share one.
template <class charT>
struct trivial_format_traits {
    typedef charT char_type;

    static charT tolower(charT c) { return ::tavix::re_detail::global_lower(c); }
    static charT toupper(charT c) { return ::tavix::re_detail::global_upper(c); }
    static int value(const charT c, int radix)
    {
        const int result = ::tavix::re_detail::global_value(c);
        return result >= radix ? -1 : result;
    }
    int toi(const charT*& p1, const charT* p2, int radix) const
    {
        return ::tavix::re_detail::global_toi(p1, p2, radix, *this);
    }
};

// Output iterator that appends each assigned character to a string it does not own; the string
// must outlive the iterator and every copy of it.
template <class S>
class string_out_iterator {
public:
    typedef std::output_iterator_tag iterator_category;
    typedef void value_type;
    typedef std::ptrdiff_t difference_type;
    typedef void pointer;
    typedef void reference;

    explicit string_out_iterator(S& s) : out(&s) {}
    string_out_iterator& operator*() { return *this; }
    string_out_iterator& operator++() { return *this; }
    string_out_iterator& operator++(int) { return *this; }
    string_out_iterator& operator=(typename S::value_type v)
    {
        out->append(1, v);
        return *this;
    }

private:
    S* out;
};

// One formatting call. OutputIterator receives characters, Results is a match_results, traits
// offers tolower, toupper and toi. The interpreter recurses once per nested "(" group and per
// conditional; past TAVIX_REGEX_MAX_FORMAT_NESTING levels it writes the rest of the format
// string as ordinary text instead, so its stack use is bounded whatever the input.
template <class OutputIterator, class Results, class traits>
class basic_regex_formatter {
public:
    typedef typename std::remove_cv<typename std::remove_reference<
        decltype(*std::declval<const Results&>()[0].first)>::type>::type char_type;
    typedef typename Results::value_type sub_match_type;

    enum output_state {
        output_copy = 0,       // written unchanged
        output_next_lower = 1, // the next character written is lowered, then output_copy
        output_next_upper = 2, // the next character written is raised, then output_copy
        output_lower = 3,      // every character is lowered
        output_upper = 4,      // every character is raised
        output_none = 5        // nothing is written (a branch that is read but not taken)
    };

    basic_regex_formatter(OutputIterator o, const Results& r, const traits& t)
        : m_traits(t), m_results(r), m_out(o), m_position(nullptr), m_end(nullptr),
          m_flags(regex_constants::format_default), m_state(output_copy),
          m_have_conditional(false), m_depth(0)
    {
    }

    OutputIterator format(const char_type* p1, const char_type* p2, match_flag_type f)
    {
        m_position = p1;
        m_end = p2;
        m_flags = f;
        format_all();
        return m_out;
    }

private:
    basic_regex_formatter(const basic_regex_formatter&) = delete;
    basic_regex_formatter& operator=(const basic_regex_formatter&) = delete;

    bool flag(match_flag_type f) const { return (m_flags & f) != 0; }

    // End of a number of at most len characters starting at m_position.
    const char_type* bounded_end(std::ptrdiff_t len) const
    {
        return (m_end - m_position) > len ? m_position + len : m_end;
    }

    static int digit_value(char_type c, int radix)
    {
        const int v = ::tavix::re_detail::global_value(c);
        return v < radix ? v : -1;
    }

    // Reads the number at p1, at most up to p2. Only a plain run of digits is a number,
    // whichever traits class reads it: no sign, white space, base prefix or digit grouping,
    // which a stream-based toi would otherwise accept. -1 when there is none.
    int toi(const char_type*& p1, const char_type* p2, int radix) const
    {
        const char_type* run_end = p1;
        while (run_end != p2 && digit_value(*run_end, radix) >= 0)
            ++run_end;
        if (run_end == p1)
            return -1;
        const char_type* p = p1;
        const int v = m_traits.toi(p, run_end, radix);
        if (v < 0)
            return -1;
        p1 = p;
        return v;
    }

    bool nesting_exhausted() const { return m_depth >= TAVIX_REGEX_MAX_FORMAT_NESTING; }

    // Counts one level of recursion for as long as it lives.
    struct nesting_guard {
        explicit nesting_guard(unsigned& d) : depth(d) { ++depth; }
        ~nesting_guard() { --depth; }
        nesting_guard(const nesting_guard&) = delete;
        nesting_guard& operator=(const nesting_guard&) = delete;
        unsigned& depth;
    };

    void format_all()
    {
        while (m_position != m_end) {
            switch (*m_position) {
            case '&':
                if (flag(regex_constants::format_sed)) {
                    ++m_position;
                    put(m_results[0]);
                } else {
                    put(*m_position++);
                }
                break;
            case '\\':
                format_escape();
                break;
            case '(':
                if (flag(regex_constants::format_all)) {
                    if (nesting_exhausted()) {
                        put_rest();
                        return;
                    }
                    nesting_guard guard(m_depth);
                    ++m_position;
                    const bool have_conditional = m_have_conditional;
                    m_have_conditional = false;
                    format_until_scope_end();
                    m_have_conditional = have_conditional;
                    if (m_position == m_end)
                        return;
                    assert(*m_position == static_cast<char_type>(')'));
                    ++m_position;
                } else {
                    put(*m_position++);
                }
                break;
            case ')':
                if (flag(regex_constants::format_all))
                    return;
                put(*m_position++);
                break;
            case ':':
                if (flag(regex_constants::format_all) && m_have_conditional)
                    return;
                put(*m_position++);
                break;
            case '?':
                if (flag(regex_constants::format_all)) {
                    if (nesting_exhausted()) {
                        put_rest();
                        return;
                    }
                    nesting_guard guard(m_depth);
                    ++m_position;
                    format_conditional();
                } else {
                    put(*m_position++);
                }
                break;
            case '$':
                if (flag(regex_constants::format_sed))
                    put(*m_position++);
                else
                    format_perl();
                break;
            default:
                put(*m_position++);
                break;
            }
        }
    }

    // Entered on a "$".
    void format_perl()
    {
        assert(*m_position == static_cast<char_type>('$'));
        if (++m_position == m_end) {
            put(static_cast<char_type>('$'));
            return;
        }
        switch (*m_position) {
        case '&':
            ++m_position;
            put(m_results[0]);
            break;
        case '`':
            ++m_position;
            put(m_results.prefix());
            break;
        case '\'':
            ++m_position;
            put(m_results.suffix());
            break;
        case '$':
            put(*m_position++);
            break;
        case '{':
        case '+': {
            // ${name}, ${number} and $+{name}; unclosed, they are text.
            const char_type* p = m_position;
            if (*p == static_cast<char_type>('+') && (++p == m_end || *p != static_cast<char_type>('{'))) {
                put(static_cast<char_type>('$'));
                break;
            }
            const sub_match_type* sub = braced_reference(p);
            if (sub == nullptr) {
                put(static_cast<char_type>('$'));
                break;
            }
            m_position = p;
            put(*sub);
            break;
        }
        default: {
            const char_type* p = m_position;
            const int v = toi(p, bounded_end(2), 10);
            if (v < 0) {
                // Not a reference: the "$" is text and what follows is formatted normally.
                put(static_cast<char_type>('$'));
            } else {
                m_position = p;
                put(m_results[v]);
            }
            break;
        }
        }
    }

    // The group that "{name}" or "{number}" at p names, moving p past the "}"; null, with p
    // unchanged, when no "}" closes a non-empty run. A name the expression lacks reads as a
    // group that took no part, so it writes nothing.
    const sub_match_type* braced_reference(const char_type*& p) const
    {
        assert(*p == static_cast<char_type>('{'));
        const char_type* first = p + 1;
        const char_type* last = first;
        bool digits = true;
        while (last != m_end && *last != static_cast<char_type>('}')) {
            if (*last == static_cast<char_type>('{'))
                return nullptr;
            digits = digits && digit_value(*last, 10) >= 0;
            ++last;
        }
        if (last == m_end || last == first)
            return nullptr;
        p = last + 1;
        if (digits) {
            const char_type* q = first;
            const int v = toi(q, last, 10);
            return &m_results[q == last ? v : -3];
        }
        return &m_results.named(first, last);
    }

    // Whether the hexadecimal digit run at p (digits as global_value reads them) has a value
    // above INT_MAX. Checked before the number is read, so that no traits class is asked to
    // accumulate a run that overflows an int.
    bool hex_run_overflows(const char_type* p) const
    {
        while (p != m_end && *p == static_cast<char_type>('0'))
            ++p;
        const char_type* q = p;
        while (q != m_end && ::tavix::re_detail::global_value(*q) >= 0)
            ++q;
        const std::ptrdiff_t digits = q - p;
        const std::ptrdiff_t max_digits = static_cast<std::ptrdiff_t>(sizeof(int)) * 2;
        if (digits != max_digits)
            return digits > max_digits;
        return ::tavix::re_detail::global_value(*p) > 7;
    }

    // Entered on a backslash.
    void format_escape()
    {
        if (++m_position == m_end) {
            put(static_cast<char_type>('\\'));
            return;
        }
        const int control = control_escape_by_letter(*m_position);
        if (control >= 0) {
            ++m_position;
            put(static_cast<char_type>(control));
            return;
        }
        switch (*m_position) {
        case 'c':
            if (++m_position == m_end) {
                put(static_cast<char_type>('c'));
                return;
            }
            put(ascii_control(*m_position));
            ++m_position;
            return;
        case 'x':
            if (++m_position == m_end) {
                put(static_cast<char_type>('x'));
                return;
            }
            if (*m_position == static_cast<char_type>('{')) {
                const char_type* p = m_position + 1;
                if (hex_run_overflows(p)) {
                    // Too big for any character: like a run without its "}", the "{" and the
                    // digits come out as text.
                    put(static_cast<char_type>('x'));
                    return;
                }
                const int v = toi(p, m_end, 16);
                if (v < 0) {
                    put(static_cast<char_type>('x'));
                    put(static_cast<char_type>('{'));
                    ++m_position;
                    return;
                }
                if (p == m_end || *p != static_cast<char_type>('}')) {
                    put(static_cast<char_type>('x'));
                    return;
                }
                m_position = p + 1;
                put(static_cast<char_type>(v));
                return;
            } else {
                const char_type* p = m_position;
                const int v = toi(p, bounded_end(2), 16);
                if (v < 0) {
                    put(static_cast<char_type>('x'));
                    return;
                }
                m_position = p;
                put(static_cast<char_type>(v));
                return;
            }
        default:
            break;
        }
        if (!flag(regex_constants::format_sed)) {
            output_state s;
            switch (*m_position) {
            case 'l': s = output_next_lower; break;
            case 'L': s = output_lower; break;
            case 'u': s = output_next_upper; break;
            case 'U': s = output_upper; break;
            case 'E': s = output_copy; break;
            default: s = output_none; break;
            }
            if (s != output_none) {
                ++m_position;
                // A branch being skipped stays silent: a case escape inside it is read and has
                // no effect, since the state is restored when the branch ends anyway.
                if (m_state != output_none)
                    m_state = s;
                return;
            }
        }
        const char_type* p = m_position;
        const int v = toi(p, m_position + 1, 10);
        if (v > 0 || (v == 0 && flag(regex_constants::format_sed))) {
            m_position = p;
            put(m_results[v]);
            return;
        }
        if (v == 0) {
            // "\0" outside sed mode: an octal escape of up to four digits, the "0" included.
            p = m_position;
            const int o = toi(p, bounded_end(4), 8);
            assert(o >= 0);
            m_position = p;
            put(static_cast<char_type>(o));
            return;
        }
        put(*m_position++);
    }

    // Entered just after a "?" under format_all.
    void format_conditional()
    {
        if (m_position == m_end) {
            put(static_cast<char_type>('?'));
            return;
        }
        const char_type* p = m_position;
        bool matched;
        if (*p == static_cast<char_type>('{')) {
            // ?{name} or ?{number}.
            const sub_match_type* sub = braced_reference(p);
            if (sub == nullptr) {
                put(static_cast<char_type>('?'));
                return;
            }
            matched = sub->matched;
        } else {
            const int v = toi(p, bounded_end(2), 10);
            if (v < 0) {
                put(static_cast<char_type>('?'));
                return;
            }
            matched = m_results[v].matched;
        }
        m_position = p;
        if (matched) {
            m_have_conditional = true;
            format_all();
            m_have_conditional = false;
            if (m_position != m_end && *m_position == static_cast<char_type>(':')) {
                ++m_position;
                const output_state saved = m_state;
                m_state = output_none;
                format_until_scope_end();
                m_state = saved;
            }
        } else {
            const output_state saved = m_state;
            m_state = output_none;
            m_have_conditional = true;
            format_all();
            m_have_conditional = false;
            m_state = saved;
            if (m_position != m_end && *m_position == static_cast<char_type>(':')) {
                ++m_position;
                format_until_scope_end();
            }
        }
    }

    // Leaves m_position at the end or on the ")" that closes the scope.
    void format_until_scope_end()
    {
        do {
            format_all();
            if (m_position == m_end || *m_position == static_cast<char_type>(')'))
                return;
            put(*m_position++);
        } while (m_position != m_end);
    }

    // Past the nesting bound: everything left is ordinary text.
    void put_rest()
    {
        while (m_position != m_end)
            put(*m_position++);
    }

    void put(char_type c)
    {
        switch (m_state) {
        case output_none:
            return;
        case output_next_lower:
            c = m_traits.tolower(c);
            m_state = output_copy;
            break;
        case output_next_upper:
            c = m_traits.toupper(c);
            m_state = output_copy;
            break;
        case output_lower:
            c = m_traits.tolower(c);
            break;
        case output_upper:
            c = m_traits.toupper(c);
            break;
        case output_copy:
            break;
        }
        *m_out = c;
        ++m_out;
    }

    void put(const sub_match_type& sub)
    {
        for (auto i = sub.first; i != sub.second; ++i)
            put(static_cast<char_type>(*i));
    }

    const traits& m_traits;        // tolower, toupper, toi
    const Results& m_results;      // the match being formatted
    OutputIterator m_out;          // where characters go; returned by format
    const char_type* m_position;   // next format character
    const char_type* m_end;        // end of the format string
    match_flag_type m_flags;       // the format bits in force
    output_state m_state;          // case conversion applied by put
    bool m_have_conditional;       // in the first branch of a conditional: ":" ends it
    unsigned m_depth;              // nested groups and conditionals entered, for the bound
};

// Formats [p1, p2) for results into out. Under format_literal the format string is copied
// unchanged and no formatter is built.
template <class OutputIterator, class Results, class traits, class charT>
OutputIterator regex_format_imp(OutputIterator out, const Results& results, const charT* p1,
                                const charT* p2, match_flag_type flags, const traits& t)
{
    if (flags & regex_constants::format_literal)
        return std::copy(p1, p2, out);
    basic_regex_formatter<OutputIterator, Results, traits> f(out, results, t);
    return f.format(p1, p2, flags);
}

} // namespace re_detail
} // namespace tavix

#endif
