// SPDX-License-Identifier: MIT
// tavix-grep's searching: the check that lets a pattern be searched over a whole buffer, and the
// line matcher's search for the next line that holds a match. Reads the text only through the
// pointers it is given, and never looks at the bytes outside [text, last).
#include "grep_search.hpp"

#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator: the library's line separators

namespace tavix_grep {

// The compiler works out whether a program can consume a line separator or test anything past
// the line its match lies in; one that cannot matches in a buffer of many lines exactly where it
// matches in each line alone, so the buffer is searched as a whole and the cost follows the number
// of matches. Dots whose newline rule follows the match flags keep to lines here, because the
// line matcher always passes match_not_dot_newline over newline-ended lines. The analysis is
// conservative: a program it cannot vouch for is searched line by line, which only costs speed.
bool line_local(const tavix::regex& re)
{
    const auto& program = re.get_data();
    return !program.m_can_cross_line || program.m_crosses_line_only_by_dot;
}

bool line_local(const tavix::u8regex& re)
{
    const auto& program = re.wide().get_data();
    return !program.m_can_cross_line || program.m_crosses_line_only_by_dot;
}

bool confined_by_line_checks(const tavix::regex& re)
{
    namespace d = tavix::re_detail;
    typedef d::re_set_long<tavix::regex::traits_type::char_class_type> long_set;
    const auto guarded_index = [](int index) {
        return index == d::brace_positive_assert || index == d::brace_negative_assert || index == d::brace_independent;
    };
    // Look-arounds and independent sub-expressions nest; storage order visits their bodies
    // between their opening and their closing marks.
    int guarded_depth = 0;
    for (const d::re_syntax_base* state = re.get_data().m_first_state; state != nullptr; state = state->next.p) {
        switch (d::line_reach_of(state->type)) {
        case d::line_reach::beyond:
            return false;
        case d::line_reach::character:
            // Inside a look-around a newline taken changes a verdict without showing in the
            // match; an independent sub-expression that takes one cuts off the ways that stay.
            if (guarded_depth > 0)
                return false;
            if (state->type == d::syntax_element_long_set && !static_cast<const long_set*>(state)->singleton)
                return false;
            break;
        case d::line_reach::none:
            if (d::opens_guarded_construct(state)) {
                // A look-behind with alternatives of other widths may start before the line.
                const d::re_syntax_base* closing = d::guarded_closing(state);
                if (d::lookbehind_backstep(state) != nullptr)
                    for (const d::re_syntax_base* s = d::guarded_body(state); s != closing; s = s->next.p)
                        if (s->type == d::syntax_element_alt)
                            return false;
                ++guarded_depth;
            } else if (state->type == d::syntax_element_endmark
                       && guarded_index(static_cast<const d::re_brace*>(state)->index)) {
                --guarded_depth;
            }
            break;
        }
    }
    return true;
}

namespace {

const char* line_start_of(const char* first, const char* pos, char eol)
{
    while (pos != first && pos[-1] != eol)
        --pos;
    return pos;
}

// The newline before the first line in [from, limit) that ends in CR LF (`from` when it is the
// first), or `limit` when none does; `from` is a line start, `limit` a newline or `last`.
const char* find_crlf(const char* from, const char* limit, const char* last)
{
    for (const char* p = from; p < limit;) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)));
        if (cr == nullptr)
            return limit;
        if (cr + 1 < last && cr[1] == '\n') {
            const char* ls = line_start_of(from, cr, '\n');
            return ls == from ? from : ls - 1;
        }
        p = cr + 1;
    }
    return limit;
}

} // namespace

const char* line_matcher::next_literal_line(const char* from, const char* last, const char*& line_end)
{
    while (from < last) {
        const char* p = m_literals->find(from, last);
        if (p == nullptr)
            return nullptr;
        const char* ls = line_start_of(from, p, m_eol);
        const char* le = find_newline(p, last, m_eol);
        if (m_literals->exact()) {
            // The first match in the line is for for_each_match to find: the word found first
            // need not be the one the expression takes there.
            m_first_line = nullptr;
            line_end = le;
            return ls;
        }
        if (search(ls, ls, le, m_base_flags) && (m_match[0].first != le || holds_at_line_end(ls, le))) {
            line_end = le;
            return remember(ls);
        }
        from = next_line_start(le, last);
    }
    return nullptr;
}

