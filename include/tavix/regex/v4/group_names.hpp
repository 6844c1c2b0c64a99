// SPDX-License-Identifier: MIT
// group_name_table: the names of an expression's capturing groups and the numbers they stand
// for, in the order the names appear in the pattern. A name may stand for several numbers only
// when its groups share one branch reset. Built by the parser, then shared read-only by the
// compiled program and every match result made with it, so a result outlives its expression.
#ifndef TAVIX_REGEX_V4_GROUP_NAMES_HPP
#define TAVIX_REGEX_V4_GROUP_NAMES_HPP

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tavix {
namespace re_detail {

template <class charT>
class group_name_table {
public:
    typedef std::basic_string<charT> string_type;

    struct entry {
        string_type name;
        int index; // capture number, at least 1
    };

    void add(const string_type& name, int index) { m_entries.push_back(entry{name, index}); }
    bool empty() const { return m_entries.empty(); }
    // Every (name, number) pair in pattern order; a name repeats once per number it names.
    const std::vector<entry>& entries() const { return m_entries; }

    // The numbers of name in pattern order, through f(index); returns how many there were.
    template <class F>
    std::size_t for_each_index(const charT* first, const charT* last, F f) const
    {
        std::size_t found = 0;
        const std::size_t length = static_cast<std::size_t>(last - first);
        for (const entry& e : m_entries) {
            if (e.name.size() == length && e.name.compare(0, length, first, length) == 0) {
                ++found;
                f(e.index);
            }
        }
        return found;
    }
    // The first number of name, or -1 when no group has it.
    int first_index(const charT* first, const charT* last) const
    {
        int result = -1;
        for_each_index(first, last, [&result](int i) {
            if (result < 0)
                result = i;
        });
        return result;
    }

private:
    std::vector<entry> m_entries;
};

} // namespace re_detail
} // namespace tavix

#endif
