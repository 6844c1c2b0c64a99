// SPDX-License-Identifier: MIT
// match_results: what a match or search hands back, the whole match, every marked sub-expression,
// the prefix and the suffix, each a sub_match into the caller's text. Readers never fail (an
// index out of range yields an empty unmatched entry); the mutators are written by the matcher
// only, and maybe_assign keeps the better of two candidates by POSIX leftmost-longest rules.
#ifndef TAVIX_REGEX_V4_MATCH_RESULTS_HPP
#define TAVIX_REGEX_V4_MATCH_RESULTS_HPP

#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <tavix/regex/v4/group_names.hpp>
#include <tavix/regex/v4/regex_format.hpp> // regex_format_imp, string_out_iterator, trivial_format_traits
#include <tavix/regex/v4/sub_match.hpp>

namespace tavix {

template <class BidiIterator, class Allocator = std::allocator<sub_match<BidiIterator>>>
class match_results {
    typedef std::vector<sub_match<BidiIterator>, Allocator> vector_type;

public:
    typedef sub_match<BidiIterator> value_type;
    typedef const value_type& const_reference;
    typedef const_reference reference;
    typedef typename vector_type::const_iterator const_iterator;
    typedef const_iterator iterator;
    typedef typename std::iterator_traits<BidiIterator>::difference_type difference_type;
    typedef typename Allocator::size_type size_type;
    typedef Allocator allocator_type;
    typedef typename std::iterator_traits<BidiIterator>::value_type char_type;
    typedef std::basic_string<char_type> string_type;
    typedef re_detail::group_name_table<char_type> name_table_type;

    explicit match_results(const Allocator& a = Allocator()) : m_subs(a), m_base(), m_null() {}
    // The copy's out-of-range entry starts afresh: it is not part of the result's value.
    match_results(const match_results& m) : m_subs(m.m_subs), m_base(m.m_base), m_null(), m_names(m.m_names) {}
    match_results& operator=(const match_results& m)
    {
        m_subs = m.m_subs;
        m_base = m.m_base;
        m_names = m.m_names;
        return *this;
    }

    // Reading. m_subs holds suffix, prefix, whole match, then the groups; public index i is
    // stored at i + 2, computed wide so that an index near INT_MAX reads as out of range instead
    // of overflowing.
    size_type size() const { return empty() ? 0 : m_subs.size() - 2; }
    size_type max_size() const { return m_subs.max_size(); }
    bool empty() const { return m_subs.size() < 2; }

    difference_type length(int sub = 0) const
    {
        const long long at = stored_at(sub);
        if (at > 0 && static_cast<size_type>(at) < m_subs.size())
            return m_subs[static_cast<size_type>(at)].length();
        return 0;
    }
    difference_type position(size_type sub = 0) const
    {
        sub += 2; // unsigned: -1 and -2 wrap round to the prefix and the suffix
        if (sub < m_subs.size()) {
            const value_type& s = m_subs[sub];
            if (s.matched)
                return std::distance(m_base, s.first);
        }
        return -1;
    }
    string_type str(int sub = 0) const
    {
        const long long at = stored_at(sub);
        string_type result;
        if (at > 0 && static_cast<size_type>(at) < m_subs.size()) {
            const value_type& s = m_subs[static_cast<size_type>(at)];
            if (s.matched)
                result = s.str();
        }
        return result;
    }
    const_reference operator[](int sub) const
    {
        const long long at = stored_at(sub);
        if (at >= 0 && static_cast<size_type>(at) < m_subs.size())
            return m_subs[static_cast<size_type>(at)];
        return m_null;
    }
    // By group name. A name that several groups share (in a branch reset) reads as the first of
    // them that took part, else as the first of them; a name the expression does not have reads
    // as an index out of range: unmatched, empty, position -1.
    const_reference named(const char_type* first, const char_type* last) const
    {
        return (*this)[named_index(first, last)];
    }
    const_reference operator[](const string_type& name) const { return named(name.data(), name.data() + name.size()); }
    difference_type length(const string_type& name) const
    {
        return length(named_index(name.data(), name.data() + name.size()));
    }
    difference_type position(const string_type& name) const
    {
        const int i = named_index(name.data(), name.data() + name.size());
        return i < 0 ? -1 : position(static_cast<size_type>(i));
    }
    string_type str(const string_type& name) const { return str(named_index(name.data(), name.data() + name.size())); }

