// SPDX-License-Identifier: MIT
// The RegEx convenience class: its private state (one expression plus the last result, held over
// the searched string, over a paged file, or as a copy), the string operations, the grep
// predicates and the file searches over wildcard lists. It never keeps a file open between calls
// and never lets a copy or a finished search keep a reference into a file.
#include <tavix/cregex.hpp>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/fileiter.hpp>
#include <tavix/regex/v4/mapfile_matcher.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/regex_grep.hpp>
#include <tavix/regex/v4/regex_match.hpp>
#include <tavix/regex/v4/regex_replace.hpp>
#include <tavix/regex/v4/regex_search.hpp>
#include <tavix/regex/v4/regex_split.hpp>
#include <tavix/regex/v4/regex_workaround.hpp> // strcpy_s, strcat_s, overflow_error_if_not_zero

namespace tavix {

namespace re_detail {

typedef match_results<mapfile_iterator> file_match;

struct RegExData {
    // Where the last result lives.
    enum type {
        type_pc = 0,   // in m, offsets from pbase: the caller's string must still exist
        type_pf = 1,   // in fm, offsets from fbase: only while a file search has the file open
        type_copy = 2, // in strings and positions: owns its text
    };

    regex e;                                // the expression
    cmatch m;                               // last match over a string
    file_match fm;                          // last match over a file; empty outside a file search
    type t;                                 // which of the three holds the last result
    const char* pbase;                      // start of the string last searched
    mapfile_iterator fbase;                 // start of the file being searched; default outside
    std::map<int, std::string> strings;     // text of each matched sub-expression
    std::map<int, std::ptrdiff_t> positions; // offset of each sub-expression, -1 when unmatched

    RegExData() : e(), m(), fm(), t(type_copy), pbase(nullptr), fbase(), strings(), positions() {}

    // fm and fbase hold page references into a file that is open only while a search runs, so
    // they are never copied: a copy taken from a callback would otherwise keep references into a
    // file that is closed once the search moves on. A file result is copied as text instead.
    RegExData(const RegExData& that)
        : e(that.e), m(that.m), fm(), t(that.t), pbase(that.pbase), fbase(), strings(that.strings),
          positions(that.positions)
    {
        if (t == type_pf) {
            strings.clear();
            positions.clear();
            copy_result(that.fm, that.fbase, strings, positions);
            t = type_copy;
        }
    }

    RegExData& operator=(const RegExData& that)
    {
        if (this != &that) {
            RegExData tmp(that);
            e.swap(tmp.e);
            m.swap(tmp.m);
            t = tmp.t;
            pbase = tmp.pbase;
            strings.swap(tmp.strings);
            positions.swap(tmp.positions);
            clean();
        }
        return *this;
    }

    // Copies the last result into strings and positions and leaves it there (type_copy).
    void update()
    {
        std::map<int, std::string> s;
        std::map<int, std::ptrdiff_t> p;
        if (t == type_pc)
            copy_result(m, pbase, s, p);
        else
            copy_result(fm, fbase, s, p);
        strings.swap(s);
        positions.swap(p);
        t = type_copy;
    }

    // The text of each matched sub-expression of r into s, and its offset from base into p (-1
    // for one that did not match).
    template <class Iterator>
    static void copy_result(const match_results<Iterator>& r, const Iterator& base,
                            std::map<int, std::string>& s, std::map<int, std::ptrdiff_t>& p)
    {
        for (unsigned i = 0; i < r.size(); ++i) {
            const int n = static_cast<int>(i);
            if (r[n].matched)
                s[n] = r[n].str();
            p[n] = r[n].matched ? r[n].first - base : -1;
        }
    }

    // Answers a query about sub-expression i from wherever the last result lives: live(sub-match,
    // base of its offsets) while it is held over the searched string or file, copied() once it
    // is a copy. i is not negative.
    template <class Live, class Copied>
    auto query(int i, Live live, Copied copied) const
    {
        switch (t) {
        case type_pc:
            return live(m[i], pbase);
        case type_pf:
            return live(fm[i], fbase);
        case type_copy:
            break;
        }
        return copied();
    }