const char* line_matcher::next_candidate_line(const char* from, const char* last, const char*& line_end)
{
    using namespace tavix::re_detail;
    while (from < last) {
        const char* q = find_inner_literal(from, last, *m_inner);
        if (q == nullptr)
            return nullptr;
        const char* ls = line_start_of(from, q, m_eol);
        const char* le = find_newline(q, last, m_eol);
        // No match of the line begins before the run of bytes the leading items take that ends
        // at the first occurrence, so the search of the line alone may begin there; the bytes
        // before stay visible to ^ and word tests. A whole-buffer pattern tests no text end.
        const char* start = inner_literal_run_start(ls, q, *m_inner);
        const tavix::regex_constants::match_flag_type flags =
            start != ls ? m_base_flags | tavix::regex_constants::match_prev_avail : m_base_flags;
        if (search(ls, start, le, flags) && (m_match[0].first != le || holds_at_line_end(ls, le))) {
            line_end = le;
            return remember(ls);
        }
        from = next_line_start(le, last);
    }
    return nullptr;
}

const char* line_matcher::next_matching_line(const char* text, const char* from, const char* last, const char*& line_end)
{
    if (m_literals != nullptr)
        return next_literal_line(from, last, line_end);
    if (m_inner != nullptr)
        return next_candidate_line(from, last, line_end);
    while (from < last) {
        if (!m_whole_buffer || from < m_alone_until) {
            const char* le = find_newline(from, last, m_eol);
            if (search(from, from, le, m_base_flags)
                && (m_match[0].first != le || holds_at_line_end(from, le))) {
                line_end = le;
                return remember(from);
            }
            from = next_line_start(le, last);
            continue;
        }
        // Whole-buffer search is for newline-ended lines only (see the constructor).
        // One search covers at most a window of whole lines: the matcher's work budget grows
        // with the length of the text searched but stops growing at a fixed ceiling, which a
        // search over a text of many MB without a match could reach.
        const char* limit =
            last - from > search_window ? find_newline(from + search_window, last) : last;
        if (m_takes_newlines) {
            const char* crlf = next_crlf(from, limit, last);
            if (crlf == from) {
                m_alone_until = crlf + 1;
                continue;
            }
            if (crlf != limit)
                limit = crlf; // the newline that ends the line before
        }
        const tavix::regex_constants::match_flag_type flags =
            from != text ? m_base_flags | tavix::regex_constants::match_prev_avail : m_base_flags;
        if (!search(text, from, limit, flags)) {
            if (limit == last)
                return nullptr;
            from = limit + 1;
            continue;
        }
        const char* start = m_match[0].first;
        if (start == last && last[-1] == '\n')
            return nullptr; // an empty match after the final newline: there is no line there
        const char* ls = line_start_of(from, start, m_eol);
        const char* le = find_newline(start, last);
        if (start == le && !holds_at_line_end(ls, le)) {
            from = next_line_start(le, last);
            continue;
        }
        if (m_match[0].second <= le) {
            line_end = le;
            return remember(ls);
        }
        // The match ran over the end of its line (confined_by_line_checks allows that): the line
        // alone decides, and so do the lines the match covers, so that a match over many lines
        // is not found again from each of them.
        m_alone_until = m_match[0].second;
        if (search(ls, ls, le, m_base_flags)) {
            line_end = le;
            return remember(ls);
        }
        from = next_line_start(le, last);
    }
    return nullptr;
}

const char* line_matcher::next_crlf(const char* from, const char* limit, const char* last)
{
    // What was found from an earlier point is the first from here too while it lies ahead.
    if (m_crlf_from != nullptr && from >= m_crlf_from) {
        if (m_crlf_found != nullptr && m_crlf_found >= from)
            return m_crlf_found < limit ? m_crlf_found : limit;
        if (m_crlf_found == nullptr && limit <= m_crlf_scanned)
            return limit;
    }
    const char* found = find_crlf(from, limit, last);
    m_crlf_from = from;
    m_crlf_scanned = limit;
    m_crlf_found = found != limit ? found : nullptr;
    return found;
}

// The matcher counts a line start after a separator at the end of its text, so a line that ends in
// "\r" (a CRLF text) or "\f" would offer ^ a start after its last byte that the line terminator
// takes away (the whole buffer has no line start inside "\r\n"). An empty match there is kept
// only if it holds without that start.
bool line_matcher::holds_at_line_end(const char* ls, const char* le)
{
    using namespace tavix::regex_constants;
    if (le == ls || !tavix::re_detail::is_separator(le[-1]))
        return true;
    return search_in_line(ls, le, le, m_base_flags | match_not_bol | match_continuous);
}

const char* line_matcher::remember(const char* ls)
{
    m_first_line = ls;
    m_first_start = m_match[0].first;
    m_first_end = m_match[0].second;
    return ls;
}

} // namespace tavix_grep
