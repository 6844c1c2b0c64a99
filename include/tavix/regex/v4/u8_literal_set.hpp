// SPDX-License-Identifier: MIT
// The literal-set prefilter of UTF-8 expressions: the compiler's walk over a code-point program
// for the strings one of which every match begins with, spelled as UTF-8 bytes (each case
// variant of a character under icase is a string of its own), and the scan that finds them in the
// bytes under the decoding iterator. Built once per compile, read-only after; wide text over
// other iterators never uses it.
#ifndef TAVIX_REGEX_V4_U8_LITERAL_SET_HPP
#define TAVIX_REGEX_V4_U8_LITERAL_SET_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tavix/regex/v4/literal_prefix_walk.hpp>
#include <tavix/regex/v4/literal_set.hpp>
#include <tavix/regex/v4/states.hpp>
#include <tavix/regex/v4/u8_iterator.hpp>
#include <tavix/regex/v4/unicode_data.hpp> // folding_code_points, for the case variants

namespace tavix {
namespace re_detail {

// One walk over the paths from a program's first state. A path is a list of positions, each
// one character of the text, given as the UTF-8 forms that character may take.
struct u8_prefix_walk : literal_prefix_walk<std::vector<std::string>> {
    static constexpr unsigned max_variants = 4; // forms one position may take
    // Characters kept per path: the searcher looks at the first bytes only, so more would add
    // strings without sharpening the scan.
    static constexpr std::size_t max_positions = 16;
    typedef std::vector<std::string> position;
    // u8_folded_from, fetched on the first case-insensitive character.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>* folded_from = nullptr;
};

// (translation, code point) for every code point that folds to another one, ascending. Made once
// per process: a traits class with code-point order translates by the Unicode tables alone, the
// same for every object.
template <class charT, class traits>
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& u8_folded_from(const traits& t)
{
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>> table = [&t] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> v;
        std::size_t count = 0;
        const char32_t* p = unicode::folding_code_points(count);
        v.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t x = static_cast<std::uint32_t>(p[i]);
            v.emplace_back(static_cast<std::uint32_t>(t.translate(static_cast<charT>(x), true)), x);
        }
        std::sort(v.begin(), v.end());
        return v;
    }();
    return table;
}

// The UTF-8 forms of the text characters a literal character c accepts: c itself, or under
// icase every code point whose case-insensitive translation is c. False when c is no code
// point the text can hold, or when it has more than max_variants forms.
template <class charT, class traits>
bool u8_literal_forms(charT c, bool icase, const traits& t, u8_prefix_walk& walk, u8_prefix_walk::position& forms)
{
    forms.clear();
    const std::uint32_t u = static_cast<std::uint32_t>(c);
    if (u > unicode::max_code_point || (u >= 0xD800 && u <= 0xDFFF))
        return false;
    std::string bytes;
    const auto add = [&](std::uint32_t x) {
        bytes.clear();
        u8_encode(x, std::back_inserter(bytes));
        forms.push_back(bytes);
    };
    if (!icase) {
        add(u);
        return true;
    }
    if (walk.folded_from == nullptr)
        walk.folded_from = &u8_folded_from<charT>(t);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& folded_from = *walk.folded_from;
    if (static_cast<std::uint32_t>(t.translate(c, true)) == u)
        add(u);
    auto it = std::lower_bound(folded_from.begin(), folded_from.end(), std::make_pair(u, std::uint32_t(0)));
    for (; it != folded_from.end() && it->first == u; ++it) {
        if (it->second != u)
            add(it->second);
    }
    return !forms.empty() && forms.size() <= u8_prefix_walk::max_variants;
}

