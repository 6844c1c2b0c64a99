// SPDX-License-Identifier: MIT
// tavix-grep's searching: finds the lines of a text that hold a match and the matches inside one
// line, either over the whole buffer at once or one line at a time, and decides which of the two
// a pattern allows. A match never spans a line break. Knows nothing of files, options or output.
#ifndef TAVIX_GREP_SEARCH_HPP
#define TAVIX_GREP_SEARCH_HPP

#include "grep_literals.hpp"

#include <tavix/regex.hpp>

#include <cstddef>
#include <cstring>
#include <string>

namespace tavix_grep {

// True when `re` matches in a buffer of newline-ended lines, searched with match_not_dot_newline,
// exactly where it matches in each line alone, so the buffer may be searched as a whole.
bool line_local(const tavix::regex& re);
bool line_local(const tavix::u8regex& re);

// True when the only way `re` sees past the line a match starts in is by consuming a newline
// outside any look-around or independent sub-expression: nothing tests the ends of the text, and
// no guarded construct or many-character set element can take a newline. A search of a buffer of
// newline-ended lines from a line start then finds no match before the first line that holds one
// alone, and a match it finds inside one line is that line's own; a match that runs over its line
// leaves the line (and the lines it covers) for a search of each alone.
bool confined_by_line_checks(const tavix::regex& re);

// Whether the line matcher may search a buffer of newline-ended lines as a whole for `re`.
inline bool whole_buffer_search(const tavix::regex& re) { return line_local(re) || confined_by_line_checks(re); }

// The first line terminator `eol` (a newline, or NUL under -z) in [first, last), or `last`.
inline const char* find_newline(const char* first, const char* last, char eol = '\n')
{
    const void* p = std::memchr(first, eol, static_cast<std::size_t>(last - first));
    return p != nullptr ? static_cast<const char*>(p) : last;
}

// The start of the line after the one that ends at `line_end` (its newline, or `last`); `last`
// when no line follows, so that no pointer beyond the text is ever formed.
inline const char* next_line_start(const char* line_end, const char* last)
{
    return line_end == last ? last : line_end + 1;
}

// Finds the lines of a text that hold a match, and the matches inside one line. Holds a reference
// to the expression, which must outlive it, and the last match found, so one instance serves one
// text at a time.
class line_matcher {
public:
    // Lines end at `eol`. With NUL-terminated records (-z) the buffer is always searched one record
    // at a time: the matcher knows nothing of NUL, so only the record's ends bound a match, ^ and
    // $ hold only at the record's ends, and a newline is ordinary text, which the dot matches in
    // the POSIX syntaxes (in the Perl-like one, as in Perl, it does not).
    // Every search spends at most `limits` (the library's default when max_work is 0).
    line_matcher(const tavix::regex& re, bool whole_buffer, char eol = '\n', tavix::match_limits limits = {})
        : m_re(&re), m_u8re(nullptr), m_whole_buffer(whole_buffer && eol == '\n'),
          m_takes_newlines(m_whole_buffer && !line_local(re)), m_eol(eol),
          m_base_flags(base_flags_for(re.flags(), eol)), m_limits(limits)
    {
        const tavix::re_detail::inner_literal_prefilter& inner = re.get_data().m_inner_literal;
        if (m_whole_buffer && inner.usable && inner.literal.size() >= 2)
            m_inner = &inner;
    }
    // The same over UTF-8 text: matches are characters, never parts of one.
    line_matcher(const tavix::u8regex& re, bool whole_buffer, char eol = '\n', tavix::match_limits limits = {})
        : m_re(nullptr), m_u8re(&re), m_whole_buffer(whole_buffer && eol == '\n'),
          m_takes_newlines(m_whole_buffer && !line_local(re)), m_eol(eol),
          m_base_flags(base_flags_for(re.flags(), eol)), m_limits(limits)
    {
    }

    // Finds the first line at or after `from` (a line start in [text, last)) that holds a match and
    // returns its start, with its end (the newline or `last`) in `line_end`; returns null when
    // no line from `from` on holds one.
    const char* next_matching_line(const char* text, const char* from, const char* last, const char*& line_end);

    // From now on the searches inside a line (for_each_match, and the checks of a match at a line
    // end) use `lister`, the same pattern compiled apart, which must outlive the matcher. The
    // automaton keeps the states it builds for one set of match flags at a time and drops them
    // when a search asks for another; the searches for the next matching line and those inside
    // a line differ in their flags, so that with one expression each would rebuild them.
    void list_with(const tavix::regex& lister) { m_list_re = &lister; }
    void list_with(const tavix::u8regex& lister) { m_list_u8re = &lister; }

    // From now on the lines that hold a match are found by `literals` (usable, and made for the
    // same patterns as the expression), which must outlive the matcher; where its lines are
    // only candidates, each is searched alone to confirm it.
    void find_lines_with(const literal_lines& literals) { m_literals = &literals; }

    // Drops what is known about the last line found; called before each new text.
    void forget()
    {
        m_first_line = nullptr;
        m_match.forget_text(); // the buffer's bytes change between texts
        m_alone_until = nullptr;
        m_crlf_from = nullptr;
    }

