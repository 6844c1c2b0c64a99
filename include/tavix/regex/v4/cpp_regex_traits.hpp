// SPDX-License-Identifier: MIT
// cpp_regex_traits: the default traits class, answering every question the compiler, the matcher
// and the formatter ask about characters from a std::locale and, when a catalog name is set, from
// that locale's message catalog. The answers live in one immutable implementation object per
// locale, shared through a process-wide cache; a traits object is only a handle to one.
#ifndef TAVIX_REGEX_V4_CPP_REGEX_TRAITS_HPP
#define TAVIX_REGEX_V4_CPP_REGEX_TRAITS_HPP

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <locale>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <type_traits>

#include <tavix/regex/config.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/pending/static_mutex.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/primary_transform.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp>
#include <tavix/regex/v4/syntax_type.hpp>

namespace tavix {

template <class charT>
class cpp_regex_traits;

namespace re_detail {

// A read-only stream buffer over a character range, so that a stream can parse the caller's
// characters in place. Nothing is ever written through the buffer.
template <class charT, class traits = std::char_traits<charT>>
class parser_buf : public std::basic_streambuf<charT, traits> {
public:
    parser_buf(const charT* first, const charT* last)
    {
        charT* p1 = const_cast<charT*>(first);
        this->setg(p1, p1, const_cast<charT*>(last));
    }

    // Characters taken from the front of the range so far.
    std::ptrdiff_t consumed() const { return this->gptr() - this->eback(); }
};

// The key that identifies a locale in the implementation cache: the locale and its facets.
template <class charT>
class TAVIX_REGEX_DECL cpp_regex_traits_base {
public:
    explicit cpp_regex_traits_base(const std::locale& l) { imbue(l); }

    // Stores l and its facets; returns the previous locale.
    std::locale imbue(const std::locale& l)
    {
        std::locale result(m_locale);
        m_locale = l;
        m_pctype = &std::use_facet<std::ctype<charT>>(l);
        m_pmessages = &std::use_facet<std::messages<charT>>(l);
        m_pcollate = &std::use_facet<std::collate<charT>>(l);
        return result;
    }

    bool operator==(const cpp_regex_traits_base& b) const
    {
        return m_pctype == b.m_pctype && m_pmessages == b.m_pmessages && m_pcollate == b.m_pcollate;
    }

    // Orders by all three facets, so that it agrees with operator==: locales that differ only in
    // their collate facet get implementations of their own and each sorts by its own facet.
    bool operator<(const cpp_regex_traits_base& b) const
    {
        std::less<const void*> before;
        if (m_pctype != b.m_pctype)
            return before(m_pctype, b.m_pctype);
        if (m_pmessages != b.m_pmessages)
            return before(m_pmessages, b.m_pmessages);
        return before(m_pcollate, b.m_pcollate);
    }

    std::locale m_locale;
    const std::ctype<charT>* m_pctype = nullptr;       // classification and case
    const std::messages<charT>* m_pmessages = nullptr; // catalog access
    const std::collate<charT>* m_pcollate = nullptr;   // sort keys
};

// Closes a message catalog when the reading of it ends, normally or by an exception.
template <class charT>
class catalog_closer {
public:
    catalog_closer(const std::messages<charT>* facet, typename std::messages<charT>::catalog cat)
        : m_facet(facet), m_cat(cat)
    {
    }
    // A facet whose close throws must not end the process from a destructor; the catalog
    // has been read by then, so the failure is dropped.
    ~catalog_closer()
    {
        try {
            m_facet->close(m_cat);
        } catch (...) {
        }
    }
    catalog_closer(const catalog_closer&) = delete;
    catalog_closer& operator=(const catalog_closer&) = delete;

private:
    const std::messages<charT>* m_facet;
    typename std::messages<charT>::catalog m_cat;
};

// Opens the process-wide catalog for the key's locale; returns a negative handle when no catalog
// name is set, and throws "Unable to open message catalog: <name>" when it is set but cannot be
// opened.
template <class charT>
typename std::messages<charT>::catalog open_catalog(const cpp_regex_traits_base<charT>& key);

// Wide characters: the roles are an ordered map holding only the characters that have one; the
// letter roles after an escape come from the ctype facet on demand.
template <class charT>
class TAVIX_REGEX_DECL cpp_regex_traits_char_layer : public cpp_regex_traits_base<charT> {
public:
    typedef std::basic_string<charT> string_type;

