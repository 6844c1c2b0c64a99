// SPDX-License-Identifier: MIT
// The POSIX-style C interface of tavix regex and, for C++ only, the RegEx convenience class.
// This header compiles as C99 as well as C++.
#ifndef TAVIX_CREGEX_HPP
#define TAVIX_CREGEX_HPP

#include <tavix/regex/config.hpp>

#ifdef __cplusplus
// RegEx: one compiled expression (default Perl-like syntax, optionally case-insensitive) with the
// result of the last operation, over zero-terminated narrow strings and over files named by a
// wildcard. The template engine stays behind one pointer to a private state. Not synchronised:
// every operation, const queries aside, rewrites the state, so an object serves one thread.
#include <cstddef>
#include <string>
#include <vector>

#include <tavix/regex/v4/match_flags.hpp> // match_flag_type

namespace tavix {

class RegEx;

namespace re_detail {
struct RegExData;
struct pred1;
struct pred2;
struct pred3;
struct pred4;
} // namespace re_detail

// Callbacks return true to go on and false to stop the whole operation.
typedef bool (*GrepCallback)(const RegEx& expression);
typedef bool (*GrepFileCallback)(const char* file, const RegEx& expression);
typedef bool (*FindFilesCallback)(const char* file);

class TAVIX_REGEX_DECL RegEx {
public:
    // Returned by Position and Length for a sub-expression that did not match.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    RegEx(); // no expression: error_code() is 17 (error_empty), Marks() 0
    // Compile errors never throw here; error_code() reports them.
    explicit RegEx(const char* c, bool icase = false);
    explicit RegEx(const std::string& s, bool icase = false);
    RegEx(const RegEx& that);
    ~RegEx();
    RegEx& operator=(const RegEx& that);
    RegEx& operator=(const char* p); // SetExpression(p, false)

    // Compiles p in the Perl-like syntax (with icase: case-insensitively). Returns 0 or the error
    // code; the previous expression is replaced either way, the last result is kept.
    unsigned int SetExpression(const char* p, bool icase = false);
    unsigned int error_code() const;
    // The pattern text; empty while the object holds no successfully compiled expression.
    std::string Expression() const;
    // Sub-expressions plus one for the whole match; 0 without an expression.
    unsigned int Marks() const;

    // String operations. A null p is searched as the empty string. While the text is searched
    // (and after a failure) the queries read the caller's string, which must still exist; after a
    // success the result is copied and outlives the text. Matcher errors (resource limits, an
    // expression that failed to compile) propagate as exceptions.
    bool Match(const char* p, match_flag_type flags = regex_constants::match_default);
    bool Search(const char* p, match_flag_type flags = regex_constants::match_default);
    // Every match, to a callback (which sees the current match through the RegEx it receives; a
    // null callback is std::invalid_argument), as whole-match texts, or as whole-match offsets
    // from p. Returns the number of matches.
    unsigned int Grep(GrepCallback cb, const char* p, match_flag_type flags = regex_constants::match_default);
    unsigned int Grep(std::vector<std::string>& v, const char* p,
                      match_flag_type flags = regex_constants::match_default);
    unsigned int Grep(std::vector<std::size_t>& v, const char* p,
                      match_flag_type flags = regex_constants::match_default);

    // File searches over the files matched by the wildcard files ("dir/*.txt"), with recurse also
    // those of every sub-directory at any depth, listed before the directory's own files. Each file
    // is searched in place, page by page; one that cannot be opened is searched as empty text.
    // GrepFiles returns the number of matches, FindFiles the number of files holding one. A
    // wildcard or composed path over 255 characters throws std::overflow_error "String buffer too
    // small" before any file is opened; a null callback is std::invalid_argument, a null wildcard
    // lists nothing.
    unsigned int GrepFiles(GrepFileCallback cb, const char* files, bool recurse = false,
                           match_flag_type flags = regex_constants::match_default);
    unsigned int FindFiles(FindFilesCallback cb, const char* files, bool recurse = false,
                           match_flag_type flags = regex_constants::match_default);

    // Search and replace with the format fmt; with copy false only the replacements are returned.
    // The last result is not changed. Null strings read as empty.
    std::string Merge(const std::string& in, const std::string& fmt, bool copy = true,
                      match_flag_type flags = regex_constants::match_default);
    std::string Merge(const char* in, const char* fmt, bool copy = true,
                      match_flag_type flags = regex_constants::match_default);
    // Appends at most max_count fields of s to v and removes the consumed text from s; returns the
    // number of fields appended. The last result is not changed.
    unsigned int Split(std::vector<std::string>& v, std::string& s,
                       match_flag_type flags = regex_constants::match_default,
                       unsigned int max_count = ~0u);

    // The last result: i is 0 for the whole match, 1 and up for the sub-expressions. An index
    // that is negative or past the sub-expressions reads as unmatched.
    std::size_t Position(int i = 0) const; // offset from the start of the text or file, or npos
    std::size_t Length(int i = 0) const;   // or npos
    bool Matched(int i = 0) const;
    std::string What(int i = 0) const;     // empty when unmatched

private:
    friend struct re_detail::pred1;
    friend struct re_detail::pred2;
    friend struct re_detail::pred3;
    friend struct re_detail::pred4;

    re_detail::RegExData* pdata; // owned; never null
};

} // namespace tavix
#endif

#endif