    // Calls emit(first, last) for each non-empty match in the line [ls, le), left to right. After
    // an empty match a non-empty one at the same place is looked for before stepping on.
    template <class Emit>
    void for_each_match(const char* ls, const char* le, Emit emit)
    {
        using namespace tavix::regex_constants;
        // A search that resumes inside the line sees the characters before it for ^ and word
        // tests, and \A no longer matches there. Look-behind still stops at the resume point,
        // as it does in the library's own continued searches.
        const match_flag_type continued = m_base_flags | match_prev_avail | match_not_bob;
        const char* pos = ls;
        while (pos <= le) {
            const char* s;
            const char* e;
            if (pos == ls && ls == m_first_line) {
                // The search that found this line already found its first match.
                s = m_first_start;
                e = m_first_end;
            } else {
                const match_flag_type flags = pos != ls ? continued : m_base_flags;
                // Every match holds the inner literal: without it the rest of the line has none.
                if (m_inner != nullptr && tavix::re_detail::find_inner_literal(pos, le, *m_inner) == nullptr)
                    return;
                if (!search_in_line(ls, pos, le, flags))
                    return;
                s = m_match[0].first;
                e = m_match[0].second;
            }
            if (s == e) {
                const match_flag_type again = (s != ls ? continued : m_base_flags) | match_not_null | match_continuous;
                if (!search_in_line(ls, s, le, again)) {
                    if (s == le)
                        return;
                    pos = s + character_length(s, le);
                    continue;
                }
                e = m_match[0].second;
            }
            emit(s, e);
            pos = e;
        }
    }

private:
    static tavix::regex_constants::match_flag_type base_flags_for(tavix::regex::flag_type syntax, char eol)
    {
        using namespace tavix::regex_constants;
        const bool perl_like = (syntax & syntax_group_mask) == perl_group && (syntax & no_perl_extensions) == 0;
        return eol == '\n' ? match_not_dot_newline : perl_like ? match_single_line | match_not_dot_newline : match_single_line;
    }

    // Searches [first, last) into m_match with the expression either constructor gave; the text
    // before first, from bound on, is what match_prev_avail lets it see.
    bool search(const char* bound, const char* first, const char* last, tavix::regex_constants::match_flag_type flags)
    {
        if (m_u8re != nullptr)
            return tavix::u8regex_search_from(bound, first, last, m_match, *m_u8re, flags, m_limits);
        return tavix::regex_search(first, last, m_match, *m_re, flags, m_limits);
    }
    // The same with the expression of list_with, or the one the constructor gave.
    bool search_in_line(const char* bound, const char* first, const char* last,
                        tavix::regex_constants::match_flag_type flags)
    {
        if (m_list_u8re != nullptr)
            return tavix::u8regex_search_from(bound, first, last, m_match, *m_list_u8re, flags, m_limits);
        if (m_list_re != nullptr)
            return tavix::regex_search(first, last, m_match, *m_list_re, flags, m_limits);
        return search(bound, first, last, flags);
    }
    // Bytes of the character at p (< last): one, or a whole UTF-8 unit over UTF-8 text.
    std::size_t character_length(const char* p, const char* last) const
    {
        return m_u8re != nullptr ? tavix::re_detail::u8_decode(p, last).length : 1;
    }

    // next_matching_line over the lines that hold the inner literal, each searched alone.
    const char* next_candidate_line(const char* from, const char* last, const char*& line_end);
    // next_matching_line by the literal scan.
    const char* next_literal_line(const char* from, const char* last, const char*& line_end);

    // Whether a match found at the end `le` of the line [ls, le) stands; may replace m_match.
    bool holds_at_line_end(const char* ls, const char* le);

    // Keeps the first match of the line starting at ls, which the line's own search would find too.
    const char* remember(const char* ls);

    // Bytes of text one whole-buffer search covers (rounded up to the end of a line): enough that
    // the per-search cost is lost in the scanning, small enough that the budget never saturates.
    static constexpr std::ptrdiff_t search_window = 1 << 20;

    const tavix::regex* m_re;     // the byte expression, or null
    const tavix::u8regex* m_u8re; // the UTF-8 expression, or null
    const literal_lines* m_literals = nullptr;   // finds the lines, when given
    // The literal every match of a whole-buffer pattern holds after a run of single characters
    // ("ing" of \w+ing\b): only lines that hold it are searched, from where a match with it
    // can begin. Null when the program has none (or it is one byte, found on most lines).
    const tavix::re_detail::inner_literal_prefilter* m_inner = nullptr;
    const tavix::regex* m_list_re = nullptr;     // for searches inside a line, when given
    const tavix::u8regex* m_list_u8re = nullptr;
    bool m_whole_buffer;
    // Searched as a whole only by confined_by_line_checks: a line that ends in CR LF is searched
    // alone, since the buffer has no line end between the two for $ to hold at, while the line
    // alone ends there, and a match that takes the CR may need one.
    bool m_takes_newlines;
    char m_eol;
    // With newline-ended lines the dot never consumes a line separator, so a search over many
    // lines stays within lines; with NUL-ended records the anchors keep to the record's ends.
    tavix::regex_constants::match_flag_type m_base_flags;
    tavix::match_limits m_limits;
    tavix::u8match m_match; // a match_results<const char*>, filled by either expression
    // Lines that start before this point in the current text are searched alone: they lie under
    // a match that ran over its line, which a search from the next line would mostly find again.
    const char* m_alone_until = nullptr;
    // The last look for a line ending in CR LF: from m_crlf_from, up to m_crlf_scanned, found
    // m_crlf_found (what find_crlf returns, or null for none), so that many matches in one
    // window do not each scan it again. Null m_crlf_from: nothing known.
    const char* m_crlf_from = nullptr;
    const char* m_crlf_scanned = nullptr;
    const char* m_crlf_found = nullptr;
    // find_crlf(from, limit, last), from what the last look found where it can.
    const char* next_crlf(const char* from, const char* limit, const char* last);
    const char* m_first_line = nullptr; // start of the line last returned by next_matching_line
    const char* m_first_start = nullptr; // its first match
    const char* m_first_end = nullptr;
};

} // namespace tavix_grep

#endif
