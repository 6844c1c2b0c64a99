// SPDX-License-Identifier: MIT
// The two ways to the matches of an expression in a text of many lines, for checking the
// compiler's line analysis (regex_data::m_can_cross_line): iterating over the whole text, and
// iterating over each line alone (the runs between line separators) with its offsets shifted.
// A program that cannot cross a line must give both the same list. Used by the unit tests and
// by a fuzz target, so it reports the limits' exceptions to its caller instead of handling them.
#ifndef TAVIX_TESTS_LINE_MATCHES_HPP
#define TAVIX_TESTS_LINE_MATCHES_HPP

#include <tavix/regex.hpp>

#include <string>
#include <utility>
#include <vector>

namespace line_matches {

typedef std::vector<std::pair<long, long>> match_list; // (start, end) offsets in the text

template <class charT>
void append_matches(match_list& out, const charT* first, const charT* last, long offset,
                    const tavix::basic_regex<charT>& e, tavix::regex_constants::match_flag_type flags)
{
    tavix::regex_iterator<const charT*> it(first, last, e, flags), end;
    for (; it != end; ++it)
        out.emplace_back(offset + long((*it)[0].first - first), offset + long((*it)[0].second - first));
}

template <class charT>
match_list in_whole_text(const std::basic_string<charT>& text, const tavix::basic_regex<charT>& e,
                         tavix::regex_constants::match_flag_type flags = tavix::regex_constants::match_default)
{
    match_list out;
    append_matches(out, text.data(), text.data() + text.size(), 0, e, flags);
    return out;
}

template <class charT>
match_list line_by_line(const std::basic_string<charT>& text, const tavix::basic_regex<charT>& e,
                        tavix::regex_constants::match_flag_type flags = tavix::regex_constants::match_default)
{
    match_list out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || tavix::re_detail::is_separator(text[i])) {
            append_matches(out, text.data() + start, text.data() + i, long(start), e, flags);
            start = i + 1;
        }
    }
    return out;
}

// Whether the text holds a CR followed by an LF: between the two, a line alone ends but the
// whole text has no line edge, so empty matches there may differ (the documented exception).
template <class charT>
bool has_cr_lf(const std::basic_string<charT>& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == charT('\r') && text[i + 1] == charT('\n'))
            return true;
    }
    return false;
}

} // namespace line_matches

#endif
