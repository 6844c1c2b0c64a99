// SPDX-License-Identifier: MIT
// tavix-grep: prints the lines of files (named, found by wildcard, or found by walking directories)
// or of standard input that contain a match of a pattern. This file compiles the pattern, wires
// the command line, the walk, the search and the output together, and turns what happened into
// the exit status; it never writes to the files it searches.
#include "grep_command.hpp"
#include "grep_literals.hpp"
#include "grep_options.hpp"
#include "grep_output.hpp"
#include "grep_patterns.hpp"
#include "grep_pool.hpp"
#include "grep_search.hpp"
#include "grep_walk.hpp"

#include <tavix/regex.hpp>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include <fcntl.h>  // fcntl, open
#include <malloc.h> // mallopt
#include <unistd.h> // dup2, close

namespace {

using namespace tavix_grep;

int run(int argc, char** argv)
{
    options opt = parse_command_line(argc, argv);
    if (!combine_patterns(opt))
        return 2;
    // As in GNU grep, no pattern selects no line, so there is nothing to read or print.
    if (opt.no_patterns && !opt.invert)
        return 1;
    // In a UTF-8 locale the one expression is a UTF-8 one; otherwise a byte one.
    tavix::regex re;
    tavix::u8regex u8re;
    // The searches inside a line, for -o and colour, get a compile of their own (see
    // line_matcher::list_with).
    const bool lists_matches = opt.only_matching || opt.color != color_mode::never;
    tavix::regex list_re;
    tavix::u8regex list_u8re;
    try {
        // The library refuses an empty pattern; for grep it matches the empty string in every
        // line, which is what "^" does in every syntax but the literal one.
        const tavix::regex::flag_type icase = opt.icase ? tavix::regex_constants::icase : 0;
        const bool empty = opt.pattern.empty();
        const std::string pattern = empty ? std::string("^") : opt.pattern;
        const tavix::regex::flag_type syntax = (empty ? tavix::regex_constants::perl : opt.syntax) | icase;
        if (opt.utf8)
            u8re.assign(pattern, syntax);
        else
            re.assign(pattern.data(), pattern.data() + pattern.size(), syntax);
        if (lists_matches && opt.utf8)
            list_u8re.assign(pattern, syntax);
        else if (lists_matches)
            list_re.assign(pattern.data(), pattern.data() + pattern.size(), syntax);
    } catch (const tavix::regex_error& e) {
        report_pattern_error(opt.pattern, e);
        return 2;
    }
    search_plan plan;
    plan.whole_buffer =
        !opt.testing_only_line_by_line && (opt.utf8 ? line_local(u8re) : whole_buffer_search(re));
    plan.lister = lists_matches && !opt.utf8 ? &list_re : nullptr;
    plan.u8lister = lists_matches && opt.utf8 ? &list_u8re : nullptr;
    const literal_lines literals(opt);
    plan.literals = &literals;
    grep_command cmd = opt.utf8 ? grep_command(opt, u8re, plan) : grep_command(opt, re, plan);
    const bool show_names = opt.with_filename >= 0 ? opt.with_filename == 1 : operands_show_names(opt);
    cmd.set_show_names(show_names);
    const unsigned threads = pool_threads(opt);
    if (threads > 1) {
        // Each worker allocates from an arena of its own; left to itself, the allocator hands
        // memory back and takes it again between small files (a directory read, a read
        // buffer), and each such change of the address space stops every thread's page faults.
        // Kept grown instead, within bounds: large blocks (a long line's buffer) still go back.
        ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
        ::mallopt(M_TOP_PAD, 4 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
        std::unique_ptr<search_pool> pool =
            opt.utf8 ? std::make_unique<search_pool>(opt, u8re, plan, show_names, threads)
                     : std::make_unique<search_pool>(opt, re, plan, show_names, threads);
        cmd.set_dispatch(pool.get());
        search_operands(cmd, opt);
        pool->finish(cmd);
        cmd.set_dispatch(nullptr);
    } else {
        search_operands(cmd, opt);
    }
    cmd.finish();
    if (cmd.any_error() && !(opt.quiet && cmd.any_selected()))
        return 2;
    return cmd.any_selected() ? 0 : 1;
}

// A standard stream the caller closed is opened on /dev/null, so that no file the tool opens takes
// its number. Input and output are opened the wrong way round, so that reading standard input and
// writing standard output still fail with EBADF, as they would on the closed stream.
void hold_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", fd == 1 ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    hold_standard_streams();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: out of memory\n", program_name);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program_name, e.what());
    }
    return 2;
}
