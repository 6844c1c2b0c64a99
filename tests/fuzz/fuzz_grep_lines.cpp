// SPDX-License-Identifier: MIT
// Fuzz target: tavix-grep's line search over a whole buffer against the same search one line at
// a time. For every pattern the tool's check lets it search as a whole buffer, both must select
// the same lines and find the same matches in each, all inside the text and inside their line.
// The only exceptions allowed are the matcher's work and stack bounds.
// Input: 1 byte mode (bits 0-1: perl, extended, basic, literal; bit 2: icase), 2 bytes pattern
// length, pattern, text.
#include "grep_search.hpp"

#include <tavix/regex.hpp>

#include <stdexcept>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

// Each selected line as its start and end offsets, then the offsets of its matches, then -1: the
// order and the pieces in which the tool itself would print them.
std::vector<long> trace_lines(tavix_grep::line_matcher& matcher, const std::string& text)
{
    std::vector<long> trace;
    const char* const first = text.data();
    const char* const last = first + text.size();
    matcher.forget();
    for (const char* pos = first; pos < last;) {
        const char* le = nullptr;
        const char* ls = matcher.next_matching_line(first, pos, last, le);
        if (ls == nullptr)
            break;
        if (ls < pos || le < ls || le > last || (le != last && *le != '\n'))
            fail("selected line outside the text or not a whole line");
        trace.push_back(ls - first);
        trace.push_back(le - first);
        matcher.for_each_match(ls, le, [&](const char* s, const char* e) {
            if (s < ls || e < s || e > le)
                fail("match outside its line");
            trace.push_back(s - first);
            trace.push_back(e - first);
        });
        trace.push_back(-1);
        pos = tavix_grep::next_line_start(le, last);
    }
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
    if (pattern.empty() || !tavix_grep::line_local(pattern, syntax))
        return 0;
    tavix::regex re;
    try {
        re.assign(pattern.data(), pattern.data() + pattern.size(), syntax | ((mode & 4) != 0 ? rc::icase : 0));
    } catch (const tavix::regex_error&) {
        return 0;
    }
    tavix_grep::line_matcher whole_buffer(re, true);
    tavix_grep::line_matcher line_by_line(re, false);
    std::vector<long> whole;
    std::vector<long> lines;
    try {
        whole = trace_lines(whole_buffer, text);
        lines = trace_lines(line_by_line, text);
    } catch (const std::runtime_error&) {
        return 0; // a bound: either way may reach it first
    }
    if (whole != lines)
        fail("whole-buffer and line-by-line searches disagree", pattern.c_str());
    return 0;
}
