// SPDX-License-Identifier: MIT
// The C interface as a C99 program sees it: the header must compile as C, and the library must
// link and behave through plain C calls. Error text, names and buffer rules, compile, execute with
// REG_BOUNDED and REG_NOTBOL, and free, narrow and wide. Prints every failed check and exits non-zero.
#include <tavix/cregex.hpp>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

static int failures = 0;

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            ++failures;                                                              \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                                            \
    } while (0)

#define CHECK_EQ_LONG(actual, expected)                                                      \
    do {                                                                                     \
        long a_ = (long)(actual), e_ = (long)(expected);                                     \
        if (a_ != e_) {                                                                      \
            ++failures;                                                                      \
            fprintf(stderr, "%s:%d: %s is %ld, expected %ld\n", __FILE__, __LINE__, #actual, \
                    a_, e_);                                                                 \
        }                                                                                    \
    } while (0)

#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

// ---- names --------------------------------------------------------------------------------

static void test_code_names(void)
{
    static const struct {
        int code;
        const char* name; // NULL: the code has no name
    } cases[] = {
        {0, "REG_NOERROR"}, {1, "REG_NOMATCH"},   {2, "REG_BADPAT"},     {3, "REG_ECOLLATE"},
        {4, "REG_ECTYPE"},  {5, "REG_EESCAPE"},   {6, "REG_ESUBREG"},    {7, "REG_EBRACK"},
        {8, "REG_EPAREN"},  {9, "REG_EBRACE"},    {10, "REG_BADBR"},     {11, "REG_ERANGE"},
        {12, "REG_ESPACE"}, {13, "REG_BADRPT"},
        // The table's two odd entries: not REG_EEND and REG_ESIZE.
        {14, "REG_EMPTY"},  {15, "REG_E_UNKNOWN"},
        // Past the table: the constants with these values; 16 has none.
        {16, NULL},         {17, "REG_EMPTY"},    {18, "REG_ECOMPLEXITY"}, {19, "REG_ESTACK"},
        {20, "REG_E_UNKNOWN"},
        {21, NULL},         {0xff, NULL},         {-1, NULL},
    };
    for (size_t i = 0; i < ARRAY_SIZE(cases); ++i) {
        char buf[32];
        wchar_t wbuf[32];
        memset(buf, 'x', sizeof buf);
        wmemset(wbuf, L'x', ARRAY_SIZE(wbuf));
        int code = cases[i].code | REG_CODENAME;
        regsize_t got = regerrorA(code, NULL, buf, sizeof buf);
        regsize_t wgot = regerrorW(code, NULL, wbuf, ARRAY_SIZE(wbuf));
        if (cases[i].name == NULL) {
            CHECK_EQ_LONG(got, 0);
            CHECK_EQ_LONG(wgot, 0);
            CHECK(buf[0] == 'x');   // left alone
            CHECK(wbuf[0] == L'x');
            continue;
        }
        CHECK_EQ_LONG(got, strlen(cases[i].name) + 1);
        CHECK_EQ_LONG(wgot, strlen(cases[i].name) + 1);
        if (strcmp(buf, cases[i].name) != 0) {
            ++failures;
            fprintf(stderr, "name of %d is \"%s\", expected \"%s\"\n", cases[i].code, buf,
                    cases[i].name);
        }
        for (size_t k = 0; k <= strlen(cases[i].name); ++k)
            CHECK(wbuf[k] == (wchar_t)cases[i].name[k]);
    }
}