    explicit cpp_regex_traits_char_layer(const cpp_regex_traits_base<charT>& key)
        : cpp_regex_traits_base<charT>(key)
    {
        init();
    }

    regex_constants::syntax_type syntax_type(charT c) const
    {
        typename map_type::const_iterator pos = m_char_map.find(c);
        return pos == m_char_map.end() ? regex_constants::syntax_char : pos->second;
    }

    regex_constants::escape_syntax_type escape_syntax_type(charT c) const
    {
        typename map_type::const_iterator pos = m_char_map.find(c);
        if (pos != m_char_map.end())
            return pos->second;
        if (this->m_pctype->is(std::ctype_base::lower, c))
            return regex_constants::escape_type_class;
        if (this->m_pctype->is(std::ctype_base::upper, c))
            return regex_constants::escape_type_not_class;
        return 0;
    }

    // The built-in characters of role n, widened through the ctype facet.
    string_type get_default_message(regex_constants::syntax_type n) const
    {
        const char* p = get_default_syntax(n);
        string_type result;
        for (; *p; ++p)
            result.append(1, this->m_pctype->widen(*p));
        return result;
    }

private:
    typedef std::map<charT, regex_constants::syntax_type> map_type;

    void init();

    map_type m_char_map; // written by init() only
};

// Narrow characters: one table of 256 roles answers both questions.
template <>
class TAVIX_REGEX_DECL cpp_regex_traits_char_layer<char> : public cpp_regex_traits_base<char> {
public:
    typedef std::string string_type;

    explicit cpp_regex_traits_char_layer(const cpp_regex_traits_base<char>& key);

    regex_constants::syntax_type syntax_type(char c) const { return m_char_map[static_cast<unsigned char>(c)]; }
    regex_constants::escape_syntax_type escape_syntax_type(char c) const
    {
        return m_char_map[static_cast<unsigned char>(c)];
    }

private:
    void init();

    regex_constants::syntax_type m_char_map[256]; // by unsigned byte value; written by init() only
};

template <class charT>
void cpp_regex_traits_char_layer<charT>::init()
{
    typename std::messages<charT>::catalog cat = open_catalog<charT>(*this);
    if (cat >= 0) {
        catalog_closer<charT> closer(this->m_pmessages, cat);
        for (regex_constants::syntax_type i = 1; i < regex_constants::syntax_max; ++i) {
            const string_type chars = this->m_pmessages->get(cat, 0, i, get_default_message(i));
            for (charT c : chars)
                m_char_map[c] = i;
        }
    } else {
        for (regex_constants::syntax_type i = 1; i < regex_constants::syntax_max; ++i) {
            for (const char* p = get_default_syntax(i); *p; ++p)
                m_char_map[this->m_pctype->widen(*p)] = i;
        }
    }
}

// Everything a locale-based traits object answers, computed once per locale and read-only after
// construction, so that any number of threads may share it.
template <class charT>
class TAVIX_REGEX_DECL cpp_regex_traits_implementation : public cpp_regex_traits_char_layer<charT> {
public:
    typedef std::uint32_t char_class_type;
    typedef charT char_type;
    typedef std::basic_string<charT> string_type;

    // The ctype bits used by the class names; isctype hands exactly this part of a mask to the
    // ctype facet.
    static constexpr char_class_type mask_base = static_cast<char_class_type>(
        std::ctype_base::alpha | std::ctype_base::cntrl | std::ctype_base::digit | std::ctype_base::lower
        | std::ctype_base::print | std::ctype_base::punct | std::ctype_base::space | std::ctype_base::upper
        | std::ctype_base::xdigit);
    // Classes the ctype facet does not have.
    static constexpr char_class_type mask_blank = 1u << 24;   // a space that is no line separator
    static constexpr char_class_type mask_word = 1u << 25;    // the underscore
    static constexpr char_class_type mask_unicode = 1u << 26; // a character beyond 8 bits
    static_assert((mask_base & (mask_blank | mask_word | mask_unicode)) == 0,
                  "the extra class bits must not collide with the ctype bits");
    static_assert(static_cast<std::uintmax_t>(std::ctype_base::alnum | std::ctype_base::graph | mask_base)
                      < (std::uintmax_t(1) << 24),
                  "the ctype bits must fit below the extra class bits");

