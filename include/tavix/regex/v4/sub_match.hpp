// SPDX-License-Identifier: MIT
// sub_match: one entry of a match result, a pair of iterators into the searched text plus a flag
// saying whether the entry took part in the match. A plain value; it never owns or checks the
// text, which must outlive it.
#ifndef TAVIX_REGEX_V4_SUB_MATCH_HPP
#define TAVIX_REGEX_V4_SUB_MATCH_HPP

#include <iterator>
#include <ostream>
#include <string>
#include <utility>

namespace tavix {

template <class BidiIterator>
class sub_match : public std::pair<BidiIterator, BidiIterator> {
    typedef std::pair<BidiIterator, BidiIterator> base_type;

public:
    typedef typename std::iterator_traits<BidiIterator>::value_type value_type;
    typedef typename std::iterator_traits<BidiIterator>::difference_type difference_type;
    typedef BidiIterator iterator;
    typedef BidiIterator iterator_type;
    typedef std::basic_string<value_type> string_type;

    bool matched; // false: the entry did not take part, and its range is empty

    sub_match() : base_type(), matched(false) {}
    explicit sub_match(BidiIterator i) : base_type(i, i), matched(false) {}
    // The flag exists for interface compatibility and is ignored.
    sub_match(const sub_match& that, bool = true) : base_type(that), matched(that.matched) {}
    sub_match& operator=(const sub_match& that)
    {
        this->first = that.first;
        this->second = that.second;
        matched = that.matched;
        return *this;
    }

    difference_type length() const { return std::distance(this->first, this->second); }

    // Built character by character so that any bidirectional iterator works.
    string_type str() const
    {
        string_type result;
        result.reserve(static_cast<typename string_type::size_type>(length()));
        for (BidiIterator i = this->first; i != this->second; ++i)
            result.append(1, *i);
        return result;
    }

    operator string_type() const { return str(); }

    // An unmatched entry orders before any matched one, even an empty matched one.
    int compare(const sub_match& s) const
    {
        if (matched != s.matched)
            return static_cast<int>(matched) - static_cast<int>(s.matched);
        return str().compare(s.str());
    }
    int compare(const string_type& s) const { return str().compare(s); }
    int compare(const value_type* p) const { return str().compare(p); }

    bool operator==(const sub_match& that) const { return compare(that) == 0; }
    bool operator!=(const sub_match& that) const { return compare(that) != 0; }
    bool operator<(const sub_match& that) const { return compare(that) < 0; }
    bool operator>(const sub_match& that) const { return compare(that) > 0; }
    bool operator<=(const sub_match& that) const { return compare(that) <= 0; }
    bool operator>=(const sub_match& that) const { return compare(that) >= 0; }
};

// Comparisons with text compare the entry's characters only, whatever its matched flag.
template <class BidiIterator>
bool operator==(const sub_match<BidiIterator>& m, const typename sub_match<BidiIterator>::string_type& s)
{
    return m.compare(s) == 0;
}
template <class BidiIterator>
bool operator!=(const sub_match<BidiIterator>& m, const typename sub_match<BidiIterator>::string_type& s)
{
    return m.compare(s) != 0;
}
template <class BidiIterator>
bool operator==(const typename sub_match<BidiIterator>::string_type& s, const sub_match<BidiIterator>& m)
{
    return m.compare(s) == 0;
}
template <class BidiIterator>
bool operator!=(const typename sub_match<BidiIterator>::string_type& s, const sub_match<BidiIterator>& m)
{
    return m.compare(s) != 0;
}
template <class BidiIterator>
bool operator==(const sub_match<BidiIterator>& m, const typename sub_match<BidiIterator>::value_type* p)
{
    return m.compare(p) == 0;
}
template <class BidiIterator>
bool operator!=(const sub_match<BidiIterator>& m, const typename sub_match<BidiIterator>::value_type* p)
{
    return m.compare(p) != 0;
}
template <class BidiIterator>
bool operator==(const typename sub_match<BidiIterator>::value_type* p, const sub_match<BidiIterator>& m)
{
    return m.compare(p) == 0;
}
template <class BidiIterator>
bool operator!=(const typename sub_match<BidiIterator>::value_type* p, const sub_match<BidiIterator>& m)
{
    return m.compare(p) != 0;
}

template <class charT, class char_traits, class BidiIterator>
std::basic_ostream<charT, char_traits>& operator<<(std::basic_ostream<charT, char_traits>& os,
                                                   const sub_match<BidiIterator>& m)
{
    return os << m.str();
}

typedef sub_match<const char*> csub_match;
typedef sub_match<std::string::const_iterator> ssub_match;
typedef sub_match<const wchar_t*> wcsub_match;
typedef sub_match<std::wstring::const_iterator> wssub_match;

} // namespace tavix

#endif