    // Drops every page reference held by fbase and fm, before their file is closed. Assigning
    // empty results would keep fm's out-of-range entry, which the matcher places in the file, so
    // fm is rebuilt instead. t, strings and positions stay.
    void clean()
    {
        fbase = mapfile_iterator();
        fm.~file_match();
        ::new (static_cast<void*>(&fm)) file_match();
    }

    // Starts a string operation on p. m is emptied so that an operation that throws or finds
    // nothing never leaves queries reading a previous text through the new state.
    const char* begin_string(const char* p)
    {
        static const char empty_text[] = "";
        if (p == nullptr)
            p = empty_text;
        m = cmatch();
        t = type_pc;
        pbase = p;
        return p + std::strlen(p);
    }

    // Runs a string operation, run(first, last), over the zero-terminated p (empty when null)
    // and copies its result when it succeeded (a match, or a grep count above 0).
    template <class Run>
    auto on_string(const char* p, Run run)
    {
        const char* end = begin_string(p);
        const auto result = run(pbase, end);
        if (result)
            update();
        return result;
    }
};

// The grep predicates. Each copies the current match into the object's state before using it,
// so that callbacks and callers can query it through the RegEx.
struct pred1 {
    GrepCallback cb;
    RegEx* pe;
    pred1(GrepCallback c, RegEx* i) : cb(c), pe(i) {}
    bool operator()(const cmatch& m)
    {
        pe->pdata->m = m;
        return cb(*pe);
    }
};

struct pred2 {
    std::vector<std::string>& v;
    RegEx* pe;
    pred2(std::vector<std::string>& o, RegEx* e) : v(o), pe(e) {}
    bool operator()(const cmatch& m)
    {
        pe->pdata->m = m;
        v.push_back(m[0].str());
        return true;
    }
};

struct pred3 {
    std::vector<std::size_t>& v;
    const char* base;
    RegEx* pe;
    pred3(std::vector<std::size_t>& o, const char* pb, RegEx* p) : v(o), base(pb), pe(p) {}
    bool operator()(const cmatch& m)
    {
        pe->pdata->m = m;
        v.push_back(static_cast<std::size_t>(m[0].first - base));
        return true;
    }
};

// Passed to regex_grep by reference, so that ok tells the caller whether the callback asked to
// stop.
struct pred4 {
    GrepFileCallback cb;
    RegEx* pe;
    const char* file;
    bool ok;
    pred4(GrepFileCallback c, RegEx* i, const char* f) : cb(c), pe(i), file(f), ok(true) {}
    bool operator()(const file_match& m)
    {
        RegExData& d = *pe->pdata;
        d.t = RegExData::type_pf;
        d.fm = m;
        d.update();
        ok = cb(file, *pe);
        return ok;
    }
};

} // namespace re_detail

// regex_grep with the predicates above, compiled once here where the predicates are defined: over
// string text for Grep and over paged file text for GrepFiles.
template unsigned int regex_grep(re_detail::pred1, const char*, const char*, const regex&, match_flag_type);
template unsigned int regex_grep(re_detail::pred2, const char*, const char*, const regex&, match_flag_type);
template unsigned int regex_grep(re_detail::pred3, const char*, const char*, const regex&, match_flag_type);
template unsigned int regex_grep(std::reference_wrapper<re_detail::pred4>, re_detail::mapfile_iterator,
                                 re_detail::mapfile_iterator, const regex&, match_flag_type);

namespace re_detail {
namespace {

// Appends to pl the path of every file matched by the wildcard files and, with recurse, of every
// file matched by its mask in the sub-directories, depth first: a directory's sub-directories
// come before its own files, each in the order the directory is read. Every path is composed in
// a buffer of _fi_max_path characters; one that does not fit throws std::overflow_error.
void BuildFileList(std::list<std::string>& pl, const char* files, bool recurse)
{
    file_iterator start(files);
    file_iterator end;
    if (recurse) {
        char buf[_fi_max_path];
        overflow_error_if_not_zero(strcpy_s(buf, sizeof(buf), *start.root() ? start.root() : "."));
        overflow_error_if_not_zero(strcat_s(buf, sizeof(buf), directory_iterator::separator()));
        overflow_error_if_not_zero(strcat_s(buf, sizeof(buf), "*"));

        const char* mask = files;
        for (const char* q = files; *q; ++q)
            if (*q == *_fi_sep || *q == *_fi_sep_alt)
                mask = q + 1;

        directory_iterator dstart(buf);
        directory_iterator dend;
        for (; dstart != dend; ++dstart) {
            const int n = std::snprintf(buf, sizeof(buf), "%s%s%s", dstart.path(),
                                        directory_iterator::separator(), mask);
            overflow_error_if_not_zero(n < 0 || static_cast<std::size_t>(n) >= sizeof(buf));
            BuildFileList(pl, buf, recurse);
        }
    }
    for (; start != end; ++start)
        pl.push_back(*start);
}

// Lists the files of the wildcard (nothing for a null one), then opens each in turn and calls
// search(file name, file) with d in the file state (type_pf, fbase at the file's start). The
// file's page references in d are dropped before the file is closed, whether search returns or
// throws. search returns false to stop.
template <class Search>
void search_files(RegExData& d, const char* files, bool recurse, Search search)
{
    if (files == nullptr)
        return;
    std::list<std::string> file_list;
    BuildFileList(file_list, files, recurse);
    for (const std::string& name : file_list) {
        mapfile map(name.c_str());
        bool go_on;
        try {
            d.t = RegExData::type_pf;
            d.fbase = map.begin();
            go_on = search(name.c_str(), map);
        } catch (...) {
            d.clean();
            throw;
        }
        d.clean();
        if (!go_on)
            break;
    }
}

} // namespace
} // namespace re_detail

RegEx::RegEx() : pdata(new re_detail::RegExData()) {}

RegEx::RegEx(const char* c, bool icase) : pdata(new re_detail::RegExData())
{
    SetExpression(c, icase);
}

RegEx::RegEx(const std::string& s, bool icase) : pdata(new re_detail::RegExData())
{
    SetExpression(s.c_str(), icase);
}

RegEx::RegEx(const RegEx& that) : pdata(new re_detail::RegExData(*that.pdata)) {}

RegEx::~RegEx() { delete pdata; }

RegEx& RegEx::operator=(const RegEx& that)
{
    *pdata = *that.pdata;
    return *this;
}

RegEx& RegEx::operator=(const char* p)
{
    SetExpression(p, false);
    return *this;
}

unsigned int RegEx::SetExpression(const char* p, bool icase)
{
    return pdata->e.set_expression(p, icase ? regex_constants::icase : regex_constants::perl);
}

unsigned int RegEx::error_code() const { return static_cast<unsigned int>(pdata->e.error_code()); }

std::string RegEx::Expression() const { return pdata->e.str(); }

unsigned int RegEx::Marks() const { return static_cast<unsigned int>(pdata->e.mark_count()); }

bool RegEx::Match(const char* p, match_flag_type flags)
{
    re_detail::RegExData& d = *pdata;
    return d.on_string(p, [&](const char* first, const char* last) {
        return regex_match(first, last, d.m, d.e, flags);
    });
}

bool RegEx::Search(const char* p, match_flag_type flags)
{
    re_detail::RegExData& d = *pdata;
    return d.on_string(p, [&](const char* first, const char* last) {
        return regex_search(first, last, d.m, d.e, flags);
    });
}

unsigned int RegEx::Grep(GrepCallback cb, const char* p, match_flag_type flags)
{
    if (cb == nullptr)
        throw std::invalid_argument("RegEx::Grep: null callback");
    re_detail::RegExData& d = *pdata;
    return d.on_string(p, [&](const char* first, const char* last) {
        return regex_grep(re_detail::pred1(cb, this), first, last, d.e, flags);
    });
}

unsigned int RegEx::Grep(std::vector<std::string>& v, const char* p, match_flag_type flags)
{
    re_detail::RegExData& d = *pdata;
    return d.on_string(p, [&](const char* first, const char* last) {
        return regex_grep(re_detail::pred2(v, this), first, last, d.e, flags);
    });
}

unsigned int RegEx::Grep(std::vector<std::size_t>& v, const char* p, match_flag_type flags)
{
    re_detail::RegExData& d = *pdata;
    return d.on_string(p, [&](const char* first, const char* last) {
        return regex_grep(re_detail::pred3(v, first, this), first, last, d.e, flags);
    });
}

unsigned int RegEx::GrepFiles(GrepFileCallback cb, const char* files, bool recurse, match_flag_type flags)
{
    if (cb == nullptr)
        throw std::invalid_argument("RegEx::GrepFiles: null callback");
    re_detail::RegExData& d = *pdata;
    unsigned int total = 0;
    // A file without a match leaves the result as the files before it left it, so that after the
    // search the object holds the last match reported, wherever it was found.
    re_detail::RegExData::type settled = d.t;
    re_detail::search_files(d, files, recurse, [&](const char* name, const re_detail::mapfile& map) {
        re_detail::pred4 pred(cb, this, name);
        const unsigned int n = regex_grep(std::ref(pred), map.begin(), map.end(), d.e, flags);
        if (n == 0)
            d.t = settled;
        else
            settled = d.t;
        total += n;
        return pred.ok;
    });
    return total;
}

unsigned int RegEx::FindFiles(FindFilesCallback cb, const char* files, bool recurse, match_flag_type flags)
{
    if (cb == nullptr)
        throw std::invalid_argument("RegEx::FindFiles: null callback");
    re_detail::RegExData& d = *pdata;
    unsigned int count = 0;
    re_detail::search_files(d, files, recurse, [&](const char* name, const re_detail::mapfile& map) {
        if (!regex_search(map.begin(), map.end(), d.fm, d.e, flags))
            return true;
        ++count;
        return cb(name);
    });
    return count;
}

std::string RegEx::Merge(const std::string& in, const std::string& fmt, bool copy, match_flag_type flags)
{
    std::string result;
    re_detail::string_out_iterator<std::string> out(result);
    if (!copy)
        flags |= regex_constants::format_no_copy;
    regex_replace(out, in.begin(), in.end(), pdata->e, fmt.c_str(), flags);
    return result;
}

std::string RegEx::Merge(const char* in, const char* fmt, bool copy, match_flag_type flags)
{
    std::string result;
    re_detail::string_out_iterator<std::string> out(result);
    if (!copy)
        flags |= regex_constants::format_no_copy;
    if (in == nullptr)
        in = "";
    regex_replace(out, in, in + std::strlen(in), pdata->e, fmt != nullptr ? fmt : "", flags);
    return result;
}

unsigned int RegEx::Split(std::vector<std::string>& v, std::string& s, match_flag_type flags, unsigned int max_count)
{
    return static_cast<unsigned int>(regex_split(std::back_inserter(v), s, pdata->e, flags, max_count));
}

std::size_t RegEx::Position(int i) const
{
    if (i < 0)
        return npos;
    const re_detail::RegExData& d = *pdata;
    return d.query(
        i, [](const auto& s, const auto& base) { return s.matched ? static_cast<std::size_t>(s.first - base) : npos; },
        [&] {
            const auto pos = d.positions.find(i);
            return pos == d.positions.end() ? npos : static_cast<std::size_t>(pos->second);
        });
}

std::size_t RegEx::Length(int i) const
{
    if (i < 0)
        return npos;
    const re_detail::RegExData& d = *pdata;
    return d.query(
        i, [](const auto& s, const auto&) { return s.matched ? static_cast<std::size_t>(s.second - s.first) : npos; },
        [&] {
            const auto pos = d.strings.find(i);
            return pos == d.strings.end() ? npos : pos->second.size();
        });
}

bool RegEx::Matched(int i) const
{
    if (i < 0)
        return false;
    const re_detail::RegExData& d = *pdata;
    return d.query(
        i, [](const auto& s, const auto&) { return s.matched; },
        [&] { return d.strings.find(i) != d.strings.end(); });
}

std::string RegEx::What(int i) const
{
    if (i < 0)
        return std::string();
    const re_detail::RegExData& d = *pdata;
    return d.query(
        i, [](const auto& s, const auto&) { return s.matched ? s.str() : std::string(); },
        [&] {
            const auto pos = d.strings.find(i);
            return pos == d.strings.end() ? std::string() : pos->second;
        });
}

} // namespace tavix
