// SPDX-License-Identifier: MIT
#include <tavix/regex/v4/literal_alternatives.hpp>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace tavix {
namespace re_detail {

literal_alternatives::literal_alternatives(const std::vector<std::string>& in_order)
{
    std::vector<unsigned> order(in_order.size());
    std::iota(order.begin(), order.end(), 0u);
    // Equal strings stay in the matcher's order, so the first of each run is the one kept.
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return in_order[a] < in_order[b]; });
    std::vector<int> chain; // the kept strings that are prefixes of the last one, shortest first
    for (unsigned i : order) {
        const std::string& s = in_order[i];
        if (!m_sorted.empty() && m_sorted.back() == s)
            continue;
        while (!chain.empty() && s.compare(0, m_sorted[chain.back()].size(), m_sorted[chain.back()]) != 0)
            chain.pop_back();
        m_parent.push_back(chain.empty() ? -1 : chain.back());
        chain.push_back(static_cast<int>(m_sorted.size()));
        m_sorted.push_back(s);
        m_rank.push_back(i);
        m_max_length = std::max(m_max_length, s.size());
    }
}

std::size_t literal_alternatives::match_at(const char* p, const char* last, bool longest) const
{
    // Cutting the text to the longest alternative changes neither which alternatives are its
    // prefixes nor which is the greatest not above it.
    const std::string_view text(p, std::min<std::size_t>(static_cast<std::size_t>(last - p), m_max_length));
    const auto above = std::upper_bound(m_sorted.begin(), m_sorted.end(), text,
                                        [](std::string_view t, const std::string& s) { return t < s; });
    if (above == m_sorted.begin())
        return 0;
    int i = static_cast<int>(above - m_sorted.begin()) - 1;
    // Every alternative that is a prefix of the text lies between it and the text, so is a
    // prefix of m_sorted[i] too, no longer than their common prefix.
    const std::string& u = m_sorted[static_cast<std::size_t>(i)];
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(std::min(u.size(), text.size())), text.begin())
            .first
        - u.begin());
    std::size_t found = 0;
    unsigned rank = ~0u;
    for (; i >= 0; i = m_parent[static_cast<std::size_t>(i)]) {
        const std::size_t length = m_sorted[static_cast<std::size_t>(i)].size();
        if (length > common)
            continue;
        if (longest)
            return length;
        if (m_rank[static_cast<std::size_t>(i)] < rank) {
            rank = m_rank[static_cast<std::size_t>(i)];
            found = length;
        }
    }
    return found;
}

} // namespace re_detail
} // namespace tavix
