// SPDX-License-Identifier: MIT
// tavix-grep's search of one file at a time: reads the file or standard input, selects its lines
// (-v, -m, -q, binary files), hands them to the output and keeps what the exit status needs.
// Never writes to the files it searches; which files to search is decided by the walk.
#ifndef TAVIX_GREP_COMMAND_HPP
#define TAVIX_GREP_COMMAND_HPP

#include "grep_context.hpp"
#include "grep_input.hpp"
#include "grep_options.hpp"
#include "grep_output.hpp"
#include "grep_search.hpp"

#include <tavix/regex.hpp>

#include <string>

#include <sys/stat.h> // struct stat

namespace tavix_grep {

// Takes the files a command is given when something else searches them (a pool of threads),
// and the reports about the walk, to be shown in the order of the files.
class file_dispatch {
public:
    virtual ~file_dispatch() = default;
    virtual void search_path(const std::string& path, bool named) = 0;
    virtual void report(const std::string& text) = 0;
    // Takes the tree under the directory `dir` (searched with -r), whose reports name it
    // `shown`, to walk and search there; false: the caller walks it.
    virtual bool search_tree(const std::string& dir, const std::string& shown) = 0;

protected:
    file_dispatch() = default;
    file_dispatch(const file_dispatch&) = default;
    file_dispatch& operator=(const file_dispatch&) = default;
};

// How a command's line matcher searches, beside the expression; what it points to must outlive
// the commands made with it, and is shared by them.
struct search_plan {
    bool whole_buffer = false; // as whole_buffer_search decides it
    // The pattern compiled apart for the searches inside a line (line_matcher::list_with), of
    // the kind of the command's expression; null: the expression itself.
    const tavix::regex* lister = nullptr;
    const tavix::u8regex* u8lister = nullptr;
    const literal_lines* literals = nullptr; // line_matcher::find_lines_with, when usable
};

class grep_command {
public:
    // `opt` and `re` must outlive the command.
    grep_command(const options& opt, const tavix::regex& re, const search_plan& plan);
    grep_command(const options& opt, const tavix::u8regex& re, const search_plan& plan);

    bool any_selected() const { return m_any_selected; }
    bool any_error() const { return m_any_error; }
    void set_show_names(bool show) { m_out.set_show_names(show); }

    // Reports a problem with the file or operand `name`; the exit status becomes 2.
    void report_error(const std::string& name, const std::string& message);
    // Reports something skipped on purpose; the exit status stays as it is.
    void report_warning(const std::string& name, const std::string& message);

    // Searches the file `path`; `named` is false for files found by walking a directory or by a
    // wildcard, which are skipped silently unless they are regular files.
    void search_path(const std::string& path, bool named);
    void search_stdin();
    // Hands the tree under `dir` to the dispatch, if there is one that walks trees.
    bool search_tree(const std::string& dir, const std::string& shown)
    {
        return m_dispatch != nullptr && m_dispatch->search_tree(dir, shown);
    }

    void finish() { m_out.flush(); }

    // From now on search_path hands each file to `dispatch` (null: searches it here).
    void set_dispatch(file_dispatch* dispatch) { m_dispatch = dispatch; }
    // What the next searches write goes to `into` (null: straight out).
    void capture_into(captured_output* into) { m_out.capture_into(into); }
    // Takes in what searches done elsewhere found, for the exit status.
    void absorb(bool selected, bool error)
    {
        m_any_selected = m_any_selected || selected;
        m_any_error = m_any_error || error;
    }

private:
    struct file_state;

    unsigned long long line_number(file_state& f, const char* ls);
    bool select(file_state& f, const char* ls, const char* le);
    bool select_each_line(file_state& f, const char* from, const char* to);
    // Hands the lines of [from, to), none of them selected, to the context; returns false when,
    // past -m, the last selected line's trailing context is complete.
    bool pass_over(file_state& f, const char* from, const char* to);
    static unsigned long long offset_of(const file_state& f, const char* ls);
    // Searches the current run of lines; returns false when nothing more is wanted from the file.
    bool scan(file_state& f);
    // `st`: the descriptor's fstat, when the caller has it. `listed`: a file a walk listed as
    // regular, not asked again (see search_path).
    void search_descriptor(const std::string& name, int fd, const struct stat* st = nullptr, bool listed = false);

    const options& m_opt;
    char m_eol; // the line terminator: a newline, or NUL under -z
    line_matcher m_matcher;
    void follow(const search_plan& plan);
    grep_output m_out;
    context_lines m_context;
    bool m_numbered; // line numbers are counted: for -n, and for the gaps between context groups
    bool m_any_selected = false;
    bool m_any_error = false;
    file_dispatch* m_dispatch = nullptr;
    read_buffer m_read_buffer; // shared by the files this command searches, one after another
};

} // namespace tavix_grep

#endif
