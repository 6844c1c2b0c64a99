// SPDX-License-Identifier: MIT
// The POSIX-style C interface of tavix regex: compile, execute, describe and free expressions over
// narrow (A) or wide (W) zero-terminated strings, and, for C++ only, the RegEx convenience class.
// The C part compiles as C99 as well as C++; in C++ its names live in namespace tavix. The
// functions never throw, keep no state between calls and report every failure as a return code.
#ifndef TAVIX_CREGEX_HPP
#define TAVIX_CREGEX_HPP

#include <tavix/regex/config.hpp>

// The C headers, in C++ too: the records below are shared text and use the global names.
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

// The system <regex.h> uses the same REG_ names. A C program can use only one of the two
// interfaces, since both declare regmatch_t and regoff_t at file scope.
#if !defined(__cplusplus) && defined(REG_EXTENDED)
#error "<tavix/cregex.hpp> and the system <regex.h> declare the same names; use one of them"
#endif

// In C++ the REG_ names below are constants in namespace tavix. The system <regex.h> (which
// GoogleTest, among others, includes) defines several of them as macros with other values, and a
// macro would rewrite tavix::REG_NOSUB into nonsense, so the macros are removed here. Include this
// header after <regex.h>; the system functions stay callable with the values they define.
#ifdef __cplusplus
#undef REG_EXTENDED
#undef REG_ICASE
#undef REG_NOSUB
#undef REG_NEWLINE
#undef REG_NOTBOL
#undef REG_NOTEOL
#undef REG_STARTEND
#undef REG_ENOSYS
#undef REG_NOERROR
#undef REG_NOMATCH
#undef REG_BADPAT
#undef REG_ECOLLATE
#undef REG_ECTYPE
#undef REG_EESCAPE
#undef REG_ESUBREG
#undef REG_EBRACK
#undef REG_EPAREN
#undef REG_EBRACE
#undef REG_BADBR
#undef REG_ERANGE
#undef REG_ESPACE
#undef REG_BADRPT
#undef REG_EEND
#undef REG_ESIZE
#undef REG_ERPAREN
#endif

// Three choices this interface makes where POSIX leaves room:
// - The markers below. A record is compiled exactly when re_magic holds its set's marker.
// - A record without its marker (free, never compiled, or of the other set) is not searched:
//   regexecA/regexecW return REG_BADPAT and write nothing.
// - regerrorA/regerrorW with REG_CODENAME name codes 17 to 20 after their constants; code 16,
//   which no constant has, gets no name (see regerrorA).

// Validity markers stored in re_magic while a record owns a compiled expression ("TVRA" and
// "TVRW" in ASCII); fixed for the library. The two differ, so a narrow record handed to a wide
// function (or the reverse, through a cast) is never taken for a compiled one.
#define TAVIX_REG_MAGIC_VALUE 0x54565241u
#define TAVIX_REG_WMAGIC_VALUE 0x54565257u