static void test_name_codes(void)
{
    static const struct {
        const char* name;
        const wchar_t* wname;
        const char* code;
    } cases[] = {
        {"REG_BADPAT", L"REG_BADPAT", "2"},
        {"REG_EMPTY", L"REG_EMPTY", "14"},
        {"REG_E_UNKNOWN", L"REG_E_UNKNOWN", "15"},
        {"REG_NOERROR", L"REG_NOERROR", "0"},
        {"REG_EEND", L"REG_EEND", "0"},   // a real constant, but not in the table
        {"reg_badpat", L"reg_badpat", "0"},
        {"", L"", "0"},
    };
    for (size_t i = 0; i < ARRAY_SIZE(cases); ++i) {
        regex_tA e;
        regex_tW we;
        char buf[8] = "zzzzzzz";
        wchar_t wbuf[8] = L"zzzzzzz";
        memset(&e, 0, sizeof e);
        memset(&we, 0, sizeof we);
        e.re_endp = cases[i].name;
        we.re_endp = cases[i].wname;
        CHECK_EQ_LONG(regerrorA(REG_NAMECODE, &e, buf, sizeof buf), strlen(cases[i].code) + 1);
        CHECK(strcmp(buf, cases[i].code) == 0);
        CHECK_EQ_LONG(regerrorW(REG_NAMECODE, &we, wbuf, ARRAY_SIZE(wbuf)),
                      strlen(cases[i].code) + 1);
        CHECK(wbuf[0] == (wchar_t)cases[i].code[0] && wbuf[strlen(cases[i].code)] == 0);
    }

    // No record, or a record without a name, gives no answer at all.
    char buf[8] = "zzzzzzz";
    regex_tA e;
    memset(&e, 0, sizeof e);
    CHECK_EQ_LONG(regerrorA(REG_NAMECODE, NULL, buf, sizeof buf), 0);
    CHECK_EQ_LONG(regerrorA(REG_NAMECODE, &e, buf, sizeof buf), 0);
    CHECK(buf[0] == 'z');
    CHECK_EQ_LONG(regerrorW(REG_NAMECODE, NULL, NULL, 0), 0);

    // "14" needs 3 characters: with 2 nothing is written, the size is still reported.
    e.re_endp = "REG_EMPTY";
    CHECK_EQ_LONG(regerrorA(REG_NAMECODE, &e, buf, 2), 3);
    CHECK(buf[0] == 'z');
    CHECK_EQ_LONG(regerrorA(REG_NAMECODE, &e, buf, 3), 3);
    CHECK(strcmp(buf, "14") == 0);
}

// ---- messages and buffer rules --------------------------------------------------------------

static void test_messages(void)
{
    static const char* const messages[] = {
        "Success",
        "No match",
        "Invalid regular expression",
        "Invalid collation character",
        "Invalid character class name",
        "Invalid or trailing backslash",
        "Invalid back reference",
        "Unmatched [ or [^",
        "Unmatched ( or \\(",
        "Unmatched { or \\{",
        "Invalid content of repeat range",
        "Invalid range end",
        "Memory exhausted",
        "Invalid preceding regular expression",
        "Premature end of regular expression",
        "Regular expression too big",
        "Unmatched ) or \\)",
        "Empty expression",
        "Complexity requirements exceeded",
        "Out of stack space",
        "Unknown error",
    };
    for (int code = 0; code < (int)ARRAY_SIZE(messages); ++code) {
        char buf[64];
        wchar_t wbuf[64];
        CHECK_EQ_LONG(regerrorA(code, NULL, buf, sizeof buf), strlen(messages[code]) + 1);
        CHECK(strcmp(buf, messages[code]) == 0);
        CHECK_EQ_LONG(regerrorW(code, NULL, wbuf, ARRAY_SIZE(wbuf)), strlen(messages[code]) + 1);
        for (size_t k = 0; k <= strlen(messages[code]); ++k)
            CHECK(wbuf[k] == (wchar_t)messages[code][k]);
    }
}

