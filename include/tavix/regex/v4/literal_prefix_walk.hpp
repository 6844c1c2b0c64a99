// SPDX-License-Identifier: MIT
// The walk behind the literal-set prefilters: every path from a program's first state, in the
// order the matcher runs them, as the positions a match along it must begin with. The narrow
// compiler spells a position as the bytes it may be, the UTF-8 one as the UTF-8 forms of a code
// point; what a consuming state gives is the caller's, how paths split and end is this walk's.
#ifndef TAVIX_REGEX_V4_LITERAL_PREFIX_WALK_HPP
#define TAVIX_REGEX_V4_LITERAL_PREFIX_WALK_HPP

#include <cstddef>
#include <vector>

#include <tavix/regex/v4/literal_set.hpp>
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// What a state gave the path it lies on.
enum class prefix_take {
    position, // one more position, filled in
    no_text,  // no text takes the path: it adds no string
    path_end, // the path's prefix ends before this state
};

template <class Position>
struct literal_prefix_walk {
    static constexpr std::size_t step_limit = std::size_t(1) << 16;
    static constexpr unsigned depth_limit = 200; // nested alternatives, each a call frame
    std::vector<std::vector<Position>> found;   // per path, the forms of each position
    std::size_t paths = 1;                      // paths started
    std::size_t steps = 0;
    bool failed = false;
};

// Follows every path from state (offset characters into it when it is a literal), adding to
// prefix what each must consume: group marks, zero-width position tests and jumps are stepped
// over, case switches followed, alternatives split, and each other state is handed to
// take(state, offset, icase, out), which fills out when the state consumes exactly one of a
// few known characters. A path ends where take says so, or after max_positions positions; its
// prefix is then one every match along it begins with. A path whose prefix is still empty there
// fails the whole walk: some match could begin with anything. The bounds cut paths short, never
// fail them: a cut prefix is still a prefix every match along the path begins with.
template <class Position, class Take>
void walk_literal_prefixes(const re_syntax_base* state, unsigned offset, std::vector<Position>& prefix, bool icase,
                           std::size_t max_positions, literal_prefix_walk<Position>& walk, Take& take,
                           unsigned depth = 0)
{
    const std::size_t length_at_entry = prefix.size();
    Position taken;
    for (;;) {
        if (walk.failed)
            break;
        if (++walk.steps > literal_prefix_walk<Position>::step_limit) {
            walk.failed = true;
            break;
        }
        const syntax_element_type t = state->type;
        const bool grouping = (t == syntax_element_startmark && static_cast<const re_brace*>(state)->index >= 0)
                              || t == syntax_element_endmark;
        if (grouping || is_position_assertion(t)) {
            state = state->next.p;
            continue;
        }
        if (t == syntax_element_toggle_case) {
            icase = static_cast<const re_case*>(state)->icase;
            state = state->next.p;
            continue;
        }
        if (t == syntax_element_jump) {
            state = static_cast<const re_jump*>(state)->alt.p;
            continue;
        }
        if (t == syntax_element_alt && depth < literal_prefix_walk<Position>::depth_limit
            && walk.paths < literal_set_searcher::max_strings) {
            ++walk.paths;
            walk_literal_prefixes(first_branch(static_cast<const re_alt*>(state)), 0, prefix, icase, max_positions,
                                  walk, take, depth + 1);
            state = second_branch(static_cast<const re_alt*>(state));
            continue;
        }
        if (prefix.size() < max_positions) {
            const bool literal = t == syntax_element_literal;
            if (literal && offset == static_cast<const re_literal*>(state)->length) {
                state = state->next.p;
                offset = 0;
                continue;
            }
            const prefix_take result = take(state, offset, icase, taken);
            if (result == prefix_take::position) {
                prefix.push_back(taken);
                if (literal)
                    ++offset;
                else
                    state = state->next.p;
                continue;
            }
            if (result == prefix_take::no_text)
                break;
        }
        if (prefix.empty())
            walk.failed = true;
        else
            walk.found.push_back(prefix);
        break;
    }
    prefix.resize(length_at_entry);
}

} // namespace re_detail
} // namespace tavix

#endif
