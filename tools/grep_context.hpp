// SPDX-License-Identifier: MIT
// tavix-grep's context lines (-A, -B, -C): the lines around each selected line, printed with '-'
// after their prefixes, and the "--" line between groups that do not touch, in the order and
// form GNU grep prints them. Keeps copies of the last lines passed over (at most -B of them), as
// the run they came from may be gone by the time a selected line follows; decides nothing about
// which lines are selected.
#ifndef TAVIX_GREP_CONTEXT_HPP
#define TAVIX_GREP_CONTEXT_HPP

#include "grep_options.hpp"
#include "grep_output.hpp"
#include "grep_search.hpp"

#include <deque>
#include <string>

namespace tavix_grep {

class context_lines {
public:
    // `opt` and `out` must outlive the object. Context is shown only when -A, -B or -C was given
    // and lines are printed (not under -c, -l, -L or -q).
    context_lines(const options& opt, grep_output& out);

    bool enabled() const { return m_enabled; }

    // Forgets the lines kept from the last file; the "--" before a file's first group stays due
    // when an earlier file printed one.
    void start_file(const std::string& name);

    // A line not selected, numbered `line` and starting `offset` bytes into the file: printed if it
    // follows a selected line closely enough, else kept for the selected line that may follow.
    void pass_over(unsigned long long line, unsigned long long offset, const char* ls, const char* le,
                   line_matcher& matcher);

    // Called before the selected line numbered `line` is printed: prints the lines kept before it
    // and the group separator it needs. after_selected() then opens its trailing context.
    void before_selected(unsigned long long line, line_matcher& matcher);
    void after_selected(unsigned long long line);

    // Whether lines after the last selected one are still to be printed as its trailing context.
    bool wants_trailing() const { return m_after_left != 0; }

private:
    struct kept_line {
        unsigned long long line;
        unsigned long long offset;
        std::string text;
    };

    void separate_from_last(unsigned long long line);
    void show(unsigned long long line, unsigned long long offset, const char* ls, const char* le, line_matcher& matcher);

    const options& m_opt;
    grep_output& m_out;
    bool m_enabled;
    const std::string* m_name = nullptr;
    std::deque<kept_line> m_before; // the last lines passed over and not printed, oldest first
    unsigned long long m_after_left = 0; // trailing context lines still to print
    unsigned long long m_last_shown = 0; // number of the file's last printed line; 0: none yet
    bool m_any_group = false;            // some file printed a group already
};

} // namespace tavix_grep

#endif