static void test_buffer_rules(void)
{
    // "Success" is 7 characters: a buffer of 7 cannot take its terminating zero.
    char buf[16];
    memset(buf, 'x', sizeof buf);
    CHECK_EQ_LONG(regerrorA(REG_NOERROR, NULL, buf, 7), 8);
    CHECK(buf[0] == 'x');
    CHECK_EQ_LONG(regerrorA(REG_NOERROR, NULL, buf, 8), 8);
    CHECK(strcmp(buf, "Success") == 0 && buf[8] == 'x');
    // Asking for the size only.
    CHECK_EQ_LONG(regerrorA(REG_EBRACK, NULL, NULL, 0), strlen("Unmatched [ or [^") + 1);
    CHECK_EQ_LONG(regerrorA(REG_EBRACK, NULL, NULL, 100), strlen("Unmatched [ or [^") + 1);
    // "REG_EPAREN" needs 11.
    memset(buf, 'x', sizeof buf);
    CHECK_EQ_LONG(regerrorA(REG_CODENAME | 8, NULL, buf, 10), 11);
    CHECK(buf[0] == 'x');
    CHECK_EQ_LONG(regerrorA(REG_CODENAME | 8, NULL, buf, 11), 11);
    CHECK(strcmp(buf, "REG_EPAREN") == 0);

    // A code without a message empties the buffer and answers 0.
    static const int others[] = {21, 22, 254, -1000, -2147483647};
    for (size_t i = 0; i < ARRAY_SIZE(others); ++i) {
        wchar_t wbuf[4] = L"zzz";
        memset(buf, 'x', sizeof buf);
        CHECK_EQ_LONG(regerrorA(others[i], NULL, buf, sizeof buf), 0);
        CHECK(buf[0] == '\0' && buf[1] == 'x');
        CHECK_EQ_LONG(regerrorW(others[i], NULL, wbuf, ARRAY_SIZE(wbuf)), 0);
        CHECK(wbuf[0] == 0 && wbuf[1] == L'z');
    }
    // ... but a buffer of size 0 is not touched.
    buf[0] = 'x';
    CHECK_EQ_LONG(regerrorA(21, NULL, buf, 0), 0);
    CHECK(buf[0] == 'x');
}


// ---- compile and free ---------------------------------------------------------------------------

static void test_compile_and_free(void)
{
    regex_tA e;
    regex_tW we;
    memset(&e, 0, sizeof e);
    memset(&we, 0, sizeof we);

    CHECK_EQ_LONG(regcompA(&e, "(a)(b)?", REG_EXTENDED), 0);
    CHECK(e.re_magic == TAVIX_REG_MAGIC_VALUE && e.guts != NULL);
    CHECK_EQ_LONG(e.re_nsub, 2);
    CHECK_EQ_LONG(regcompA(&e, "(a)", REG_EXTENDED | REG_NOSUB), 0); // recompiled in place
    CHECK_EQ_LONG(e.re_nsub, 0);
    regfreeA(&e);
    CHECK(e.re_magic == 0);
    regfreeA(&e); // a second free finds no marker

    CHECK_EQ_LONG(regcompW(&we, L"(x)(y)(z)", REG_PERLSYNTAX), 0);
    CHECK(we.re_magic == TAVIX_REG_WMAGIC_VALUE);
    CHECK_EQ_LONG(we.re_nsub, 3);
    regfreeW(&we);
    CHECK(we.re_magic == 0);

    // A failed compile frees the record and its code describes itself.
    char buf[64];
    int rc = regcompA(&e, "a(", REG_EXTENDED);
    CHECK_EQ_LONG(rc, REG_EPAREN);
    CHECK(e.re_magic == 0);
    CHECK(regerrorA(rc, &e, buf, sizeof buf) > 0 && strcmp(buf, "Unmatched ( or \\(") == 0);
    CHECK(regerrorA(rc | REG_CODENAME, &e, buf, sizeof buf) > 0 && strcmp(buf, "REG_EPAREN") == 0);
    CHECK_EQ_LONG(regcompA(&e, "", REG_EXTENDED), REG_EMPTY);
    CHECK_EQ_LONG(regcompW(&we, L"[a", REG_EXTENDED), REG_EBRACK);
    CHECK(we.re_magic == 0);
}

// ---- execute --------------------------------------------------------------------------------