    const_reference prefix() const { return (*this)[-1]; }
    const_reference suffix() const { return (*this)[-2]; }
    const_iterator begin() const { return m_subs.size() > 2 ? m_subs.begin() + 2 : m_subs.end(); }
    const_iterator end() const { return m_subs.end(); }

    // Replacement text for this result from a format string; the format bits of flags choose
    // the grammar. The first form does case conversion through the C library, the second
    // through the expression's traits.
    string_type format(const string_type& fmt,
                       match_flag_type flags = regex_constants::format_default) const
    {
        string_type result;
        re_detail::string_out_iterator<string_type> i(result);
        re_detail::trivial_format_traits<char_type> t;
        re_detail::regex_format_imp(i, *this, fmt.data(), fmt.data() + fmt.size(), flags, t);
        return result;
    }
    template <class OutputIterator, class RegexT>
    OutputIterator format(OutputIterator out, const string_type& fmt, match_flag_type flags,
                          const RegexT& re) const
    {
        return re_detail::regex_format_imp(out, *this, fmt.data(), fmt.data() + fmt.size(), flags,
                                           re.get_traits());
    }

    allocator_type get_allocator() const { return m_subs.get_allocator(); }
    BidiIterator base() const { return m_base; }

    void swap(match_results& that)
    {
        std::swap(m_subs, that.m_subs);
        std::swap(m_base, that.m_base);
        std::swap(m_names, that.m_names);
    }
    bool operator==(const match_results& that) const { return m_subs == that.m_subs && m_base == that.m_base; }
    bool operator!=(const match_results& that) const { return !(*this == that); }

    // Writing, for the matcher. i and j are the start and end of the searched range; n counts
    // the whole match plus the groups. Every entry becomes the unmatched empty range at j.
    void set_size(size_type n, BidiIterator i, BidiIterator j)
    {
        value_type v(j);
        if (m_subs.size() == n + 2) {
            // A results object reused for the same expression keeps its storage.
            for (value_type& s : m_subs)
                s = v;
        } else {
            m_subs.assign(n + 2, v);
        }
        m_subs[1].first = i;
    }
    void set_base(BidiIterator pos) { m_base = pos; }
    // The names of the expression matched; compared first, so a search loop over one
    // expression does not touch the shared count.
    void set_group_names(const std::shared_ptr<const name_table_type>& names)
    {
        if (m_names != names)
            m_names = names;
    }
    // Starts the whole match at i and resets every group to the unmatched empty range at the
    // end of the searched range.
    void set_first(BidiIterator i)
    {
        assert(m_subs.size() > 2);
        m_subs[1].second = i;
        m_subs[1].matched = (m_subs[1].first != i);
        m_subs[2].first = i;
        for (size_type n = 3; n < m_subs.size(); ++n) {
            m_subs[n].first = m_subs[n].second = m_subs[0].second;
            m_subs[n].matched = false;
        }
    }
    void set_first(BidiIterator i, size_type pos)
    {
        assert(pos + 2 < m_subs.size());
        if (pos)
            m_subs[pos + 2].first = i;
        else
            set_first(i);
    }
    // Moves the start of the whole match (and the end of the prefix) to i, groups untouched.
    void set_match_start(BidiIterator i)
    {
        assert(m_subs.size() > 2);
        m_subs[1].second = i;
        m_subs[1].matched = (m_subs[1].first != i);
        m_subs[2].first = i;
    }
    void set_second(BidiIterator i)
    {
        assert(m_subs.size() > 2);
        m_subs[2].second = i;
        m_subs[2].matched = true;
        m_subs[0].first = i;
        m_subs[0].matched = (m_subs[0].first != m_subs[0].second);
        m_null.first = i;
        m_null.second = i;
        m_null.matched = false;
    }
    void set_second(BidiIterator i, size_type pos, bool m = true)
    {
        pos += 2;
        assert(m_subs.size() > pos);
        m_subs[pos].second = i;
        m_subs[pos].matched = m;
        if (pos == 2) {
            m_subs[0].first = i;
            m_subs[0].matched = (m_subs[0].first != m_subs[0].second);
            m_null.first = i;
            m_null.second = i;
            m_null.matched = false;
        }
    }