// Spells out the paths found as at most max_strings strings: all cut to the same number of
// characters, the most that keeps the count within the bound. False when even one character
// would exceed it, or a string would be shorter than two bytes.
inline bool u8_expand_prefixes(const std::vector<std::vector<u8_prefix_walk::position>>& paths,
                               std::size_t max_strings, std::vector<std::string>& out)
{
    std::size_t longest = 0;
    for (const auto& path : paths)
        longest = std::max(longest, path.size());
    const auto count_at = [&paths, max_strings](std::size_t k) {
        std::size_t total = 0;
        for (const auto& path : paths) {
            std::size_t product = 1;
            for (std::size_t i = 0; i < k && i < path.size() && product <= max_strings; ++i)
                product *= path[i].size();
            total += product;
            if (total > max_strings)
                break;
        }
        return total;
    };
    if (paths.empty() || paths.size() > max_strings || count_at(1) > max_strings)
        return false;
    std::size_t k = 1;
    while (k < longest && count_at(k + 1) <= max_strings)
        ++k;
    out.clear();
    std::string s;
    for (const auto& path : paths) {
        const std::size_t n = std::min(k, path.size());
        // Odometer over the forms at each position.
        std::vector<std::size_t> choice(n, 0);
        for (;;) {
            s.clear();
            for (std::size_t i = 0; i < n; ++i)
                s += path[i][choice[i]];
            if (s.size() < 2)
                return false;
            out.push_back(s);
            std::size_t i = n;
            while (i > 0 && ++choice[i - 1] == path[i - 1].size())
                choice[--i] = 0;
            if (i == 0)
                break;
        }
    }
    return true;
}

// The literal set of a code-point program whose searches attempt every position: null when some
// match may begin otherwise than with a literal string, or the strings are too many or too short.
template <class charT, class traits>
std::unique_ptr<const literal_set_searcher> make_u8_literal_set(const re_syntax_base* first, bool icase,
                                                                const traits& t)
{
    u8_prefix_walk walk;
    std::vector<u8_prefix_walk::position> prefix;
    // Only literals give positions: a set or class ends the path.
    const auto take = [&t, &walk](const re_syntax_base* state, unsigned offset, bool icase,
                                  u8_prefix_walk::position& forms) {
        if (state->type != syntax_element_literal)
            return prefix_take::path_end;
        const charT c = reinterpret_cast<const charT*>(static_cast<const re_literal*>(state) + 1)[offset];
        return u8_literal_forms(c, icase, t, walk, forms) ? prefix_take::position : prefix_take::path_end;
    };
    walk_literal_prefixes(first, 0, prefix, icase, u8_prefix_walk::max_positions, walk, take);
    if (walk.failed || walk.found.empty())
        return nullptr;
    std::vector<std::string> strings;
    if (!u8_expand_prefixes(walk.found, literal_set_searcher::max_fingerprint_strings, strings)
        && !u8_expand_prefixes(walk.found, literal_set_searcher::max_strings, strings))
        return nullptr;
    std::unique_ptr<literal_set_searcher> set(new literal_set_searcher(std::move(strings)));
    if (!set->usable() || set->min_length() < 2)
        return nullptr;
    return std::unique_ptr<const literal_set_searcher>(set.release());
}

template <class Base>
struct u8_contiguous_base
    : std::integral_constant<bool, std::is_same<Base, const char*>::value
                                       || std::is_same<Base, std::string::const_iterator>::value> {};

// The literal-set scan over decoded UTF-8 held in contiguous memory: the bytes' search, and from
// the position it returns the start of the unit there. A string begins with a byte that is no
// continuation, which always starts a unit; a position in the tail, where the caller tries what
// the search leaves, may lie inside a character and is moved back to its start, never before
// first. Other bases scan nothing.
template <class Base>
u8_iterator<Base> scan_literal_set(u8_iterator<Base> first, u8_iterator<Base> last, const literal_set_searcher& set)
{
    if constexpr (u8_contiguous_base<Base>::value) {
        const Base from = first.base();
        if (from == last.base())
            return first;
        const char* b = &*from;
        const char* e = b + (last.base() - from);
        const char* p = set.find(b, e);
        if (p == b)
            return first;
        // A well-formed unit is at most four bytes and begins with a byte that is no
        // continuation: its lead is at most three bytes back. A run of four continuations
        // leaves p on a unit of its own.
        const char* q = p;
        for (unsigned back = 0; back < 3 && q != b && u8_is_continuation(static_cast<unsigned char>(*q)); ++back)
            --q;
        if (q == b || !u8_is_continuation(static_cast<unsigned char>(*q)))
            p = q;
        return u8_iterator<Base>(from + (p - b), first.begin_bound(), first.end_bound());
    } else {
        (void)last;
        (void)set;
        return first;
    }
}

} // namespace re_detail
} // namespace tavix

#endif