#ifdef __cplusplus
#include <tavix/regex/v4/match_flags.hpp> // match_flag_type, a 32-bit enumeration
#define TAVIX_REG_NOEXCEPT noexcept
namespace tavix {
static_assert(sizeof(match_flag_type) == sizeof(uint32_t), "C view of regex_tA::eflags");
#else
#define TAVIX_REG_NOEXCEPT
// The C view of tavix::match_flag_type: the same 32 bits, without the named values.
typedef uint32_t match_flag_type;
#endif
typedef ptrdiff_t regoff_t;
typedef size_t regsize_t;
typedef uint32_t reg_error_t;

// A narrow expression record. A zeroed record, or one passed to regfreeA, is free; regcompA makes it
// compiled; only the library writes its fields, except re_endp.
typedef struct regex_tA {
    uint32_t re_magic;             // TAVIX_REG_MAGIC_VALUE while guts owns an expression, else 0
    size_t re_nsub;                // marked sub-expressions (groups) of the compiled expression
    const char* re_endp;           // caller's: pattern end under REG_USEENDP; name for REG_NAMECODE
    void* guts;                    // the owned expression object; opaque to callers
    match_flag_type eflags;        // match flags added to every execution (from REG_NEWLINE)
} regex_tA;

// The wide record: the same fields over wchar_t, marked with TAVIX_REG_WMAGIC_VALUE.
typedef struct regex_tW {
    uint32_t re_magic;
    size_t re_nsub;
    const wchar_t* re_endp;
    void* guts;
    match_flag_type eflags;
} regex_tW;

// Offsets in characters from the start of the searched buffer; -1 and -1 for a sub-expression
// that took no part in the match.
typedef struct regmatch_t {
    regoff_t rm_so;
    regoff_t rm_eo;
} regmatch_t;

#ifdef __cplusplus
// Compile flags, argument f of regcompA/regcompW.
constexpr int REG_EXTENDED = 0x1;    // POSIX extended syntax
constexpr int REG_ICASE = 0x2;       // case-insensitive
constexpr int REG_NOSUB = 0x4;       // groups do not capture; re_nsub is 0
constexpr int REG_NEWLINE = 0x8;     // the dot does not match a line separator
constexpr int REG_LITERAL = 0x10;    // the whole pattern is literal text
constexpr int REG_USEENDP = 0x20;    // the pattern ends at re_endp, not at its terminating zero
constexpr int REG_RAWRANGES = 0x100; // ranges compare character codes, not collation keys
constexpr int REG_SETESCAPES = 0x200; // a backslash inside [] is an escape
constexpr int REG_NLALT = 0x400;     // accepted; no effect on compilation
constexpr int REG_PERLSYNTAX = 0x800; // Perl-like syntax; wins over REG_EXTENDED

// Execute flags, argument eflags of regexecA/regexecW.
constexpr int REG_NOTBOL = 0x1;  // the start of the text is not the start of a line
constexpr int REG_NOTEOL = 0x2;  // the end of the text is not the end of a line
constexpr int REG_BOUNDED = 0x4; // search only [buf + array[0].rm_so, buf + array[0].rm_eo)

// Modes of regerrorA/regerrorW.
constexpr int REG_CODENAME = 0x100; // combined with a code: the name of the code
constexpr int REG_NAMECODE = 0xff;  // the whole code argument: the code of the name at e->re_endp

// Error codes; the same values as tavix::regex_constants::error_type. No code has the value 16.
constexpr reg_error_t REG_NOERROR = 0;
constexpr reg_error_t REG_NOMATCH = 1;
constexpr reg_error_t REG_BADPAT = 2;
constexpr reg_error_t REG_ECOLLATE = 3;
constexpr reg_error_t REG_ECTYPE = 4;
constexpr reg_error_t REG_EESCAPE = 5;
constexpr reg_error_t REG_ESUBREG = 6;
constexpr reg_error_t REG_EBRACK = 7;
constexpr reg_error_t REG_EPAREN = 8;
constexpr reg_error_t REG_EBRACE = 9;
constexpr reg_error_t REG_BADBR = 10;
constexpr reg_error_t REG_ERANGE = 11;
constexpr reg_error_t REG_ESPACE = 12;
constexpr reg_error_t REG_BADRPT = 13;
constexpr reg_error_t REG_EEND = 14;
constexpr reg_error_t REG_ESIZE = 15;
constexpr reg_error_t REG_ERPAREN = 8;
constexpr reg_error_t REG_EMPTY = 17;
constexpr reg_error_t REG_E_MEMORY = 15;
constexpr reg_error_t REG_ECOMPLEXITY = 18;
constexpr reg_error_t REG_ESTACK = 19;
constexpr reg_error_t REG_E_UNKNOWN = 20;
constexpr reg_error_t REG_ENOSYS = 20;

constexpr uint32_t magic_value = TAVIX_REG_MAGIC_VALUE;
constexpr uint32_t wmagic_value = TAVIX_REG_WMAGIC_VALUE;
#else
#define REG_EXTENDED 0x1
#define REG_ICASE 0x2
#define REG_NOSUB 0x4
#define REG_NEWLINE 0x8
#define REG_LITERAL 0x10
#define REG_USEENDP 0x20
#define REG_RAWRANGES 0x100
#define REG_SETESCAPES 0x200
#define REG_NLALT 0x400
#define REG_PERLSYNTAX 0x800

#define REG_NOTBOL 0x1
#define REG_NOTEOL 0x2
#define REG_BOUNDED 0x4

#define REG_CODENAME 0x100
#define REG_NAMECODE 0xff

#define REG_NOERROR ((reg_error_t)0)
#define REG_NOMATCH ((reg_error_t)1)
#define REG_BADPAT ((reg_error_t)2)
#define REG_ECOLLATE ((reg_error_t)3)
#define REG_ECTYPE ((reg_error_t)4)
#define REG_EESCAPE ((reg_error_t)5)
#define REG_ESUBREG ((reg_error_t)6)
#define REG_EBRACK ((reg_error_t)7)
#define REG_EPAREN ((reg_error_t)8)
#define REG_EBRACE ((reg_error_t)9)
#define REG_BADBR ((reg_error_t)10)
#define REG_ERANGE ((reg_error_t)11)
#define REG_ESPACE ((reg_error_t)12)
#define REG_BADRPT ((reg_error_t)13)
#define REG_EEND ((reg_error_t)14)
#define REG_ESIZE ((reg_error_t)15)
#define REG_ERPAREN ((reg_error_t)8)
#define REG_EMPTY ((reg_error_t)17)
#define REG_E_MEMORY ((reg_error_t)15)
#define REG_ECOMPLEXITY ((reg_error_t)18)
#define REG_ESTACK ((reg_error_t)19)
#define REG_E_UNKNOWN ((reg_error_t)20)
#define REG_ENOSYS ((reg_error_t)20)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Compiles the zero-terminated pattern ptr (or [ptr, e->re_endp) under REG_USEENDP) into *e.
// Returns 0, or an error code after which *e is free. The syntax is POSIX basic unless
// REG_EXTENDED or REG_PERLSYNTAX says otherwise; REG_LITERAL makes any of them literal text.
// A record that is already compiled is recompiled in place. *e must be free or compiled: a record
// with an indeterminate re_magic that happens to equal the marker would be taken as compiled.
// A null e, a null ptr, or under REG_USEENDP a null re_endp or one before ptr gives REG_BADPAT
// (and frees a compiled *e, except for a null e).
TAVIX_REGEX_DECL int regcompA(regex_tA* e, const char* ptr, int f) TAVIX_REG_NOEXCEPT;

// Searches buf (to its terminating zero, or [buf + array[0].rm_so, buf + array[0].rm_eo) under
// REG_BOUNDED) and on a match fills array[0..n) with offsets from buf, -1 for groups that did not
// take part and for entries past re_nsub. The range is the whole text: its start counts as a line
// start unless REG_NOTBOL, its end as a line end unless REG_NOTEOL, and the characters outside it
// are never looked at. ^ and $ also match next to line separators inside the text, in every
// syntax. Extended and basic syntax pick the leftmost-longest match, Perl syntax the first one
// its alternatives and repeats lead to. Returns 0, REG_NOMATCH (array untouched), REG_E_UNKNOWN
// when the search hit a resource limit, or REG_BADPAT without searching or writing anything when
// e is null or free, buf is null, array is null while n is not 0 or REG_BOUNDED is given, or the
// REG_BOUNDED range is negative or reversed.
TAVIX_REGEX_DECL int regexecA(const regex_tA* e, const char* buf, regsize_t n, regmatch_t* array,
                              int eflags) TAVIX_REG_NOEXCEPT;

// Describes a code. code 0..20: its message (from the expression's traits when e is compiled).
// code | REG_CODENAME: its name. REG_NAMECODE: the decimal code of the name at e->re_endp ("0" for
// a name not known). Returns the size needed for the whole answer including its terminating zero
// and writes the answer to buf only if it fits in buf_size characters: answers are never truncated.
// Names: codes 0 to 13 give the names of their constants; 14 and 15 give "REG_EMPTY" and
// "REG_E_UNKNOWN" (not REG_EEND and REG_ESIZE: the name table that REG_NAMECODE also searches is
// kept as callers of this interface know it); 17 to 20 give the names of their constants
// (REG_EMPTY, REG_ECOMPLEXITY, REG_ESTACK, REG_E_UNKNOWN), which REG_NAMECODE does not know. Code
// 16 has no constant: like any other code without a name, it returns 0 and leaves buf alone. Any other code: buf[0] = 0 when buf_size is
// not 0, and the result 0. A null buf is treated as a buffer of size 0.
TAVIX_REGEX_DECL regsize_t regerrorA(int code, const regex_tA* e, char* buf,
                                     regsize_t buf_size) TAVIX_REG_NOEXCEPT;

// Releases the expression a compiled record owns and leaves the record free. Freeing a free
// record, or a null pointer, does nothing.
TAVIX_REGEX_DECL void regfreeA(regex_tA* e) TAVIX_REG_NOEXCEPT;

// The wide set: as above over wchar_t. Messages, which the traits give as narrow text, are widened
// one char per element (as unsigned char values).
TAVIX_REGEX_DECL int regcompW(regex_tW* e, const wchar_t* ptr, int f) TAVIX_REG_NOEXCEPT;
TAVIX_REGEX_DECL int regexecW(const regex_tW* e, const wchar_t* buf, regsize_t n,
                              regmatch_t* array, int eflags) TAVIX_REG_NOEXCEPT;
TAVIX_REGEX_DECL regsize_t regerrorW(int code, const regex_tW* e, wchar_t* buf,
                                     regsize_t buf_size) TAVIX_REG_NOEXCEPT;
TAVIX_REGEX_DECL void regfreeW(regex_tW* e) TAVIX_REG_NOEXCEPT;

#ifdef __cplusplus
} // extern "C"
} // namespace tavix
#endif

#undef TAVIX_REG_NOEXCEPT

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
