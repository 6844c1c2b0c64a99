// SPDX-License-Identifier: MIT
// Fuzz target: format strings and the whole-text algorithms. Compiles a pattern, then runs a
// format string against every match in every format grammar (both traits), and replace, the
// match iterator, grep and split over the text, narrow and wide. Nothing may crash, every
// iterator result must lie in the text and move forward, and replace must agree with a
// replacement built by hand from the iterator's matches.
// Input: 4 bytes options, 4 bytes flags, 2 bytes pattern length, 2 bytes format length,
// 1 byte split limit, then pattern, format string and text.
#include <tavix/regex.hpp>

#include <iterator>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;
namespace rc = tavix::regex_constants;

bool allowed(const std::exception& ex)
{
    if (dynamic_cast<const tavix::regex_error*>(&ex))
        fail("regex_error after compiling", ex.what());
    const std::string w = ex.what();
    if (dynamic_cast<const std::logic_error*>(&ex))
        return w == "Usage Error: Can't mix regular expression captures with POSIX matching rules";
    return w == "Memory exhausted" || w == "Regular expression too big";
}

const rc::match_flag_type grammars[] = {
    rc::format_default,
    rc::format_sed,
    rc::format_all,
    rc::match_flag_type(rc::format_sed | rc::format_all),
    rc::format_literal,
};

template <class charT>
void run(const std::basic_string<charT>& pattern, const std::basic_string<charT>& fmt,
         const std::basic_string<charT>& text, unsigned options, rc::match_flag_type flags, unsigned limit)
{
    typedef std::basic_string<charT> string_type;
    typedef typename string_type::const_iterator It;
    tavix::basic_regex<charT> e;
    try {
        e.assign(pattern.data(), pattern.data() + pattern.size(), options & ~rc::no_throw);
    } catch (const tavix::regex_error&) {
        return;
    }
    const rc::match_flag_type match_bits = rc::match_flag_type(flags & 0x00FFFFFFu);

    // The iterator's matches, each formatted in every grammar by both traits.
    std::vector<std::pair<long, long>> spans;
    string_type by_hand;
    bool complete = false;
    try {
        tavix::regex_iterator<It, charT> i(text.begin(), text.end(), e, match_bits), end;
        It last_end = text.begin();
        for (; i != end && spans.size() < 256; ++i) {
            const auto& m = *i;
            const long a = long(m[0].first - text.begin()), b = long(m[0].second - text.begin());
            if (a < 0 || b < a || b > long(text.size()))
                fail("iterator match outside the text");
            if (!spans.empty() && (a < spans.back().second || (a == b && spans.back().first == spans.back().second && a == spans.back().second)))
                fail("iterator did not move forward");
            spans.emplace_back(a, b);
            for (rc::match_flag_type g : grammars) {
                string_type plain = m.format(fmt, g);
                string_type with_traits;
                tavix::re_detail::string_out_iterator<string_type> out(with_traits);
                m.format(out, fmt, g, e);
                if (g == rc::format_literal && (plain != fmt || with_traits != fmt))
                    fail("format_literal changed the format string");
            }
            by_hand.append(m.prefix().first, m.prefix().second);
            // regex_replace reads its format as a zero-terminated string.
            string_type piece;
            tavix::re_detail::string_out_iterator<string_type> out(piece);
            m.format(out, fmt.substr(0, fmt.find(charT(0))), flags, e);
            by_hand += piece;
            last_end = m[0].second;
        }
        if (i == end) {
            by_hand.append(last_end, text.end());
            complete = true;
        }
    } catch (const std::exception& ex) {
        if (!allowed(ex))
            fail("unexpected exception from the iterator", ex.what());
        complete = false;
    }

    // Replace over the whole text; with copying and no early stop it is the same text as the
    // one assembled from the iterator.
    try {
        string_type replaced = tavix::regex_replace(text, e, fmt, flags);
        const bool plain = !(flags & (rc::format_no_copy | rc::format_first_only));
        if (complete && plain && replaced != by_hand)
            fail("regex_replace differs from the iterator's replacement");
    } catch (const std::exception& ex) {
        if (!allowed(ex))
            fail("unexpected exception from regex_replace", ex.what());
    }

    // grep and split.
    try {
        unsigned calls = 0;
        unsigned found = tavix::regex_grep(
            [&](const tavix::match_results<It>& m) {
                if (m[0].first < text.begin() || m[0].second > text.end())
                    fail("grep match outside the text");
                return ++calls < 256;
            },
            text.begin(), text.end(), e, match_bits);
        if (found != calls)
            fail("grep count differs from the predicate calls");
    } catch (const std::exception& ex) {
        if (!allowed(ex))
            fail("unexpected exception from regex_grep", ex.what());
    }
    try {
        string_type s = text;
        std::vector<string_type> fields;
        std::size_t n = tavix::regex_split(std::back_inserter(fields), s, e, match_bits, limit);
        if (n != fields.size() || n > limit)
            fail("split field count wrong");
        if (s.size() > text.size() || text.compare(text.size() - s.size(), s.size(), s) != 0)
            fail("split left something that is not a tail of the text");
    } catch (const std::exception& ex) {
        if (!allowed(ex))
            fail("unexpected exception from regex_split", ex.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    unsigned options = in.u32() & tavix_fuzz::known_syntax_bits;
    std::uint32_t raw = in.u32() & tavix_fuzz::known_match_bits;
    // Only the matcher sets match_init; match_prev_avail would promise a character before the text.
    raw &= ~std::uint32_t(rc::match_init | rc::match_prev_avail);
    rc::match_flag_type flags = rc::match_flag_type(raw);
    std::size_t plen = in.u16();
    std::size_t flen = in.u16();
    unsigned limit = in.byte();
    plen %= in.remaining() + 1;
    std::string pattern = in.take(plen);
    flen %= in.remaining() + 1;
    std::string fmt = in.take(flen);
    std::string text = in.rest();
    if (tavix_fuzz::known_finding(pattern, options))
        return 0;
    const std::size_t tl = tavix_fuzz::text_limit(pattern.size()) / 4;
    if (text.size() > tl)
        text.resize(tl);
    run<char>(pattern, fmt, text, options, flags, limit);
    run<wchar_t>(tavix_fuzz::widen(pattern), tavix_fuzz::widen(fmt), tavix_fuzz::widen(text), options, flags, limit);
    return 0;
}
