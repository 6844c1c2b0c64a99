// SPDX-License-Identifier: MIT
// tavix-grep's context lines: the window of kept lines before a selected line, the count of
// trailing lines after it, and the group separator between printed lines that are not adjacent.
#include "grep_context.hpp"

namespace tavix_grep {

// The other methods do not test m_enabled, so a caller has to ask enabled() first.
context_lines::context_lines(const options& opt, grep_output& out)
    : m_opt(opt), m_out(out),
      m_enabled(opt.context_given && !opt.count && !opt.files_with_matches && !opt.files_without_match && !opt.quiet)
{
}

void context_lines::start_file(const std::string& name)
{
    // Only the address is kept, so the string must outlive every line shown for this file.
    m_name = &name;
    m_before.clear();
    m_after_left = 0;
    m_last_shown = 0;
}

void context_lines::separate_from_last(unsigned long long line)
{
    if (m_last_shown != 0 ? line > m_last_shown + 1 : m_any_group)
        m_out.put_group_separator();
    m_last_shown = line;
    m_any_group = true;
}

void context_lines::show(unsigned long long line, unsigned long long offset, const char* ls, const char* le,
                         line_matcher& matcher)
{
    separate_from_last(line);
    m_out.put_context_line(*m_name, line, offset, ls, le, matcher);
}

void context_lines::pass_over(unsigned long long line, unsigned long long offset, const char* ls, const char* le,
                              line_matcher& matcher)
{
    // A trailing line is printed at once and not kept, so a later selected line cannot print it
    // again.
    if (m_after_left != 0) {
        --m_after_left;
        show(line, offset, ls, le, matcher);
        return;
    }
    // Without this return, a zero limit would equal the empty deque's size and pop_front() would
    // run on nothing.
    if (m_opt.before_context == 0)
        return;
    if (m_before.size() == m_opt.before_context)
        m_before.pop_front();
    m_before.push_back(kept_line{line, offset, std::string(ls, le)});
}

void context_lines::before_selected(unsigned long long line, line_matcher& matcher)
{
    for (const kept_line& k : m_before) {
        const char* ls = k.text.data();
        show(k.line, k.offset, ls, ls + k.text.size(), matcher);
    }
    m_before.clear();
    separate_from_last(line);
}

void context_lines::after_selected(unsigned long long line)
{
    m_last_shown = line;
    m_after_left = m_opt.after_context;
}

} // namespace tavix_grep
