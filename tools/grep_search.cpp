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

namespace {

const char* line_start_of(const char* first, const char* pos, char eol)
{
    while (pos != first && pos[-1] != eol)
        --pos;
    return pos;
}

} // namespace

const char* line_matcher::next_matching_line(const char* text, const char* from, const char* last, const char*& line_end)
{
    while (from < last) {
        if (!m_whole_buffer) {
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
        // The match ran over the end of its line, which the pattern check should have ruled out;
        // the line alone decides.
        if (search(ls, ls, le, m_base_flags)) {
            line_end = le;
            return remember(ls);
        }
        from = next_line_start(le, last);
    }
    return nullptr;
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
    return search(ls, le, le, m_base_flags | match_not_bol | match_continuous);
}

const char* line_matcher::remember(const char* ls)
{
    m_first_line = ls;
    m_first_start = m_match[0].first;
    m_first_end = m_match[0].second;
    return ls;
}

} // namespace tavix_grep
