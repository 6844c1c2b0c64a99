// SPDX-License-Identifier: MIT
// UTF-8 expressions over UTF-8 text. A u8regex is a wide expression compiled from a decoded UTF-8
// pattern; its searches run the generic matcher over u8_iterator and hand back results whose
// iterators are the caller's byte iterators, so positions, lengths and str() are in bytes of the
// caller's text. Read-only after construction; narrow and wide expressions are untouched by it.
#ifndef TAVIX_REGEX_V4_U8REGEX_HPP
#define TAVIX_REGEX_V4_U8REGEX_HPP

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <locale>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_limits.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_iterator.hpp>
#include <tavix/regex/v4/regex_match.hpp>
#include <tavix/regex/v4/regex_replace.hpp>
#include <tavix/regex/v4/regex_search.hpp>
#include <tavix/regex/v4/regex_token_iterator.hpp>
#include <tavix/regex/v4/regex_traits.hpp>
#include <tavix/regex/v4/u8_iterator.hpp>
#include <tavix/regex/v4/u8_set_run.hpp>
#include <tavix/regex/v4/unicode_traits.hpp>

namespace tavix {

// Classes, \p{..}, case folding and case conversion of code points, from the Unicode tables:
// the same on every machine, whatever the locale.
typedef unicode_regex_traits<wchar_t> u8regex_traits;

namespace re_detail {

#ifdef TAVIX_REGEX_TESTING_HOOKS
inline std::atomic<bool>& u8_ascii_path_flag() noexcept
{
    static std::atomic<bool> on{true};
    return on;
}
// Whether UTF-8 searches of ASCII text take the narrow twin; tests turn it off to hold the two
// paths to the same answers. Returns the previous setting.
inline bool testing_only_set_u8_ascii_path(bool on) noexcept { return u8_ascii_path_flag().exchange(on); }
inline bool u8_ascii_path_enabled() noexcept { return u8_ascii_path_flag().load(std::memory_order_relaxed); }
#else
constexpr bool u8_ascii_path_enabled() noexcept { return true; }
#endif

// The first byte of [p, e) beyond ASCII, or e; eight bytes at a time.
inline const char* u8_first_non_ascii(const char* p, const char* e)
{
    while (e - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull)
            break;
        p += 8;
    }
    while (p != e && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}
inline std::string::const_iterator u8_first_non_ascii(std::string::const_iterator p, std::string::const_iterator e)
{
    if (p == e)
        return e;
    const char* q = &*p;
    return p + (u8_first_non_ascii(q, q + (e - p)) - q);
}
template <class It>
It u8_first_non_ascii(It p, It e)
{
    while (p != e && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

} // namespace re_detail

class u8regex {
public:
    typedef basic_regex<wchar_t, u8regex_traits> wide_type;
    // The narrow expression of an ASCII pattern, which matches ASCII text exactly as the UTF-8
    // one does; searches of ASCII text run it instead (see u8regex_search).
    typedef basic_regex<char> ascii_type;
    typedef regex_constants::syntax_option_type flag_type;

    u8regex() {}
    // pattern is UTF-8. Invalid UTF-8 raises regex_error(error_bad_pattern) at the offending
    // byte; every other error is the wide compiler's, its position turned into a byte offset.
    explicit u8regex(const char* pattern, flag_type f = regex_constants::perl) { assign(pattern, f); }
    u8regex(const char* first, const char* last, flag_type f = regex_constants::perl) { assign(first, last, f); }
    explicit u8regex(const std::string& pattern, flag_type f = regex_constants::perl) { assign(pattern, f); }

    u8regex& assign(const char* pattern, flag_type f = regex_constants::perl)
    {
        return assign(pattern, pattern ? pattern + std::strlen(pattern) : pattern, f);
    }
    u8regex& assign(const std::string& pattern, flag_type f = regex_constants::perl)
    {
        return assign(pattern.data(), pattern.data() + pattern.size(), f);
    }
    u8regex& assign(const char* first, const char* last, flag_type f = regex_constants::perl)
    {
        std::wstring decoded;
        m_set_run.reset();
        const std::ptrdiff_t bad = decode_pattern(first, last, decoded);
        if (bad >= 0) {
            if (!(f & regex_constants::no_throw)) {
                const std::string message =
                    regex_traits_wrapper<u8regex_traits>().error_string(regex_constants::error_bad_pattern);
                regex_error e(message + " (invalid UTF-8)", regex_constants::error_bad_pattern, bad);
                e.raise();
            }
            m_wide = wide_type();
            m_status = regex_constants::error_bad_pattern;
            return *this;
        }
        m_status = 0;
        m_has_ascii = false;
        try {
            m_wide.assign(decoded.data(), decoded.data() + decoded.size(), f);
        } catch (const regex_error& e) {
            regex_error at_byte(e.what(), e.code(), byte_offset(first, last, e.position()));
            at_byte.raise();
        }
        if (m_wide.status() == 0 && ascii_twin_allowed(first, last)) {
            // The classic locale gives ASCII the classes and case pairs the Unicode tables give it.
            m_ascii.imbue(std::locale::classic());
            m_ascii.assign(first, last, f | regex_constants::no_throw);
            m_has_ascii = m_ascii.status() == 0 && m_ascii.mark_count() == m_wide.mark_count();
        }
        m_set_run.analyse(m_wide);
        return *this;
    }

    flag_type flags() const { return m_wide.flags(); }
    unsigned mark_count() const { return m_wide.mark_count(); }
    bool empty() const { return m_status != 0 || m_wide.empty(); }
    int status() const { return m_status ? m_status : m_wide.status(); }
    // The wide expression the searches run; for callers that drive the matcher over u8_iterator.
    const wide_type& wide() const { return m_wide; }
    // The narrow twin, or null when the pattern has none.
    const ascii_type* ascii_twin() const { return m_has_ascii ? &m_ascii : nullptr; }
    // The search over bytes of a program that is one repeated set; see u8_set_run.
    const re_detail::u8_set_run<u8regex_traits>& set_run() const { return m_set_run; }

private:
    // Decodes [first, last) into out; returns the offset of the first byte that starts no
    // well-formed character, or -1.
    static std::ptrdiff_t decode_pattern(const char* first, const char* last, std::wstring& out)
    {
        out.clear();
        out.reserve(static_cast<std::size_t>(last - first));
        for (const char* p = first; p != last;) {
            const re_detail::u8_unit u = re_detail::u8_decode(p, last);
            if (u.value >= u8_invalid_base)
                return p - first;
            out.push_back(static_cast<wchar_t>(u.value));
            p += u.length;
        }
        return -1;
    }
    // A pattern of ASCII alone gets a narrow twin when every escape letter and class name in it
    // is one whose narrow meaning on ASCII is the Unicode one. Left out: properties (\p, \P),
    // the class names the Unicode traits add (categories and scripts, also as \M and the like),
    // and [:blank:], which takes a vertical tab in the narrow classes.
    static bool ascii_twin_allowed(const char* first, const char* last)
    {
        if (re_detail::u8_first_non_ascii(first, last) != last)
            return false;
        static const char escapes[] = "dDwWsSbBAzZGQEKRNXChHvVxoecfnrtaglkuUL";
        static const char* const classes[] = {"alpha", "digit", "alnum", "space", "upper", "lower", "punct",
                                              "print", "graph", "cntrl", "xdigit", "word"};
        for (const char* p = first; p != last; ++p) {
            if (*p == '\\' && p + 1 != last) {
                const unsigned char c = static_cast<unsigned char>(*++p);
                if (std::isalpha(c) && std::strchr(escapes, c) == nullptr)
                    return false;
            } else if (*p == '[' && p + 1 != last && p[1] == ':') {
                const char* name = p + 2;
                if (name != last && *name == '^')
                    ++name;
                const char* close = name;
                while (close != last && *close != ':')
                    ++close;
                const std::string n(name, close);
                if (std::find(std::begin(classes), std::end(classes), n) == std::end(classes))
                    return false;
                p = close == last ? close - 1 : close;
            }
        }
        return true;
    }
    // Byte offset of the code point at index units of a well-formed pattern.
    static std::ptrdiff_t byte_offset(const char* first, const char* last, std::ptrdiff_t units)
    {
        const char* p = first;
        for (; units > 0 && p != last; --units)
            p += re_detail::u8_decode(p, last).length;
        return p - first;
    }

    wide_type m_wide;
    int m_status = 0;        // error_bad_pattern for invalid UTF-8 under no_throw, else 0 (m_wide's counts)
    ascii_type m_ascii;      // valid when m_has_ascii
    bool m_has_ascii = false;
    re_detail::u8_set_run<u8regex_traits> m_set_run;
};

// Results of a UTF-8 search: a match_results over the caller's byte iterators, plus the code-point
// results the matcher wrote, kept so that a reused object allocates nothing in steady state and
// so that format() converts case by code point. A search of ASCII text by the narrow twin writes
// the byte results directly; the code-point ones are then made from them when format() needs them.
template <class BidiIterator>
class basic_u8match : public match_results<BidiIterator> {
public:
    typedef u8_iterator<BidiIterator> unit_iterator;
    typedef match_results<unit_iterator> unit_results;

    // Format with the expression's traits: \u \U \l \L convert code points; fmt is UTF-8.
    std::string format(const std::string& fmt, const u8regex& e,
                       match_flag_type flags = regex_constants::format_default) const;
    using match_results<BidiIterator>::format;

    // For the search functions: the code-point results the matcher writes.
    unit_results& units_for_writing()
    {
        m_units_from_bytes = false;
        return m_units;
    }

    // Turns the code-point results into the byte results this object shows.
    void publish()
    {
        const unit_results& w = m_units;
        if (w.empty()) {
            match_results<BidiIterator>::operator=(match_results<BidiIterator>());
            return;
        }
        const std::size_t n = w.size();
        this->set_size(n, w.prefix().first.base(), w.suffix().second.base());
        this->set_base(w.base().base());
        this->set_first(w[0].first.base());
        this->set_second(w[0].second.base(), 0, w[0].matched);
        for (std::size_t i = 1; i < n; ++i) {
            const sub_match<unit_iterator>& s = w[static_cast<int>(i)];
            this->set_first(s.first.base(), i);
            this->set_second(s.second.base(), i, s.matched);
        }
    }

    // The byte results of a search of [first, last) found by the set run: the match
    // [match_first, match_last), or none; written as publish() writes the matcher's.
    void publish_run(BidiIterator first, BidiIterator last, BidiIterator match_first, BidiIterator match_last,
                     bool found)
    {
        this->set_size(1, first, last);
        this->set_base(first);
        this->set_first(found ? match_first : last);
        this->set_second(found ? match_last : last, 0, found);
    }

    // The byte results were written by the narrow twin over ASCII text in [bound, last).
    void published_from_bytes(BidiIterator bound, BidiIterator last)
    {
        m_units_from_bytes = true;
        m_bound = bound;
        m_last = last;
    }

    // Whether [first, last) is ASCII. With remember, the answer for a text [bound, last) is kept
    // for the next call with the same bound and last, which then costs nothing: the continued
    // searches of one text ask it again and again. forget_text() drops it, and must be called
    // when the bytes of a remembered text change.
    bool ascii_text(BidiIterator bound, BidiIterator first, BidiIterator last, bool remember)
    {
        if (remember && m_scan_valid && bound == m_scan_bound && last == m_scan_last && !(first < m_scan_from)) {
            if (m_scan_bad == last)
                return true;
            if (!(m_scan_bad < first))
                return false;
        }
        m_scan_bad = re_detail::u8_first_non_ascii(first, last);
        m_scan_valid = remember;
        m_scan_bound = bound;
        m_scan_from = first;
        m_scan_last = last;
        return m_scan_bad == last;
    }
    void forget_text() { m_scan_valid = false; }

private:
    // The code-point results for format(): m_units, or ones made from the byte results.
    unit_results code_point_results() const
    {
        if (!m_units_from_bytes || this->empty())
            return m_units;
        unit_results w;
        const auto at = [this](BidiIterator i) { return unit_iterator(i, m_bound, m_last); };
        const std::size_t n = this->size();
        w.set_size(n, at(this->prefix().first), at(this->suffix().second));
        w.set_base(at(this->base()));
        w.set_first(at((*this)[0].first));
        w.set_second(at((*this)[0].second), 0, (*this)[0].matched);
        for (std::size_t i = 1; i < n; ++i) {
            w.set_first(at((*this)[static_cast<int>(i)].first), i);
            w.set_second(at((*this)[static_cast<int>(i)].second), i, (*this)[static_cast<int>(i)].matched);
        }
        return w;
    }

    unit_results m_units;
    bool m_units_from_bytes = false; // the last search took the ASCII path; m_units is stale
    BidiIterator m_bound{}, m_last{}; // that search's text, when m_units_from_bytes
    // The remembered ASCII scan: [m_scan_from, m_scan_bad) is ASCII, m_scan_bad is not (or is
    // m_scan_last), for the text [m_scan_bound, m_scan_last); valid when m_scan_valid.
    bool m_scan_valid = false;
    BidiIterator m_scan_bound{}, m_scan_from{}, m_scan_last{}, m_scan_bad{};
};

typedef basic_u8match<const char*> u8match;
typedef basic_u8match<std::string::const_iterator> u8smatch;

namespace re_detail {

// Output iterator taking code points and writing their UTF-8 bytes to an iterator of char.
template <class OutputIterator>
class u8_encoding_out {
public:
    typedef std::output_iterator_tag iterator_category;
    typedef void value_type;
    typedef void difference_type;
    typedef void pointer;
    typedef void reference;

    explicit u8_encoding_out(OutputIterator out) : m_out(out) {}
    u8_encoding_out& operator*() { return *this; }
    u8_encoding_out& operator++() { return *this; }
    u8_encoding_out& operator++(int) { return *this; }
    u8_encoding_out& operator=(wchar_t c)
    {
        m_out = u8_encode(static_cast<std::uint32_t>(c), m_out);
        return *this;
    }
    OutputIterator base() const { return m_out; }

private:
    OutputIterator m_out;
};

// The decoded form of a UTF-8 format string; invalid bytes decode as in the text and are
// written back unchanged.
inline std::wstring u8_decode_text(const std::string& s)
{
    std::wstring out;
    out.reserve(s.size());
    typedef u8_iterator<std::string::const_iterator> it;
    for (it i(s.begin(), s.begin(), s.end()), end(s.end(), s.begin(), s.end()); i != end; ++i)
        out.push_back(*i);
    return out;
}

} // namespace re_detail

template <class BidiIterator>
std::string basic_u8match<BidiIterator>::format(const std::string& fmt, const u8regex& e,
                                                match_flag_type flags) const
{
    std::string result;
    re_detail::string_out_iterator<std::string> bytes(result);
    re_detail::u8_encoding_out<re_detail::string_out_iterator<std::string>> out(bytes);
    code_point_results().format(out, re_detail::u8_decode_text(fmt), flags, e.wide());
    return result;
}

namespace re_detail {

template <class BidiIterator>
struct u8_random_access
    : std::is_base_of<std::random_access_iterator_tag, typename std::iterator_traits<BidiIterator>::iterator_category> {
};

// Whether the narrow twin of e may search all of [first, last), which is then ASCII.
template <class BidiIterator>
bool u8_ascii_walk(const u8regex& e, BidiIterator first, BidiIterator last)
{
    if constexpr (u8_random_access<BidiIterator>::value)
        return e.ascii_twin() != nullptr && u8_ascii_path_enabled() && u8_first_non_ascii(first, last) == last;
    return false;
}

// One search or whole-text match of [first, last) inside the text [bound, last). The narrow twin
// answers when the expression has one and the text it may read, [first, last) and under
// match_prev_avail the byte before first, is ASCII; the code-point matcher otherwise. Nothing
// before first is read unless bound != first, so match_prev_avail counts only then.
template <class BidiIterator>
bool u8_find(BidiIterator bound, BidiIterator first, BidiIterator last, basic_u8match<BidiIterator>& m,
             const u8regex& e, match_flag_type flags, const match_limits& limits, bool whole, bool remember)
{
    typedef u8_iterator<BidiIterator> it;
    if (first == bound)
        flags &= ~regex_constants::match_prev_avail;
    if constexpr (u8_random_access<BidiIterator>::value) {
        if (e.ascii_twin() != nullptr && u8_ascii_path_enabled()
            && ((flags & regex_constants::match_prev_avail) == 0
                || static_cast<unsigned char>(*std::prev(first)) < 0x80)
            && m.ascii_text(bound, first, last, remember)) {
            match_results<BidiIterator>& bytes = m;
            const bool found = whole ? regex_match(first, last, bytes, *e.ascii_twin(), flags, limits)
                                     : regex_search(first, last, bytes, *e.ascii_twin(), flags, limits);
            m.published_from_bytes(bound, last);
            return found;
        }
        if (!whole && e.set_run().answers(flags, limits.max_work)) {
            BidiIterator match_first = last, match_last = last;
            const bool found = e.set_run().find(first, last, match_first, match_last);
            m.publish_run(first, last, match_first, match_last, found);
            m.published_from_bytes(bound, last);
            return found;
        }
    }
    // The matcher measures the bytes under the decoding iterators for its default budgets.
    const bool found = whole ? regex_match(it(first, bound, last), it(last, bound, last), m.units_for_writing(),
                                           e.wide(), flags, limits)
                             : regex_search(it(first, bound, last), it(last, bound, last), m.units_for_writing(),
                                            e.wide(), flags, limits);
    m.publish();
    return found;
}

} // namespace re_detail

// Searches and matches. The text is UTF-8 bytes in [first, last); the results' iterators are
// BidiIterators into it, on unit boundaries. Nothing before first is read, so match_prev_avail
// has no effect here (see u8regex_search_from). limits.max_work 0 means the narrow default budget.
template <class BidiIterator>
bool u8regex_search(BidiIterator first, BidiIterator last, basic_u8match<BidiIterator>& m, const u8regex& e,
                    match_flag_type flags, const match_limits& limits)
{
    return re_detail::u8_find(first, first, last, m, e, flags, limits, false, false);
}

// A search of [first, last) whose text begins earlier, at bound (a unit start, bound <= first):
// under match_prev_avail the character before first is decoded from [bound, first), as a
// continued search needs it for ^, \b and look-behind. Continued searches of one text with one
// results object remember how far the text is ASCII; call m.forget_text() if its bytes change.
template <class BidiIterator>
bool u8regex_search_from(BidiIterator bound, BidiIterator first, BidiIterator last, basic_u8match<BidiIterator>& m,
                         const u8regex& e, match_flag_type flags, const match_limits& limits)
{
    return re_detail::u8_find(bound, first, last, m, e, flags, limits, false, true);
}

template <class BidiIterator>
bool u8regex_search(BidiIterator first, BidiIterator last, basic_u8match<BidiIterator>& m, const u8regex& e,
                    match_flag_type flags = regex_constants::match_default)
{
    return u8regex_search(first, last, m, e, flags, match_limits());
}

template <class BidiIterator>
bool u8regex_match(BidiIterator first, BidiIterator last, basic_u8match<BidiIterator>& m, const u8regex& e,
                   match_flag_type flags, const match_limits& limits)
{
    return re_detail::u8_find(first, first, last, m, e, flags, limits, true, false);
}

template <class BidiIterator>
bool u8regex_match(BidiIterator first, BidiIterator last, basic_u8match<BidiIterator>& m, const u8regex& e,
                   match_flag_type flags = regex_constants::match_default)
{
    return u8regex_match(first, last, m, e, flags, match_limits());
}

template <class BidiIterator>
bool u8regex_search(BidiIterator first, BidiIterator last, const u8regex& e,
                    match_flag_type flags = regex_constants::match_default)
{
    basic_u8match<BidiIterator> m;
    return u8regex_search(first, last, m, e, flags);
}

template <class BidiIterator>
bool u8regex_match(BidiIterator first, BidiIterator last, const u8regex& e,
                   match_flag_type flags = regex_constants::match_default)
{
    basic_u8match<BidiIterator> m;
    return u8regex_match(first, last, m, e, flags);
}

inline bool u8regex_search(const char* text, u8match& m, const u8regex& e,
                           match_flag_type flags = regex_constants::match_default)
{
    return u8regex_search(text, text + std::strlen(text), m, e, flags);
}
inline bool u8regex_search(const std::string& text, u8smatch& m, const u8regex& e,
                           match_flag_type flags = regex_constants::match_default)
{
    return u8regex_search(text.begin(), text.end(), m, e, flags);
}
inline bool u8regex_search(const char* text, const u8regex& e, match_flag_type flags = regex_constants::match_default)
{
    return u8regex_search(text, text + std::strlen(text), e, flags);
}
inline bool u8regex_search(const std::string& text, const u8regex& e,
                           match_flag_type flags = regex_constants::match_default)
{
    return u8regex_search(text.begin(), text.end(), e, flags);
}
inline bool u8regex_match(const char* text, u8match& m, const u8regex& e,
                          match_flag_type flags = regex_constants::match_default)
{
    return u8regex_match(text, text + std::strlen(text), m, e, flags);
}
inline bool u8regex_match(const std::string& text, u8smatch& m, const u8regex& e,
                          match_flag_type flags = regex_constants::match_default)
{
    return u8regex_match(text.begin(), text.end(), m, e, flags);
}
inline bool u8regex_match(const char* text, const u8regex& e, match_flag_type flags = regex_constants::match_default)
{
    return u8regex_match(text, text + std::strlen(text), e, flags);
}
inline bool u8regex_match(const std::string& text, const u8regex& e,
                          match_flag_type flags = regex_constants::match_default)
{
    return u8regex_match(text.begin(), text.end(), e, flags);
}
// A temporary string would leave the results pointing at freed bytes.
bool u8regex_search(const std::string&&, u8smatch&, const u8regex&,
                    match_flag_type = regex_constants::match_default) = delete;
bool u8regex_match(const std::string&&, u8smatch&, const u8regex&,
                   match_flag_type = regex_constants::match_default) = delete;

// Every match of e in [first, last) in turn, with the empty-match rules of regex_iterator; each
// result is a basic_u8match over the caller's iterators. ASCII text is walked by the narrow twin.
template <class BidiIterator>
class u8regex_iterator {
    typedef u8_iterator<BidiIterator> unit_iterator;
    typedef regex_iterator<unit_iterator, wchar_t, u8regex_traits> unit_regex_iterator;
    typedef regex_iterator<BidiIterator, char, regex_traits<char>> byte_regex_iterator;

public:
    typedef basic_u8match<BidiIterator> value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const value_type* pointer;
    typedef const value_type& reference;
    typedef std::forward_iterator_tag iterator_category;

    u8regex_iterator() {}
    // The iterator shares e's compiled expression, so e may go first.
    u8regex_iterator(BidiIterator first, BidiIterator last, const u8regex& e,
                     match_flag_type flags = regex_constants::match_default)
        : m_first(first), m_last(last)
    {
        if (re_detail::u8_ascii_walk(e, first, last))
            m_bytes = byte_regex_iterator(first, last, *e.ascii_twin(), flags);
        else
            m_units = unit_regex_iterator(unit_iterator(first, first, last), unit_iterator(last, first, last),
                                          e.wide(), flags);
        load();
    }

    reference operator*() const { return m_result; }
    pointer operator->() const { return &m_result; }
    u8regex_iterator& operator++()
    {
        if (m_bytes != byte_regex_iterator())
            ++m_bytes;
        else
            ++m_units;
        load();
        return *this;
    }
    u8regex_iterator operator++(int)
    {
        u8regex_iterator old(*this);
        ++*this;
        return old;
    }
    bool operator==(const u8regex_iterator& that) const { return m_units == that.m_units && m_bytes == that.m_bytes; }
    bool operator!=(const u8regex_iterator& that) const { return !(*this == that); }

private:
    void load()
    {
        if (m_bytes != byte_regex_iterator()) {
            static_cast<match_results<BidiIterator>&>(m_result) = *m_bytes;
            m_result.published_from_bytes(m_first, m_last);
        } else if (m_units != unit_regex_iterator()) {
            m_result.units_for_writing() = *m_units;
            m_result.publish();
        }
    }

    BidiIterator m_first{}, m_last{};
    unit_regex_iterator m_units; // the walk by code point, or the end
    byte_regex_iterator m_bytes; // the walk of ASCII text by the narrow twin, or the end
    value_type m_result;
};

typedef u8regex_iterator<const char*> u8cregex_iterator;
typedef u8regex_iterator<std::string::const_iterator> u8sregex_iterator;

// Fields of [first, last) chosen by sub-expression index as regex_token_iterator does (-1 for the
// text between matches); each a sub_match over the caller's iterators.
template <class BidiIterator>
class u8regex_token_iterator {
    typedef u8_iterator<BidiIterator> unit_iterator;
    typedef regex_token_iterator<unit_iterator, wchar_t, u8regex_traits> unit_token_iterator;

public:
    typedef sub_match<BidiIterator> value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const value_type* pointer;
    typedef const value_type& reference;
    typedef std::forward_iterator_tag iterator_category;

    u8regex_token_iterator() {}
    u8regex_token_iterator(BidiIterator first, BidiIterator last, const u8regex& e, int submatch = 0,
                           match_flag_type flags = regex_constants::match_default)
        : m_units(unit_iterator(first, first, last), unit_iterator(last, first, last), e.wide(), submatch, flags)
    {
        load();
    }
    u8regex_token_iterator(BidiIterator first, BidiIterator last, const u8regex& e,
                           const std::vector<int>& submatches, match_flag_type flags = regex_constants::match_default)
        : m_units(unit_iterator(first, first, last), unit_iterator(last, first, last), e.wide(), submatches, flags)
    {
        load();
    }

    reference operator*() const { return m_result; }
    pointer operator->() const { return &m_result; }
    u8regex_token_iterator& operator++()
    {
        ++m_units;
        load();
        return *this;
    }
    u8regex_token_iterator operator++(int)
    {
        u8regex_token_iterator old(*this);
        ++*this;
        return old;
    }
    bool operator==(const u8regex_token_iterator& that) const { return m_units == that.m_units; }
    bool operator!=(const u8regex_token_iterator& that) const { return !(*this == that); }

private:
    void load()
    {
        if (m_units == unit_token_iterator())
            return;
        m_result.first = m_units->first.base();
        m_result.second = m_units->second.base();
        m_result.matched = m_units->matched;
    }

    unit_token_iterator m_units;
    value_type m_result;
};

typedef u8regex_token_iterator<const char*> u8cregex_token_iterator;
typedef u8regex_token_iterator<std::string::const_iterator> u8sregex_token_iterator;

// Copies [first, last) to out with every match of e replaced by fmt (UTF-8, the format grammar
// the flags choose); text outside the matches is copied byte for byte, and case conversion in
// fmt works on code points. ASCII text and format are replaced by the narrow twin.
template <class OutputIterator, class BidiIterator>
OutputIterator u8regex_replace(OutputIterator out, BidiIterator first, BidiIterator last, const u8regex& e,
                               const std::string& fmt, match_flag_type flags = regex_constants::match_default)
{
    if (re_detail::u8_ascii_walk(e, first, last) && re_detail::u8_first_non_ascii(fmt.begin(), fmt.end()) == fmt.end())
        return regex_replace(out, first, last, *e.ascii_twin(), fmt, flags);
    typedef u8_iterator<BidiIterator> unit_iterator;
    regex_iterator<unit_iterator, wchar_t, u8regex_traits> i(unit_iterator(first, first, last),
                                                             unit_iterator(last, first, last), e.wide(), flags);
    const regex_iterator<unit_iterator, wchar_t, u8regex_traits> end;
    const bool copy = !(flags & regex_constants::format_no_copy);
    const std::wstring wide_fmt = re_detail::u8_decode_text(fmt);
    BidiIterator last_m = first;
    for (; i != end; ++i) {
        if (copy)
            out = std::copy(i->prefix().first.base(), i->prefix().second.base(), out);
        re_detail::u8_encoding_out<OutputIterator> encoder(out);
        out = i->format(encoder, wide_fmt, flags, e.wide()).base();
        last_m = (*i)[0].second.base();
        if (flags & regex_constants::format_first_only)
            break;
    }
    if (copy)
        out = std::copy(last_m, last, out);
    return out;
}

inline std::string u8regex_replace(const std::string& text, const u8regex& e, const std::string& fmt,
                                   match_flag_type flags = regex_constants::match_default)
{
    std::string result;
    re_detail::string_out_iterator<std::string> out(result);
    u8regex_replace(out, text.begin(), text.end(), e, fmt, flags);
    return result;
}

} // namespace tavix

#endif