    // Keeps the better of this result (the incumbent) and m by POSIX rules: the leftmost start,
    // then the longest length, entry by entry from the whole match through the groups; a group
    // that took part beats one that did not; a tie keeps the incumbent. Entries that did not take
    // part start at the end of the searched range, so no distance is computed for them.
    void maybe_assign(const match_results& m)
    {
        const BidiIterator l_end = suffix().second;
        const BidiIterator l_base = ((*this)[0].first == l_end) ? prefix().first : (*this)[0].first;
        difference_type len1 = 0, len2 = 0, base1 = 0, base2 = 0;
        bool p1_matched = false, p2_matched = false;
        const size_type n = size();
        size_type i;
        for (i = 0; i < n; ++i) {
            const value_type& p1 = (*this)[static_cast<int>(i)];
            const value_type& p2 = m[static_cast<int>(i)];
            p1_matched = p1.matched;
            p2_matched = p2.matched;
            if (p1.first == l_end) {
                if (p2.first != l_end) {
                    base1 = 1;
                    base2 = 0;
                    break;
                }
                if (!p1.matched && p2.matched)
                    break;
                if (p1.matched && !p2.matched)
                    return;
                continue;
            }
            if (p2.first == l_end)
                return;
            base1 = std::distance(l_base, p1.first);
            base2 = std::distance(l_base, p2.first);
            if (base1 < base2)
                return;
            if (base2 < base1)
                break;
            len1 = std::distance(p1.first, p1.second);
            len2 = std::distance(p2.first, p2.second);
            if (len1 != len2 || (!p1.matched && p2.matched))
                break;
            if (p1.matched && !p2.matched)
                return;
        }
        if (i == n)
            return;
        if (base2 < base1 || len2 > len1 || (!p1_matched && p2_matched))
            assign_from(m);
    }

private:
    static long long stored_at(int sub) { return static_cast<long long>(sub) + 2; }

    // The group a name reads as (see named), or -3, which is out of range for every reader.
    int named_index(const char_type* first, const char_type* last) const
    {
        int found = -3;
        if (!m_names)
            return found;
        m_names->for_each_index(first, last, [&](int i) {
            const long long at = stored_at(i);
            const bool taken = at < static_cast<long long>(m_subs.size()) && m_subs[static_cast<size_type>(at)].matched;
            if (found == -3 || (taken && !(*this)[found].matched))
                found = i;
        });
        return found;
    }

    // A winning candidate replaces the whole value, including the out-of-range entry, so that a
    // POSIX result answers out-of-range indexes like a Perl one.
    void assign_from(const match_results& m)
    {
        m_subs = m.m_subs;
        m_base = m.m_base;
        m_null = m.m_null;
        m_names = m.m_names;
    }

    vector_type m_subs;   // suffix, prefix, whole match, groups; empty until set_size
    BidiIterator m_base;  // reference point of position(): start of the searched text
    value_type m_null;    // returned for every index out of range
    std::shared_ptr<const name_table_type> m_names; // of the expression matched last; may be null
};

template <class BidiIterator, class Allocator>
void swap(match_results<BidiIterator, Allocator>& a, match_results<BidiIterator, Allocator>& b)
{
    a.swap(b);
}

typedef match_results<const char*> cmatch;
typedef match_results<std::string::const_iterator> smatch;
typedef match_results<const wchar_t*> wcmatch;
typedef match_results<std::wstring::const_iterator> wsmatch;

} // namespace tavix

#endif
