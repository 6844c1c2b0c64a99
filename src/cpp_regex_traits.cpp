// SPDX-License-Identifier: MIT
// The narrow locale-based traits: its 256-entry role table, the ready-built narrow classes, and
// the process-wide state of both character types (catalog names and the implementation caches).
// Implementations are built here once per locale and never changed afterwards.
#include <tavix/regex/v4/cpp_regex_traits.hpp>

#include <tavix/regex/pending/object_cache.hpp>
#include <tavix/regex/pending/static_mutex.hpp>

namespace tavix {

template <class charT>
static_mutex& cpp_regex_traits<charT>::get_mutex_inst()
{
    static static_mutex s_mutex = TAVIX_REGEX_STATIC_MUTEX_INIT;
    return s_mutex;
}

template <class charT>
std::string& cpp_regex_traits<charT>::get_catalog_name_inst()
{
    static std::string s_name;
    return s_name;
}

template <class charT>
std::string cpp_regex_traits<charT>::catalog_name(const std::string& name)
{
    scoped_static_mutex_lock guard(get_mutex_inst());
    std::string previous(get_catalog_name_inst());
    get_catalog_name_inst() = name;
    return previous;
}

template <class charT>
std::string cpp_regex_traits<charT>::get_catalog_name()
{
    scoped_static_mutex_lock guard(get_mutex_inst());
    return get_catalog_name_inst();
}

namespace re_detail {

template <class charT>
std::shared_ptr<const cpp_regex_traits_implementation<charT>> create_cpp_regex_traits(const std::locale& l)
{
    const cpp_regex_traits_base<charT> key(l);
    return object_cache<cpp_regex_traits_base<charT>, cpp_regex_traits_implementation<charT>>::get(key, 5);
}

#ifdef TAVIX_REGEX_TESTING_HOOKS
template <class charT>
std::size_t testing_only_traits_cache_size()
{
    return object_cache<cpp_regex_traits_base<charT>,
                        cpp_regex_traits_implementation<charT>>::testing_only_entry_count();
}
#endif

cpp_regex_traits_char_layer<char>::cpp_regex_traits_char_layer(const cpp_regex_traits_base<char>& key)
    : cpp_regex_traits_base<char>(key)
{
    init();
}

void cpp_regex_traits_char_layer<char>::init()
{
    for (regex_constants::syntax_type& role : m_char_map)
        role = 0;

    std::messages<char>::catalog cat = open_catalog<char>(*this);
    if (cat >= 0) {
        catalog_closer<char> closer(m_pmessages, cat);
        for (regex_constants::syntax_type i = 1; i < regex_constants::syntax_max; ++i) {
            const std::string chars = m_pmessages->get(cat, 0, i, get_default_syntax(i));
            for (char c : chars)
                m_char_map[static_cast<unsigned char>(c)] = i;
        }
    } else {
        for (regex_constants::syntax_type i = 1; i < regex_constants::syntax_max; ++i) {
            for (const char* p = get_default_syntax(i); *p; ++p)
                m_char_map[static_cast<unsigned char>(*p)] = i;
        }
    }

    // Letters of the locale without a role of their own name a class after an escape. Codes
    // below 65 hold no letters in any narrow character set this library supports.
    for (int i = 'A'; i < 256; ++i) {
        if (m_char_map[i] != 0)
            continue;
        const char c = static_cast<char>(i);
        if (m_pctype->is(std::ctype_base::lower, c))
            m_char_map[i] = regex_constants::escape_type_class;
        else if (m_pctype->is(std::ctype_base::upper, c))
            m_char_map[i] = regex_constants::escape_type_not_class;
    }
}

template TAVIX_REGEX_DECL std::shared_ptr<const cpp_regex_traits_implementation<char>>
create_cpp_regex_traits<char>(const std::locale&);
template TAVIX_REGEX_DECL std::shared_ptr<const cpp_regex_traits_implementation<wchar_t>>
create_cpp_regex_traits<wchar_t>(const std::locale&);
#ifdef TAVIX_REGEX_TESTING_HOOKS
template TAVIX_REGEX_DECL std::size_t testing_only_traits_cache_size<char>();
template TAVIX_REGEX_DECL std::size_t testing_only_traits_cache_size<wchar_t>();
#endif

template class cpp_regex_traits_implementation<char>;

} // namespace re_detail

template class cpp_regex_traits<char>;

// The wide class is instantiated with the other wide code; its process-wide state lives here,
// beside the narrow one.
template static_mutex& cpp_regex_traits<wchar_t>::get_mutex_inst();
template std::string& cpp_regex_traits<wchar_t>::get_catalog_name_inst();
template std::string cpp_regex_traits<wchar_t>::catalog_name(const std::string&);
template std::string cpp_regex_traits<wchar_t>::get_catalog_name();

} // namespace tavix