static void test_execute(void)
{
    regex_tA e;
    regex_tW we;
    regmatch_t m[4];
    memset(&e, 0, sizeof e);
    memset(&we, 0, sizeof we);

    // Leftmost-longest in extended syntax; groups that take no part, and entries past the
    // groups, read -1.
    CHECK_EQ_LONG(regcompA(&e, "(a|ab)(c)?|(x)", REG_EXTENDED), 0);
    CHECK_EQ_LONG(e.re_nsub, 3);
    CHECK_EQ_LONG(regexecA(&e, "zabd", 4, m, 0), 0);
    CHECK(m[0].rm_so == 1 && m[0].rm_eo == 3);
    CHECK(m[1].rm_so == 1 && m[1].rm_eo == 3);
    CHECK(m[2].rm_so == -1 && m[2].rm_eo == -1);
    CHECK(m[3].rm_so == -1 && m[3].rm_eo == -1);
    // No match leaves the array alone; n = 0 still answers.
    m[0].rm_so = 42;
    CHECK_EQ_LONG(regexecA(&e, "zzz", 4, m, 0), REG_NOMATCH);
    CHECK_EQ_LONG(m[0].rm_so, 42);
    CHECK_EQ_LONG(regexecA(&e, "ab", 0, NULL, 0), 0);
    regfreeA(&e);

    // Perl syntax: the first alternative wins.
    CHECK_EQ_LONG(regcompA(&e, "a|ab", REG_PERLSYNTAX), 0);
    CHECK_EQ_LONG(regexecA(&e, "ab", 1, m, 0), 0);
    CHECK(m[0].rm_so == 0 && m[0].rm_eo == 1);
    regfreeA(&e);

    // REG_BOUNDED: the range alone is searched, offsets count from buf, and the range may hold
    // a NUL; its start is the start of the text unless REG_NOTBOL says otherwise.
    CHECK_EQ_LONG(regcompA(&e, "^b+", REG_EXTENDED), 0);
    static const char text[] = "abb\0bbb";
    m[0].rm_so = 1;
    m[0].rm_eo = 3;
    CHECK_EQ_LONG(regexecA(&e, text, 1, m, REG_BOUNDED), 0);
    CHECK(m[0].rm_so == 1 && m[0].rm_eo == 3);
    m[0].rm_so = 1;
    m[0].rm_eo = 3;
    CHECK_EQ_LONG(regexecA(&e, text, 1, m, REG_BOUNDED | REG_NOTBOL), REG_NOMATCH);
    CHECK(m[0].rm_so == 1 && m[0].rm_eo == 3);
    m[0].rm_so = 4;
    m[0].rm_eo = 6;
    CHECK_EQ_LONG(regexecA(&e, text, 1, m, REG_BOUNDED), 0);
    CHECK(m[0].rm_so == 4 && m[0].rm_eo == 6);
    CHECK_EQ_LONG(regexecA(&e, text, 1, m, 0), REG_NOMATCH); // "abb": no b at the start
    CHECK_EQ_LONG(regexecA(&e, text + 1, 1, m, 0), 0);
    CHECK(m[0].rm_so == 0 && m[0].rm_eo == 2);
    CHECK_EQ_LONG(regexecA(&e, text + 1, 1, m, REG_NOTBOL), REG_NOMATCH);
    regfreeA(&e);

    // The same through the wide set.
    CHECK_EQ_LONG(regcompW(&we, L"^b+", REG_EXTENDED), 0);
    static const wchar_t wtext[] = L"abb\0bbb";
    m[0].rm_so = 4;
    m[0].rm_eo = 7;
    CHECK_EQ_LONG(regexecW(&we, wtext, 1, m, REG_BOUNDED), 0);
    CHECK(m[0].rm_so == 4 && m[0].rm_eo == 7);
    m[0].rm_so = 4;
    m[0].rm_eo = 7;
    CHECK_EQ_LONG(regexecW(&we, wtext, 1, m, REG_BOUNDED | REG_NOTBOL), REG_NOMATCH);
    CHECK_EQ_LONG(regexecW(&we, L"bb", 2, m, 0), 0);
    CHECK(m[0].rm_so == 0 && m[0].rm_eo == 2 && m[1].rm_so == -1);
    regfreeW(&we);

    // A freed record, or one with the other set's marker, is not searched: REG_BADPAT.
    CHECK_EQ_LONG(regexecA(&e, "b", 1, m, 0), REG_BADPAT);
    CHECK_EQ_LONG(regcompA(&e, "b", REG_EXTENDED), 0);
    e.re_magic = TAVIX_REG_WMAGIC_VALUE;
    m[0].rm_so = 42;
    CHECK_EQ_LONG(regexecA(&e, "b", 1, m, 0), REG_BADPAT);
    CHECK_EQ_LONG(m[0].rm_so, 42);
    e.re_magic = TAVIX_REG_MAGIC_VALUE;
    regfreeA(&e);
}

int main(void)
{
    test_code_names();
    test_name_codes();
    test_messages();
    test_buffer_rules();
    test_compile_and_free();
    test_execute();
    if (failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("c_api_test: all checks passed\n");
    return 0;
}
