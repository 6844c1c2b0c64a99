// SPDX-License-Identifier: MIT
// Fuzz target: tavix-grep's line search over a whole buffer against the same search one line at
// a time, and against the whole-buffer search of the runs of lines the tool's reader hands out
// when it reads the text a few bytes at a time. For every pattern the tool's check lets it search
// as a whole buffer (one that keeps to lines, or one that may take a newline and has its matches
// held to lines), all three must select the same lines and find the same matches in each, all
// inside the text and inside their line, and the runs must put the text back together exactly.
// The only exceptions allowed are the matcher's work and stack bounds.
// Input: 1 byte mode (bits 0-1: perl, extended, basic, literal; bit 2: icase; bits 3-7: bytes
// per read, less one), 2 bytes pattern length, pattern, text.
#include "grep_input.hpp"
#include "grep_search.hpp"

#include <tavix/regex.hpp>

#include <stdexcept>
#include <vector>

#include <sys/mman.h> // memfd_create: the text as a file the reader can read
#include <unistd.h>   // write, close

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

// Appends each selected line of [first, last), a run of whole lines that starts `base` bytes into
// the text, as its start and end offsets, then the offsets of its matches, then -1: the order and
// the pieces in which the tool itself would print them.
void trace_run(tavix_grep::line_matcher& matcher, const char* first, const char* last, long base, std::vector<long>& trace)
{
    matcher.forget();
    for (const char* pos = first; pos < last;) {
        const char* le = nullptr;
        const char* ls = matcher.next_matching_line(first, pos, last, le);
        if (ls == nullptr)
            break;
        if (ls < pos || le < ls || le > last || (le != last && *le != '\n'))
            fail("selected line outside the text or not a whole line");
        trace.push_back(base + (ls - first));
        trace.push_back(base + (le - first));
        matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
            if (s < ls || e < s || e > le)
                fail("match outside its line");
            trace.push_back(base + (s - first));
            trace.push_back(base + (e - first));
        });
        trace.push_back(-1);
        pos = tavix_grep::next_line_start(le, last);
    }
}

std::vector<long> trace_lines(tavix_grep::line_matcher& matcher, const std::string& text)
{
    std::vector<long> trace;
    trace_run(matcher, text.data(), text.data() + text.size(), 0, trace);
    return trace;
}

// The same trace over the runs a line_reader hands out, reading `read_size` bytes at a time.
std::vector<long> trace_reads(tavix_grep::line_matcher& matcher, const std::string& text, std::size_t read_size)
{
    std::vector<long> trace;
    const int fd = ::memfd_create("fuzz_grep_lines", 0);
    if (fd < 0)
        return trace_lines(matcher, text); // no anonymous files here: nothing to compare
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::lseek(fd, 0, SEEK_SET) != 0)
        fail("cannot write the text to a memory file");
    tavix_grep::line_reader reader(fd, '\n', read_size);
    std::string joined;
    const char* first = nullptr;
    const char* last = nullptr;
    while (reader.next(first, last) == tavix_grep::line_reader::status::lines) {
        if (reader.offset() != joined.size() || first == last)
            fail("a run does not follow the one before");
        if (last[-1] != '\n' && reader.offset() + static_cast<std::size_t>(last - first) != text.size())
            fail("a run ends inside a line");
        trace_run(matcher, first, last, static_cast<long>(reader.offset()), trace);
        joined.append(first, last);
    }
    ::close(fd);
    if (joined != text)
        fail("the runs do not make up the text");
    return trace;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    const unsigned mode = in.byte();
    const std::string pattern = in.take(in.u16());
    const std::string text = in.take(tavix_fuzz::text_limit(pattern.size()));
    static const rc::syntax_option_type syntaxes[] = {rc::perl, rc::extended, rc::basic, rc::literal};
    const rc::syntax_option_type syntax = syntaxes[mode & 3];
    if (pattern.empty())
        return 0;
    tavix::regex re;
    try {
        re.assign(pattern.data(), pattern.data() + pattern.size(), syntax | ((mode & 4) != 0 ? rc::icase : 0));
    } catch (const tavix::regex_error&) {
        return 0;
    }
    if (!tavix_grep::whole_buffer_search(re))
        return 0;
    tavix_grep::line_matcher whole_buffer(re, true);
    tavix_grep::line_matcher line_by_line(re, false);
    std::vector<long> whole;
    std::vector<long> lines;
    std::vector<long> runs;
    try {
        whole = trace_lines(whole_buffer, text);
        lines = trace_lines(line_by_line, text);
        runs = trace_reads(whole_buffer, text, 1 + (mode >> 3));
    } catch (const std::runtime_error&) {
        return 0; // a bound: either way may reach it first
    }
    if (whole != lines)
        fail("whole-buffer and line-by-line searches disagree", pattern.c_str());
    if (whole != runs)
        fail("the search of the whole text and of the runs read from it disagree", pattern.c_str());
    return 0;
}
