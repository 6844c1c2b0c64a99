// SPDX-License-Identifier: MIT
// regex_iterator: steps from one match of an expression to the next over a whole text. Copies
// share one implementation object until one of them is advanced (copy on write), so advancing
// an iterator never moves another. The expression is held by value: an iterator stays valid
// after the caller's expression object is gone, but never outlives the text it walks.
#ifndef TAVIX_REGEX_V4_REGEX_ITERATOR_HPP
#define TAVIX_REGEX_V4_REGEX_ITERATOR_HPP

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_limits.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_search.hpp>

namespace tavix {

// The state shared by copies of one iterator: the current match and what the next search needs.
template <class BidirectionalIterator, class charT, class traits>
class regex_iterator_implementation {
public:
    typedef basic_regex<charT, traits> regex_type;

    regex_iterator_implementation(const regex_type* p, BidirectionalIterator last, match_flag_type f,
                                  const match_limits& l = match_limits())
        : base(), end(last), re(*p), flags(f), limits(l)
    {
    }

    bool init(BidirectionalIterator first)
    {
        base = first;
        return regex_search(first, end, what, re, flags, limits);
    }

    // Same compiled expression, same end, same flags, same current match. base is not compared.
    bool compare(const regex_iterator_implementation& that) const
    {
        if (this == &that)
            return true;
        return (&re.get_data() == &that.re.get_data()) && (end == that.end) && (flags == that.flags)
               && (what[0].first == that.what[0].first) && (what[0].second == that.what[0].second);
    }

    const match_results<BidirectionalIterator>& get() const { return what; }

    // An empty match is never found twice at the same place: the search after it rejects an
    // empty match at its start. After a non-empty match, an empty match where it ended is
    // found and reported.
    bool next()
    {
        // The prefix starts where the previous search started; it only coincides with the end
        // of the match for an empty match found right at the start of its search.
        if (what.prefix().first != what[0].second)
            flags |= regex_constants::match_prev_avail;
        BidirectionalIterator next_start = what[0].second;
        match_flag_type f(flags);
        if (!what.length(0))
            f |= regex_constants::match_not_initial_null;
        if (base != next_start)
            f |= regex_constants::match_not_bob;
        const bool result = regex_search(next_start, end, what, re, f, limits);
        if (result)
            what.set_base(base);
        return result;
    }

private:
    match_results<BidirectionalIterator> what; // the current match
    BidirectionalIterator base;                // start of the whole text; set by init
    BidirectionalIterator end;                 // end of the whole text
    const regex_type re;                       // shares the caller's compiled expression
    match_flag_type flags;                     // gains match_prev_avail after the first match
    match_limits limits;                       // the work budget of each search
};

template <class BidirectionalIterator,
          class charT = typename std::iterator_traits<BidirectionalIterator>::value_type,
          class traits = regex_traits<charT>>
class regex_iterator {
    typedef regex_iterator_implementation<BidirectionalIterator, charT, traits> impl;
    typedef std::shared_ptr<impl> pimpl;

public:
    typedef basic_regex<charT, traits> regex_type;
    typedef match_results<BidirectionalIterator> value_type;
    typedef typename std::iterator_traits<BidirectionalIterator>::difference_type difference_type;
    typedef const value_type* pointer;
    typedef const value_type& reference;
    typedef std::forward_iterator_tag iterator_category;

    // The end-of-sequence iterator.
    regex_iterator() {}
    // limits bound the work of each search the iterator makes (match_limits.hpp).
    regex_iterator(BidirectionalIterator a, BidirectionalIterator b, const regex_type& re,
                   match_flag_type m = regex_constants::match_default, const match_limits& limits = match_limits())
        : pdata(new impl(&re, b, m, limits))
    {
        if (!pdata->init(a))
            pdata.reset();
    }

    bool operator==(const regex_iterator& that) const
    {
        if ((pdata.get() == nullptr) || (that.pdata.get() == nullptr))
            return pdata.get() == that.pdata.get();
        return pdata->compare(*(that.pdata.get()));
    }
    bool operator!=(const regex_iterator& that) const { return !(*this == that); }

    // The end iterator dereferences to an empty result (size 0, nothing matched).
    const value_type& operator*() const { return pdata.get() ? pdata->get() : empty_results(); }
    const value_type* operator->() const { return &(**this); }

    // Advancing the end iterator leaves it the end iterator.
    regex_iterator& operator++()
    {
        if (pdata.get() == nullptr)
            return *this;
        cow();
        if (!pdata->next())
            pdata.reset();
        return *this;
    }
    regex_iterator operator++(int)
    {
        regex_iterator result(*this);
        ++(*this);
        return result;
    }

private:
    static const value_type& empty_results()
    {
        static const value_type empty;
        return empty;
    }

    void cow()
    {
        if (pdata.get() && (pdata.use_count() > 1))
            pdata.reset(new impl(*(pdata.get())));
    }

    pimpl pdata; // null for the end iterator
};

typedef regex_iterator<const char*> cregex_iterator;
typedef regex_iterator<std::string::const_iterator> sregex_iterator;
typedef regex_iterator<const wchar_t*> wcregex_iterator;
typedef regex_iterator<std::wstring::const_iterator> wsregex_iterator;

extern template class TAVIX_REGEX_DECL regex_iterator_implementation<const char*, char, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL regex_iterator<const char*>;
extern template class TAVIX_REGEX_DECL
    regex_iterator_implementation<std::string::const_iterator, char, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL regex_iterator<std::string::const_iterator>;

} // namespace tavix

#endif
