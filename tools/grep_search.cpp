// SPDX-License-Identifier: MIT
// tavix-grep's searching: the check that lets a pattern be searched over a whole buffer, and the
// line matcher's search for the next line that holds a match. Reads the text only through the
// pointers it is given, and never looks at the bytes outside [text, last).
#include "grep_search.hpp"

#include <tavix/regex/v4/regex_traits_defaults.hpp> // is_separator: the library's line separators

#include <cctype>
#include <string>

namespace tavix_grep {

// Whether a pattern may see past the end of a line.
//
// A pattern that can neither consume a line separator nor test the edges of the whole text
// matches in a buffer of many lines exactly where it matches in each line alone: its anchors,
// word tests and look-arounds see a line separator at a line's ends, which they treat as they
// treat the missing character at the ends of a text. Such a pattern is searched over the whole
// buffer at once, so the cost follows the number of matches. Any other pattern (it mentions a
// line separator, a negated set, a class or escape that may hold one, a buffer anchor, or the
// inline option that lets the dot match anything) is searched one line at a time. The check is
// conservative: a pattern it cannot vouch for only costs speed, never a wrong line.

namespace {

bool set_class_holds_separator(const std::string& name)
{
    return name == "space" || name == "cntrl" || name == "s" || name == "vertical" || name == "v";
}

} // namespace

bool line_local(const std::string& p, tavix::regex::flag_type syntax)
{
    using namespace tavix::regex_constants;
    for (char c : p)
        if (tavix::re_detail::is_separator(c))
            return false;
    if ((syntax & syntax_group_mask) == literal)
        return true;
    const bool escapes_in_sets = (syntax & no_escape_in_sets) == 0;
    const std::string safe_letter_escapes = "wdSbBlueatQE";
    for (std::string::size_type i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size())
                return true; // a trailing backslash is a pattern error
            const unsigned char e = static_cast<unsigned char>(p[++i]);
            if (std::isalnum(e)) {
                if (safe_letter_escapes.find(static_cast<char>(e)) == std::string::npos)
                    return false;
            } else if (e == '\'' || e == '`' || e < 0x20) {
                return false; // buffer anchors, control characters
            }
        } else if (c == '[') {
            std::string::size_type j = i + 1;
            if (j < p.size() && p[j] == '^')
                return false;
            // A ']' right after the opening bracket is a member, not the end.
            if (j < p.size() && p[j] == ']')
                ++j;
            for (; j < p.size() && p[j] != ']'; ++j) {
                const unsigned char m = static_cast<unsigned char>(p[j]);
                if (m < 0x20)
                    return false;
                if (m == '\\' && escapes_in_sets)
                    return false;
                if (m == '[' && j + 1 < p.size() && (p[j + 1] == ':' || p[j + 1] == '=' || p[j + 1] == '.')) {
                    if (p[j + 1] != ':')
                        return false;
                    const std::string::size_type close = p.find(":]", j + 2);
                    if (close == std::string::npos)
                        return true; // a pattern error
                    if (set_class_holds_separator(p.substr(j + 2, close - j - 2)))
                        return false;
                    j = close + 1;
                }
            }
            i = j;
        } else if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
            // Inline options such as (?s) or (?i-s:...): only 's' changes what may be consumed.
            std::string::size_type j = i + 2;
            while (j < p.size() && (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-')) {
                if (p[j] == 's')
                    return false;
                ++j;
            }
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

} // namespace

const char* line_matcher::next_matching_line(const char* text, const char* from, const char* last, const char*& line_end)
{
    while (from < last) {
        if (!m_whole_buffer) {
            const char* le = find_newline(from, last, m_eol);
            if (tavix::regex_search(from, le, m_match, m_re, m_base_flags)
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
        if (!tavix::regex_search(from, limit, m_match, m_re, flags)) {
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
        if (tavix::regex_search(ls, le, m_match, m_re, m_base_flags)) {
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
    return tavix::regex_search(le, le, m_match, m_re, m_base_flags | match_not_bol | match_continuous);
}

const char* line_matcher::remember(const char* ls)
{
    m_first_line = ls;
    m_first_start = m_match[0].first;
    m_first_end = m_match[0].second;
    return ls;
}

} // namespace tavix_grep