    explicit cpp_regex_traits_implementation(const cpp_regex_traits_base<charT>& key);

    std::string error_string(regex_constants::error_type n) const;
    char_class_type lookup_classname(const charT* p1, const charT* p2) const;
    string_type lookup_collatename(const charT* p1, const charT* p2) const;
    string_type transform_primary(const charT* p1, const charT* p2) const;
    string_type transform(const charT* p1, const charT* p2) const;
    bool isctype(charT c, char_class_type mask) const;
    int toi(const charT*& p1, const charT* p2, int radix) const;

    // Narrow characters: the class bits and the case fold of every byte, so that the matcher's
    // per-character questions are one load each instead of a call into the facet.
    bool isctype_narrow(charT c, char_class_type mask) const
    {
        return (m_class_bits[static_cast<unsigned char>(c)] & mask) != 0;
    }
    charT tolower_narrow(charT c) const { return static_cast<charT>(m_fold[static_cast<unsigned char>(c)]); }

    std::map<int, std::string> m_error_strings;                 // from the catalog; empty without one
    std::map<string_type, char_class_type> m_custom_class_names; // from the catalog
    unsigned m_collate_type;                                     // a sort_syntax value
    charT m_collate_delim; // delimited: the delimiter; fixed: the primary-key length; else 0

private:
    char_class_type lookup_classname_imp(const charT* p1, const charT* p2) const;
    void init();
    void init_narrow_tables();

