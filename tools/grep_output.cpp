// SPDX-License-Identifier: MIT
// tavix-grep's output: the prefixes, colours and forms of what the tool prints, and its messages
// on standard error. Colour follows the common terminal convention for grep-like output; with
// --color=auto it is used only on a terminal whose TERM is not "dumb". The text of a line is
// printed as it is, never altered or escaped.
#include "grep_output.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h> // isatty

namespace tavix_grep {

namespace {

const char* const sgr_match = "\33[01;31m\33[K";
const char* const sgr_file = "\33[35m\33[K";
const char* const sgr_line = "\33[32m\33[K";
const char* const sgr_sep = "\33[36m\33[K";
const char* const sgr_end = "\33[m\33[K";

bool term_is_dumb()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

} // namespace

void output_buffer::flush()
{
    if (!m_buffer.empty()) {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }
    std::fflush(stdout);
}

grep_output::grep_output(const options& opt) : m_opt(opt)
{
    m_color = opt.color == color_mode::always
              || (opt.color == color_mode::automatic && ::isatty(1) && !term_is_dumb());
}

void grep_output::put_in_colour(const char* sgr, const char* first, const char* last)
{
    if (m_color)
        m_out.put(sgr);
    m_out.put(first, last);
    if (m_color)
        m_out.put(sgr_end);
}

void grep_output::put_in_colour(const char* sgr, const std::string& text)
{
    put_in_colour(sgr, text.data(), text.data() + text.size());
}

void grep_output::put_name(const std::string& name) { put_in_colour(sgr_file, name); }

void grep_output::put_sep() { put_in_colour(sgr_sep, ":"); }

void grep_output::put_prefix(const std::string& name, unsigned long long line)
{
    if (m_show_names) {
        put_name(name);
        put_sep();
    }
    if (m_opt.line_numbers) {
        put_in_colour(sgr_line, std::to_string(line));
        put_sep();
    }
}

void grep_output::put_line(const std::string& name, unsigned long long line, const char* ls, const char* le,
                           line_matcher& matcher)
{
    if (m_opt.only_matching) {
        if (m_opt.invert)
            return;
        matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
            put_prefix(name, line);
            put_in_colour(sgr_match, s, e);
            m_out.put('\n');
        });
        return;
    }
    put_prefix(name, line);
    if (m_color && !m_opt.invert) {
        const char* done = ls;
        matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
            m_out.put(done, s);
            put_in_colour(sgr_match, s, e);
            done = e;
        });
        m_out.put(done, le);
    } else {
        m_out.put(ls, le);
    }
    m_out.put('\n');
}

void grep_output::put_file_name(const std::string& name)
{
    put_name(name);
    m_out.put('\n');
}

void grep_output::put_count(const std::string& name, unsigned long long count)
{
    if (m_show_names) {
        put_name(name);
        put_sep();
    }
    m_out.put(std::to_string(count));
    m_out.put('\n');
}

void grep_output::report_binary_match(const std::string& name)
{
    m_out.flush();
    std::fprintf(stderr, "%s: %s: binary file matches\n", program_name, name.c_str());
}

void grep_output::report_error(const std::string& name, const std::string& message)
{
    m_out.flush();
    std::fprintf(stderr, "%s: %s: %s\n", program_name, name.c_str(), message.c_str());
}

void report_pattern_error(const std::string& pattern, const tavix::regex_error& e)
{
    std::ptrdiff_t offset = e.position();
    if (offset < 0)
        offset = 0;
    if (static_cast<std::size_t>(offset) > pattern.size())
        offset = static_cast<std::ptrdiff_t>(pattern.size());
    std::string caret;
    for (std::ptrdiff_t i = 0; i < offset; ++i)
        caret.push_back(pattern[static_cast<std::size_t>(i)] == '\t' ? '\t' : ' ');
    caret.push_back('^');
    std::fprintf(stderr, "%s: %s at offset %td\n%s\n%s\n", program_name, e.what(), e.position(),
                 pattern.c_str(), caret.c_str());
}

} // namespace tavix_grep
