// SPDX-License-Identifier: MIT
// Fuzz target: the compiler's line analysis against the matcher. Whenever a compiled program is
// called line-local (regex_data::m_can_cross_line false, or true only through dots that the
// match flags decide, under match_not_dot_newline), the matches of iterating over the whole text
// must be those of iterating over each line alone, narrow and wide; empty matches between the
// halves of a CR-LF pair are the one documented exception. Work and stack bounds end a case.
// Input: 4 bytes options, 1 byte selecting match_not_dot_newline, 2 bytes pattern length,
// pattern, text.
#include <tavix/regex.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "../line_matches.hpp"
#include "fuzz_input.hpp"

namespace {

namespace rc = tavix::regex_constants;

template <class charT>
void check(const std::basic_string<charT>& pattern, const std::basic_string<charT>& text, std::uint32_t options,
           rc::match_flag_type flags)
{
    tavix::basic_regex<charT> e;
    try {
        e.assign(pattern, options);
    } catch (const std::exception&) {
        return; // compile errors have their own target
    }
    if (e.status() != 0)
        return;
    const auto& d = e.get_data();
    const bool line_local
        = !d.m_can_cross_line || (d.m_crosses_line_only_by_dot && (flags & rc::match_not_dot_newline));
    if (!line_local)
        return;
    line_matches::match_list whole, lines;
    try {
        whole = line_matches::in_whole_text(text, e, flags);
        lines = line_matches::line_by_line(text, e, flags);
    } catch (const std::runtime_error&) {
        return; // the budgets of a whole text and of one line differ
    }
    if (line_matches::has_cr_lf(text)) {
        auto empty = [](const std::pair<long, long>& m) { return m.first == m.second; };
        whole.erase(std::remove_if(whole.begin(), whole.end(), empty), whole.end());
        lines.erase(std::remove_if(lines.begin(), lines.end(), empty), lines.end());
    }
    if (whole != lines)
        tavix_fuzz::fail("a line-local program found other matches in the whole text than line by line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    // fail_flag would make every search report nothing, and no_throw only hides the compile.
    const std::uint32_t options = in.u32() & tavix_fuzz::known_syntax_bits & ~(rc::fail_flag | rc::no_throw);
    const rc::match_flag_type flags = (in.byte() & 1) ? rc::match_not_dot_newline : rc::match_default;
    const std::string pattern = in.take(in.u16());
    std::string text = in.rest();
    const std::size_t limit = tavix_fuzz::text_limit(pattern.size());
    if (text.size() > limit)
        text.resize(limit);
    check(pattern, text, options, flags);
    check(tavix_fuzz::widen(pattern), tavix_fuzz::widen(text), options, flags);
    return 0;
}