    // Filled by init() for narrow characters only; unused (zero) for wider ones. m_class_bits
    // holds, per byte, every single bit of mask_base the ctype facet reports plus the extra class
    // bits, so that a mask test agrees with isctype() bit for bit.
    char_class_type m_class_bits[256] = {};
    unsigned char m_fold[256] = {};
};

template <class charT>
cpp_regex_traits_implementation<charT>::cpp_regex_traits_implementation(const cpp_regex_traits_base<charT>& key)
    : cpp_regex_traits_char_layer<charT>(key), m_collate_type(sort_syntax_unknown), m_collate_delim(0)
{
    init();
}

template <class charT>
void cpp_regex_traits_implementation<charT>::init()
{
    typename std::messages<charT>::catalog cat = open_catalog<charT>(*this);
    if (cat >= 0) {
        catalog_closer<charT> closer(this->m_pmessages, cat);
        for (int code = 0; code < regex_constants::error_count; ++code) {
            const char* p = get_default_error_string(static_cast<regex_constants::error_type>(code));
            string_type dflt;
            for (; *p; ++p)
                dflt.append(1, this->m_pctype->widen(*p));
            const string_type text = this->m_pmessages->get(cat, 0, code + 200, dflt);
            std::string narrow;
            for (charT c : text)
                narrow.append(1, this->m_pctype->narrow(c, 0));
            m_error_strings[code] = narrow;
        }
        // Message 300 + i names one more class with the mask masks[i].
        static const char_class_type masks[] = {
            std::ctype_base::alnum, std::ctype_base::alpha, std::ctype_base::cntrl,  std::ctype_base::digit,
            std::ctype_base::graph, std::ctype_base::lower, std::ctype_base::print,  std::ctype_base::punct,
            std::ctype_base::space, std::ctype_base::upper, std::ctype_base::xdigit, mask_blank,
            mask_word,              mask_unicode,
        };
        static_assert(sizeof(masks) / sizeof(masks[0]) == 14, "messages 300 to 313");
        for (int i = 0; i < 14; ++i) {
            const string_type name = this->m_pmessages->get(cat, 0, i + 300, string_type());
            if (!name.empty())
                m_custom_class_names[name] = masks[i];
        }
    }
    m_collate_type = find_sort_syntax(this, &m_collate_delim);
    init_narrow_tables();
}

template <class charT>
void cpp_regex_traits_implementation<charT>::init_narrow_tables()
{
    if (sizeof(charT) != 1)
        return;
    for (unsigned i = 0; i < 256; ++i) {
        const charT c = static_cast<charT>(i);
        char_class_type bits = 0;
        for (unsigned b = 0; b < 24; ++b) {
            const char_class_type bit = char_class_type(1) << b;
            if ((mask_base & bit) && this->m_pctype->is(static_cast<std::ctype_base::mask>(bit), c))
                bits |= bit;
        }
        if (is_extended(c))
            bits |= mask_unicode;
        if (c == static_cast<charT>('_'))
            bits |= mask_word;
        if (this->m_pctype->is(std::ctype_base::space, c) && !is_separator(c))
            bits |= mask_blank;
        m_class_bits[i] = bits;
        m_fold[i] = static_cast<unsigned char>(this->m_pctype->tolower(c));
    }
}

template <class charT>
std::string cpp_regex_traits_implementation<charT>::error_string(regex_constants::error_type n) const
{
    if (!m_error_strings.empty()) {
        std::map<int, std::string>::const_iterator pos = m_error_strings.find(n);
        if (pos != m_error_strings.end())
            return pos->second;
    }
    return get_default_error_string(n);
}

template <class charT>
typename cpp_regex_traits_implementation<charT>::char_class_type
cpp_regex_traits_implementation<charT>::lookup_classname_imp(const charT* p1, const charT* p2) const
{
    // By class id plus one; entry 0 is "not found".
    static const char_class_type masks[default_class_count + 1] = {
        0,
        std::ctype_base::alnum,                  // alnum
        std::ctype_base::alpha,                  // alpha
        mask_blank,                              // blank
        std::ctype_base::cntrl,                  // cntrl
        std::ctype_base::digit,                  // d
        std::ctype_base::digit,                  // digit
        std::ctype_base::graph,                  // graph
        std::ctype_base::lower,                  // l
        std::ctype_base::lower,                  // lower
        std::ctype_base::print,                  // print
        std::ctype_base::punct,                  // punct
        std::ctype_base::space,                  // s
        std::ctype_base::space,                  // space
        std::ctype_base::upper,                  // u
        mask_unicode,                            // unicode
        std::ctype_base::upper,                  // upper
        std::ctype_base::alnum | mask_word,      // w
        std::ctype_base::alnum | mask_word,      // word
        std::ctype_base::xdigit,                 // xdigit
    };
    if (!m_custom_class_names.empty()) {
        typename std::map<string_type, char_class_type>::const_iterator pos
            = m_custom_class_names.find(string_type(p1, p2));
        if (pos != m_custom_class_names.end())
            return pos->second;
    }
    const int id = get_default_class_id(p1, p2);
    assert(id >= -1 && id < default_class_count);
    return masks[id + 1];
}

template <class charT>
typename cpp_regex_traits_implementation<charT>::char_class_type
cpp_regex_traits_implementation<charT>::lookup_classname(const charT* p1, const charT* p2) const
{
    char_class_type result = lookup_classname_imp(p1, p2);
    if (result == 0) {
        string_type temp(p1, p2);
        this->m_pctype->tolower(temp.data(), temp.data() + temp.size());
        result = lookup_classname_imp(temp.data(), temp.data() + temp.size());
    }
    return result;
}

template <class charT>
typename cpp_regex_traits_implementation<charT>::string_type
cpp_regex_traits_implementation<charT>::lookup_collatename(const charT* p1, const charT* p2) const
{
    return lookup_default_collate_range(p1, p2);
}

// The collate facet's key of [p1, p2) without trailing NULs. A facet that fails otherwise than
// by running out of memory leaves the key built so far; std::bad_alloc goes to the caller, so
// that a compile under memory exhaustion fails as such instead of building a range from empty
// keys. The range needs no terminator: it is passed to the facet as a range.
template <class charT>
typename cpp_regex_traits_implementation<charT>::string_type
cpp_regex_traits_implementation<charT>::transform(const charT* p1, const charT* p2) const
{
    string_type result;
    try {
        result = this->m_pcollate->transform(p1, p2);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
    while (!result.empty() && result.back() == charT(0))
        result.pop_back();
    return result;
}

template <class charT>
typename cpp_regex_traits_implementation<charT>::string_type
cpp_regex_traits_implementation<charT>::transform_primary(const charT* p1, const charT* p2) const
{
    string_type result;
    try {
        switch (m_collate_type) {
        case sort_syntax_fixed: {
            typedef typename std::make_unsigned<charT>::type uchar_type;
            const std::size_t length = static_cast<uchar_type>(m_collate_delim);
            result = this->m_pcollate->transform(p1, p2);
            if (result.size() > length)
                result.erase(length);
            break;
        }
        case sort_syntax_delimited: {
            result = this->m_pcollate->transform(p1, p2);
            const typename string_type::size_type pos = result.find(m_collate_delim);
            if (pos != string_type::npos)
                result.erase(pos);
            break;
        }
        default: { // plain and unknown: fold case, then take the whole key
            string_type temp(p1, p2);
            this->m_pctype->tolower(temp.data(), temp.data() + temp.size());
            result = this->m_pcollate->transform(temp.data(), temp.data() + temp.size());
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        throw; // as in transform
    } catch (...) {
    }
    while (!result.empty() && result.back() == charT(0))
        result.pop_back();
    if (result.empty())
        result = string_type(1, charT(0));
    return result;
}

template <class charT>
bool cpp_regex_traits_implementation<charT>::isctype(charT c, char_class_type mask) const
{
    const std::ctype_base::mask ctype_part = static_cast<std::ctype_base::mask>(mask & mask_base);
    if (ctype_part != 0 && this->m_pctype->is(ctype_part, c))
        return true;
    if ((mask & mask_unicode) && is_extended(c))
        return true;
    if ((mask & mask_word) && c == static_cast<charT>('_'))
        return true;
    if ((mask & mask_blank) && this->m_pctype->is(std::ctype_base::space, c) && !is_separator(c))
        return true;
    return false;
}

// Reads an int with the global locale's stream conventions, in place over [p1, p2) cut before the
// first thousands separator. Every call has its own stream, so the shared object stays untouched.
template <class charT>
int cpp_regex_traits_implementation<charT>::toi(const charT*& p1, const charT* p2, int radix) const
{
    const std::locale global;
    const charT sep = std::use_facet<std::numpunct<charT>>(global).thousands_sep();
    const charT* end = std::find(p1, p2, sep);
    parser_buf<charT> sbuf(p1, end);
    std::basic_istream<charT> is(&sbuf);
    if (radix == 16 || radix == -16)
        is >> std::hex;
    else if (radix == 8 || radix == -8)
        is >> std::oct;
    else
        is >> std::dec;
    int value = 0;
    if (!(is >> value))
        return -1;
    p1 += sbuf.consumed();
    return value;
}

// The shared implementation for locale l, from the process-wide cache of capacity 5. Throws what
// constructing a new implementation throws; nothing is cached then.
template <class charT>
TAVIX_REGEX_DECL std::shared_ptr<const cpp_regex_traits_implementation<charT>>
create_cpp_regex_traits(const std::locale& l);

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Number of implementations the cache holds for charT; for tests of sharing and eviction.
template <class charT>
TAVIX_REGEX_DECL std::size_t testing_only_traits_cache_size();
#endif

} // namespace re_detail

template <class charT>
class TAVIX_REGEX_DECL cpp_regex_traits {
public:
    typedef charT char_type;
    typedef std::size_t size_type;
    typedef std::basic_string<charT> string_type;
    typedef std::locale locale_type;
    typedef std::uint32_t char_class_type;

    static constexpr char_class_type mask_blank = re_detail::cpp_regex_traits_implementation<charT>::mask_blank;
    static constexpr char_class_type mask_word = re_detail::cpp_regex_traits_implementation<charT>::mask_word;
    static constexpr char_class_type mask_unicode
        = re_detail::cpp_regex_traits_implementation<charT>::mask_unicode;

    // A handle on the implementation for a copy of the global locale.
    cpp_regex_traits() : m_pimpl(re_detail::create_cpp_regex_traits<charT>(std::locale())) {}

    static size_type length(const char_type* p) { return std::char_traits<charT>::length(p); }

    regex_constants::syntax_type syntax_type(charT c) const { return m_pimpl->syntax_type(c); }
    regex_constants::escape_syntax_type escape_syntax_type(charT c) const { return m_pimpl->escape_syntax_type(c); }

    charT translate(charT c) const { return c; }
    charT translate_nocase(charT c) const { return tolower(c); }
    charT translate(charT c, bool icase) const { return icase ? translate_nocase(c) : c; }
    charT tolower(charT c) const
    {
        if (sizeof(charT) == 1)
            return m_pimpl->tolower_narrow(c);
        return m_pimpl->m_pctype->tolower(c);
    }
    charT toupper(charT c) const { return m_pimpl->m_pctype->toupper(c); }

    string_type transform(const charT* p1, const charT* p2) const { return m_pimpl->transform(p1, p2); }
    string_type transform_primary(const charT* p1, const charT* p2) const
    {
        return m_pimpl->transform_primary(p1, p2);
    }
    char_class_type lookup_classname(const charT* p1, const charT* p2) const
    {
        return m_pimpl->lookup_classname(p1, p2);
    }
    string_type lookup_collatename(const charT* p1, const charT* p2) const
    {
        return m_pimpl->lookup_collatename(p1, p2);
    }
    bool isctype(charT c, char_class_type mask) const
    {
        if (sizeof(charT) == 1)
            return m_pimpl->isctype_narrow(c, mask);
        return m_pimpl->isctype(c, mask);
    }

    // An int read from [p1, p2) with p1 advanced past it, or -1 with p1 unchanged.
    int toi(const charT*& p1, const charT* p2, int radix) const { return m_pimpl->toi(p1, p2, radix); }
    // The value of the single digit c, read the way toi reads it; -1 when c is no digit of radix.
    int value(charT c, int radix) const
    {
        const charT* p = &c;
        const int result = m_pimpl->toi(p, p + 1, radix);
        return p == &c + 1 ? result : -1;
    }

    std::string error_string(regex_constants::error_type n) const { return m_pimpl->error_string(n); }

    locale_type imbue(locale_type l)
    {
        locale_type result(getloc());
        m_pimpl = re_detail::create_cpp_regex_traits<charT>(l);
        return result;
    }
    locale_type getloc() const { return m_pimpl->m_locale; }

    // The process-wide catalog name; only implementations created after a change see it.
    // catalog_name returns the previous name. Lock contract: both take the catalog-name mutex.
    static std::string catalog_name(const std::string& name);
    static std::string get_catalog_name();

private:
    static static_mutex& get_mutex_inst();
    static std::string& get_catalog_name_inst(); // caller holds get_mutex_inst()

    std::shared_ptr<const re_detail::cpp_regex_traits_implementation<charT>> m_pimpl;
};

namespace re_detail {

template <class charT>
typename std::messages<charT>::catalog open_catalog(const cpp_regex_traits_base<charT>& key)
{
    const std::string name = cpp_regex_traits<charT>::get_catalog_name();
    if (name.empty())
        return -1;
    const typename std::messages<charT>::catalog cat = key.m_pmessages->open(name, key.m_locale);
    if (cat < 0) {
        std::runtime_error err(std::string("Unable to open message catalog: ") + name);
        raise_runtime_error(err);
    }
    return cat;
}

} // namespace re_detail

extern template class cpp_regex_traits<char>;
extern template class cpp_regex_traits<wchar_t>;
namespace re_detail {
extern template class cpp_regex_traits_char_layer<wchar_t>;
extern template class cpp_regex_traits_implementation<char>;
extern template class cpp_regex_traits_implementation<wchar_t>;
} // namespace re_detail

} // namespace tavix

#endif
