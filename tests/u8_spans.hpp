// SPDX-License-Identifier: MIT
// The first match of a UTF-8 expression as flattened (start, end) byte offsets per sub-match
// (-1 for a group that took part in nothing, empty for no match), found three ways: over
// pointers, over a std::list<char> (bidirectional base iterators) and by the wide expression over
// the decoded code points with its offsets turned into bytes. The tables require all three equal,
// with the ASCII path (the narrow twin) on and off.
#ifndef TAVIX_TESTS_U8_SPANS_HPP
#define TAVIX_TESTS_U8_SPANS_HPP

#include <tavix/regex.hpp>

#include <iterator>
#include <list>
#include <string>
#include <vector>

namespace u8_spans {

typedef std::vector<long> spans;

// Sets the UTF-8 searches' ASCII path for one scope and puts the old setting back.
class ascii_path_set {
public:
    explicit ascii_path_set(bool on) : m_old(tavix::re_detail::testing_only_set_u8_ascii_path(on)) {}
    ~ascii_path_set() { tavix::re_detail::testing_only_set_u8_ascii_path(m_old); }
    ascii_path_set(const ascii_path_set&) = delete;
    ascii_path_set& operator=(const ascii_path_set&) = delete;

private:
    bool m_old;
};

// Sets, for one scope, the fast paths that give the plain paths' answers: the value test of sets
// (the plain path compares keys), the prefilters (among them the check of a leading set before an
// attempt) and the search of a lone repeated set over bytes (the plain path runs the matcher).
// Puts the old settings back.
class fast_paths_set {
public:
    explicit fast_paths_set(bool on)
        : m_old_sets(tavix::re_detail::testing_only_set_value_set_test(on)),
          m_old_prefilters(tavix::re_detail::testing_only_set_prefilters(on)),
          m_old_set_run(tavix::re_detail::testing_only_set_u8_set_run(on))
    {
    }
    ~fast_paths_set()
    {
        tavix::re_detail::testing_only_set_u8_set_run(m_old_set_run);
        tavix::re_detail::testing_only_set_prefilters(m_old_prefilters);
        tavix::re_detail::testing_only_set_value_set_test(m_old_sets);
    }
    fast_paths_set(const fast_paths_set&) = delete;
    fast_paths_set& operator=(const fast_paths_set&) = delete;

private:
    bool m_old_sets;
    bool m_old_prefilters;
    bool m_old_set_run;
};

// Sets the search of a lone repeated set over bytes for one scope alone.
class set_run_set {
public:
    explicit set_run_set(bool on) : m_old(tavix::re_detail::testing_only_set_u8_set_run(on)) {}
    ~set_run_set() { tavix::re_detail::testing_only_set_u8_set_run(m_old); }
    set_run_set(const set_run_set&) = delete;
    set_run_set& operator=(const set_run_set&) = delete;

private:
    bool m_old;
};

template <class Results>
spans flatten(const Results& m, bool found)
{
    spans got;
    if (found)
        for (std::size_t i = 0; i < m.size(); ++i) {
            got.push_back(m[i].matched ? static_cast<long>(m.position(i)) : -1);
            got.push_back(m[i].matched ? static_cast<long>(m.position(i) + m.length(i)) : -1);
        }
    return got;
}

inline spans over_pointers(const tavix::u8regex& e, const std::string& text,
                           tavix::match_flag_type flags = tavix::regex_constants::match_default)
{
    tavix::u8match m;
    const bool found = tavix::u8regex_search(text.data(), text.data() + text.size(), m, e, flags);
    return flatten(m, found);
}

inline spans over_list(const tavix::u8regex& e, const std::string& text,
                       tavix::match_flag_type flags = tavix::regex_constants::match_default)
{
    const std::list<char> l(text.begin(), text.end());
    tavix::basic_u8match<std::list<char>::const_iterator> m;
    const bool found = tavix::u8regex_search(l.begin(), l.end(), m, e, flags);
    return flatten(m, found);
}

// The wide expression over the decoded text; unit indexes become byte offsets.
inline spans over_code_points(const tavix::u8regex& e, const std::string& text,
                              tavix::match_flag_type flags = tavix::regex_constants::match_default)
{
    std::wstring units;
    std::vector<long> byte_at; // byte offset of each unit, then of the end
    typedef tavix::u8_iterator<std::string::const_iterator> it;
    for (it i(text.begin(), text.begin(), text.end()), end(text.end(), text.begin(), text.end()); i != end; ++i) {
        units.push_back(*i);
        byte_at.push_back(static_cast<long>(i.base() - text.begin()));
    }
    byte_at.push_back(static_cast<long>(text.size()));
    tavix::wsmatch m;
    spans got;
    if (tavix::regex_search(units, m, e.wide(), flags))
        for (std::size_t i = 0; i < m.size(); ++i) {
            got.push_back(m[i].matched ? byte_at[static_cast<std::size_t>(m.position(i))] : -1);
            got.push_back(m[i].matched ? byte_at[static_cast<std::size_t>(m.position(i) + m.length(i))] : -1);
        }
    return got;
}

// One result as offsets into the text: each entry and the prefix and suffix as (matched, first,
// second), then position and length.
inline std::vector<long> record(const tavix::u8match& m, const char* base)
{
    std::vector<long> r{static_cast<long>(m.size()), static_cast<long>(m.empty())};
    const auto add = [&r, base](const tavix::sub_match<const char*>& s) {
        r.push_back(s.matched);
        r.push_back(s.first ? static_cast<long>(s.first - base) : -1);
        r.push_back(s.second ? static_cast<long>(s.second - base) : -1);
    };
    if (!m.empty()) {
        add(m[0]);
        add(m.prefix());
        add(m.suffix());
        r.push_back(static_cast<long>(m.position()));
        r.push_back(static_cast<long>(m.length()));
    }
    return r;
}

// Every match of a walk of continued searches, then the failed search that ends it, and the
// format of each match.
struct walk {
    std::vector<std::vector<long>> results; // every match, then the failed search
    std::vector<std::string> formats;
};

// Continued searches from match end to match end, as a caller counting matches runs them; for
// expressions that match no empty string.
inline walk continued(const tavix::u8regex& e, const std::string& text)
{
    walk w;
    tavix::u8match m;
    const char* b = text.data();
    const char* end = b + text.size();
    const char* at = b;
    tavix::regex_constants::match_flag_type flags = tavix::regex_constants::match_default;
    for (;;) {
        const bool found = tavix::u8regex_search_from(b, at, end, m, e, flags, {});
        w.results.push_back(record(m, b));
        w.results.back().push_back(found);
        if (!found)
            break;
        w.formats.push_back(m.format("<\\U$&\\E|$`>", e, tavix::regex_constants::format_all));
        at = m[0].second;
        flags = tavix::regex_constants::match_prev_avail;
    }
    return w;
}

} // namespace u8_spans

#endif
