// SPDX-License-Identifier: MIT
// Wildcard enumeration: the bounded string helpers, iswild against a direct reference matcher,
// file_iterator and directory_iterator over a scratch tree, their shared search state, the
// 256-character path limit and directories that cannot be opened.
#include <tavix/regex/v4/fileiter.hpp>
#include <tavix/regex/v4/regex_workaround.hpp>

#include "file_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>

namespace {

using namespace tavix::re_detail;
using tavix_test::calls_guard;
using tavix_test::make_dir;
using tavix_test::scratch_dir;
using tavix_test::working_dir;
using tavix_test::write_file;

typedef std::set<std::string> names;

void expect_too_small(const std::function<void()>& f)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "String buffer too small");
    } catch (...) {
        ADD_FAILURE() << "an exception other than std::overflow_error";
    }
}

// ---- bounded string helpers -------------------------------------------------------------------

TEST(fileiter_test, bounded_copy_and_append_refuse_what_does_not_fit)
{
    struct case_t {
        bool append;
        const char* before;
        std::size_t size;
        const char* src;
        int result;
        const char* after;
    };
    const case_t cases[] = {
        {false, "old", 4, "abc", 0, "abc"},  // exactly fills the buffer with the terminator
        {false, "old", 3, "abc", 1, "old"},  // one short: nothing is written
        {false, "old", 1, "", 0, ""},
        {false, "old", 0, "", 1, "old"},
        {true, "ab", 5, "cd", 0, "abcd"},
        {true, "ab", 4, "cd", 1, "ab"},
        {true, "", 1, "", 0, ""},
        {true, "ab", 3, "", 0, "ab"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.append ? "strcat_s " : "strcpy_s ") + c.before + " + " + c.src);
        char buf[16];
        std::strcpy(buf, c.before);
        std::memset(buf + std::strlen(buf) + 1, 'X', sizeof(buf) - std::strlen(buf) - 1);
        char orig[sizeof(buf)];
        std::memcpy(orig, buf, sizeof(buf));
        const int r = c.append ? strcat_s(buf, c.size, c.src) : strcpy_s(buf, c.size, c.src);
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(buf, c.after);
        // Nothing is written past the stated size.
        for (std::size_t i = c.size; i < sizeof(buf); ++i)
            ASSERT_EQ(buf[i], orig[i]) << i;
    }
    // A destination without a terminator inside its size cannot be appended to.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(strcat_s(unterminated, sizeof(unterminated), ""), 1);
    EXPECT_EQ(std::string(unterminated, 4), "abcd");

    EXPECT_NO_THROW(overflow_error_if_not_zero(0));
    expect_too_small([] { overflow_error_if_not_zero(1); });
}

// ---- iswild -----------------------------------------------------------------------------------

// The matching rule written the obvious, recursive way: the oracle for the library's iterative
// matcher.
bool reference_wild(const char* mask, const char* name)
{
    while (*mask != '\0' && *name != '\0') {
        if (*mask == '*') {
            ++mask;
            if (*mask == '\0')
                return true;
            for (; *name != '\0'; ++name)
                if (reference_wild(mask, name))
                    return true;
            return false;
        }
        if (*mask != '?' && *mask != *name)
            return false;
        ++mask;
        ++name;
    }
    return *mask == '\0' && *name == '\0';
}

TEST(fileiter_test, iswild_cases)
{
    struct case_t {
        const char* mask;
        const char* name;
        bool matches;
    };
    const case_t cases[] = {
        {"*", "a", true},
        {"*", "", false},
        {"*.txt", "a.txt", true},
        {"*.txt", "txt", false},
        {"*.txt", ".txt", true},   // "*" followed by more mask may take nothing
        {"*.txt", "a.txt.bak", false},
        {"*.TXT", "a.txt", false}, // case-sensitive
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"abc*", "abc", false},    // a final "*" needs a character
        {"abc*", "abcd", true},
        {"a**", "a", false},
        {"a**", "ab", true},
        {"*a*", "a", false},
        {"*a*", "ba", false},
        {"*a*", "bab", true},
        {"a.b", "a.b", true},
        {"a.b", "axb", false},     // "." is an ordinary character
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"*b*b*b", "abbb", true},
        {"*b*b*b", "abbba", false},
        // Many stars against a long name that almost matches: must neither blow up nor recurse
        // once per star.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         false},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(iswild(c.mask, c.name), c.matches) << "mask «" << c.mask << "» name «" << c.name << "»";
}

// Every mask over {a, b, ?, *} up to 5 characters against every name over {a, b} up to 6.
TEST(fileiter_test, iswild_agrees_with_the_reference_on_small_alphabets)
{
    std::vector<std::string> masks{""};
    for (std::size_t begin = 0, len = 0; len < 5; ++len) {
        const std::size_t end = masks.size();
        for (std::size_t i = begin; i < end; ++i)
            for (char c : {'a', 'b', '?', '*'})
                masks.push_back(masks[i] + c);
        begin = end;
    }
    std::vector<std::string> texts{""};
    for (std::size_t begin = 0, len = 0; len < 6; ++len) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i)
            for (char c : {'a', 'b'})
                texts.push_back(texts[i] + c);
        begin = end;
    }
    long disagreements = 0;
    for (const std::string& m : masks)
        for (const std::string& t : texts)
            if (iswild(m.c_str(), t.c_str()) != reference_wild(m.c_str(), t.c_str()) && ++disagreements < 10)
                ADD_FAILURE() << "mask «" << m << "» name «" << t << "»";
    EXPECT_EQ(disagreements, 0);
}

// ---- the search layer -------------------------------------------------------------------------

TEST(fileiter_test, a_wildcard_splits_into_directory_and_mask)
{
    struct case_t {
        const char* wildcard;
        const char* root;
        const char* mask;
    };
    const case_t cases[] = {
        {"dir/*.txt", "dir", "*.txt"},
        {"a/b/c?", "a/b", "c?"},
        {"/x*", "/", "x*"},
        {"*.c", ".", "*.c"},
        {"", ".", ""},
        {"dir/", "dir", ""},
        {"//x", "/", "x"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.wildcard);
        const _fi_priv_data d(c.wildcard);
        EXPECT_STREQ(d.root, c.root);
        EXPECT_STREQ(d.mask, c.mask);
        EXPECT_EQ(d.d, nullptr);
    }
    // The mask behind an implied one-character directory needs two more characters.
    expect_too_small([] { _fi_priv_data d(std::string(254, 'x').c_str()); });
    expect_too_small([] { _fi_priv_data d(("/" + std::string(254, 'x')).c_str()); });
    expect_too_small([] { _fi_priv_data d(("d/" + std::string(254, 'x')).c_str()); });
    const _fi_priv_data longest(std::string(253, 'x').c_str());
    EXPECT_EQ(std::strlen(longest.mask), 253u);
}

// A scratch tree:  a.txt  b.dat  abc  abd  c.txt/  sub/x.txt  sub/deeper/y.txt
class fileiter_tree : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* f : {"a.txt", "b.dat", "abc", "abd"})
            write_file(dir / f, f);
        make_dir(dir / "c.txt");
        make_dir(dir / "sub");
        write_file(dir / "sub/x.txt", "x");
        make_dir(dir / "sub/deeper");
        write_file(dir / "sub/deeper/y.txt", "y");
    }
    scratch_dir dir;
};

template <class It>
names list(const std::string& wildcard)
{
    names found;
    for (It i(wildcard.c_str()), end; i != end; ++i)
        EXPECT_TRUE(found.insert(*i).second) << "listed twice: " << *i;
    return found;
}

TEST_F(fileiter_tree, files_and_directories_matching_a_wildcard)
{
    struct case_t {
        const char* wildcard;
        names files;
        names directories;
    };
    const case_t cases[] = {
        {"*.txt", {"./a.txt"}, {"./c.txt"}},
        {"*", {"./a.txt", "./b.dat", "./abc", "./abd"}, {"./c.txt", "./sub"}},
        {"ab?", {"./abc", "./abd"}, {}},
        {"a*", {"./a.txt", "./abc", "./abd"}, {}},
        {"a.txt", {"./a.txt"}, {}},
        {"c.txt", {}, {"./c.txt"}},
        {"*.TXT", {}, {}},
        {"nothing*", {}, {}},
        {"sub/*", {"sub/x.txt"}, {"sub/deeper"}},
        {"sub/deeper/*.txt", {"sub/deeper/y.txt"}, {}},
        {"missing/*", {}, {}},
        {"a.txt/*", {}, {}}, // not a directory
        {"sub/", {}, {}},    // an empty mask matches no name
    };
    const working_dir cwd(dir.path());
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.wildcard);
        EXPECT_EQ(list<file_iterator>(c.wildcard), c.files);
        EXPECT_EQ(list<directory_iterator>(c.wildcard), c.directories);
    }
    // The same through an absolute directory.
    EXPECT_EQ(list<file_iterator>(dir / "*.txt"), names{dir / "a.txt"});
    EXPECT_EQ(list<directory_iterator>(dir / "*"), (names{dir / "c.txt", dir / "sub"}));
}

TEST_F(fileiter_tree, root_is_the_directory_part_as_given)
{
    const working_dir cwd(dir.path());
    struct case_t {
        std::string wildcard;
        std::string root;
    };
    const case_t cases[] = {
        {"*.txt", ""}, {"sub/*", "sub"}, {"sub/deeper/y*", "sub/deeper"},
        {"/t*", "/"}, {dir / "a*", dir.path()}, {"missing/*", "missing"},
    };
    for (const case_t& c : cases)
        EXPECT_STREQ(file_iterator(c.wildcard.c_str()).root(), c.root.c_str()) << c.wildcard;
    EXPECT_STREQ(file_iterator().root(), "");
    EXPECT_STREQ(file_iterator().path(), "");
    EXPECT_STREQ(*directory_iterator(), "");
    EXPECT_STREQ(directory_iterator::separator(), "/");
}

TEST(fileiter_test, the_root_directory_gives_single_separator_paths)
{
    bool saw_tmp = false;
    for (directory_iterator i("/t*"), end; i != end; ++i) {
        const std::string p = *i;
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p.compare(0, 2, "/t"), 0) << p;
        EXPECT_EQ(_fi_attributes("/", p.c_str() + 1), 1u) << p;
        saw_tmp = saw_tmp || p == "/tmp";
    }
    EXPECT_TRUE(saw_tmp);
    for (file_iterator i("/*"), end; i != end; ++i) {
        const std::string p = *i;
        EXPECT_EQ(p.find('/', 1), std::string::npos) << p;
        EXPECT_EQ(_fi_attributes("/", p.c_str() + 1), 0u) << p;
    }
}

TEST_F(fileiter_tree, the_search_layer_reports_dot_entries_as_directories)
{
    const std::string wildcard = dir / "*";
    _fi_find_data data;
    _fi_find_handle h = _fi_FindFirstFile(wildcard.c_str(), &data);
    ASSERT_NE(h, nullptr);
    std::set<std::pair<std::string, unsigned>> seen;
    do
        seen.insert({data.cFileName, data.dwFileAttributes});
    while (_fi_FindNextFile(h, &data));
    _fi_FindClose(h);
    const std::set<std::pair<std::string, unsigned>> expected = {
        {".", 1}, {"..", 1}, {"a.txt", 0}, {"b.dat", 0}, {"abc", 0}, {"abd", 0}, {"c.txt", 1}, {"sub", 1}};
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(_fi_FindFirstFile((dir / "zzz*").c_str(), &data), nullptr);
    EXPECT_EQ(_fi_FindFirstFile((dir / "missing/*").c_str(), &data), nullptr);
    _fi_FindClose(nullptr);
    EXPECT_EQ(_fi_attributes(dir.path().c_str(), "sub"), 1u);
    EXPECT_EQ(_fi_attributes(dir.path().c_str(), "a.txt"), 0u);
    EXPECT_EQ(_fi_attributes(dir.path().c_str(), "missing"), 0u);
}

// ---- iterator copies --------------------------------------------------------------------------

TEST_F(fileiter_tree, copies_share_one_search_but_keep_their_own_paths)
{
    const working_dir cwd(dir.path());
    file_iterator a("*");
    ASSERT_TRUE(a != file_iterator());
    const std::string first = *a;
    file_iterator b(a);
    EXPECT_EQ(std::string(*b), first);
    ++a;
    EXPECT_EQ(std::string(*b), first); // b has not moved itself
    const std::string second = *a;
    ++b;                                // b moves the shared search on, past a's entry
    const std::string third = *b;
    names seen{first, second, third};
    EXPECT_EQ(seen.size(), 3u);
    file_iterator c = b++; // the post-increment gives the entry before the step
    EXPECT_EQ(std::string(*c), third);
    seen.insert(*b);
    EXPECT_EQ(seen, (names{"./a.txt", "./b.dat", "./abc", "./abd"}));
    ++c;
    // The shared search is exhausted: every copy now compares equal to the end.
    EXPECT_TRUE(a == file_iterator());
    EXPECT_TRUE(b == file_iterator());
    EXPECT_TRUE(c == file_iterator());
    EXPECT_STREQ(*c, "");
}

TEST_F(fileiter_tree, equality_and_assignment)
{
    const working_dir cwd(dir.path());
    file_iterator live("*");
    EXPECT_FALSE(live == live); // not at the end: equal to nothing, itself included
    EXPECT_TRUE(live != live);
    EXPECT_TRUE(file_iterator() == file_iterator());
    EXPECT_TRUE(file_iterator("nothing*") == file_iterator());

    directory_iterator d("*");
    const std::string was = *d;
    d = d;
    EXPECT_EQ(std::string(*d), was);

    // Assignment drops the old search (the sanitizer and memcheck runs see any leak) and joins
    // the other's.
    directory_iterator other("sub/*");
    d = other;
    EXPECT_STREQ(*d, "sub/deeper");
    ++d;
    EXPECT_TRUE(other == directory_iterator());
    file_iterator files("sub/*");
    files = file_iterator();
    EXPECT_TRUE(files == file_iterator());
    EXPECT_STREQ(files.root(), "");
}

// ---- the 256-character limit ------------------------------------------------------------------

int open_dir_calls = 0;
std::string refuse_all_but; // open_dir fails for every path except this one, when set
DIR* counting_open_dir(const char* name)
{
    ++open_dir_calls;
    if (!refuse_all_but.empty() && refuse_all_but != name)
        return nullptr;
    return ::opendir(name);
}

file_access_calls counting_dir_calls()
{
    file_access_calls c = testing_only_default_file_access_calls();
    c.open_dir = counting_open_dir;
    return c;
}

TEST_F(fileiter_tree, wildcards_longer_than_the_buffers_fail_before_opening_anything)
{
    const calls_guard guard(counting_dir_calls());
    open_dir_calls = 0;
    const working_dir cwd(dir.path());
    const std::string with_dir = "sub/" + std::string(252, 'x'); // 256 characters
    const std::string too_long[] = {std::string(256, 'x'), with_dir, std::string(254, 'x'),
                                    std::string(255, 'x'), "/" + std::string(254, 'x')};
    for (const std::string& w : too_long) {
        SCOPED_TRACE(w.size());
        expect_too_small([&] { file_iterator i(w.c_str()); });
        expect_too_small([&] { directory_iterator i(w.c_str()); });
    }
    EXPECT_EQ(open_dir_calls, 0);
    // The longest that fit are searched normally.
    const std::string fits[] = {"sub/" + std::string(251, 'x'), std::string(253, 'x'),
                                "/" + std::string(253, 'x')};
    for (const std::string& w : fits) {
        SCOPED_TRACE(w.size());
        EXPECT_TRUE(file_iterator(w.c_str()) == file_iterator());
        EXPECT_TRUE(directory_iterator(w.c_str()) == directory_iterator());
    }
    EXPECT_GT(open_dir_calls, 0);
}

// A full path of 255 characters is listed; one of 256 does not fit and fails, whether the
// entry is a file or a directory.
TEST_F(fileiter_tree, a_path_of_the_full_buffer_length)
{
    const std::string fits_dir = dir / "fits";
    const std::string over_dir = dir / "over";
    const std::string subdir_dir = dir / "subd";
    make_dir(fits_dir);
    make_dir(over_dir);
    make_dir(subdir_dir);
    const std::size_t name_len = 255 - fits_dir.size() - 1;
    ASSERT_LT(name_len, 255u);
    const std::string longest = fits_dir + "/" + std::string(name_len, 'n');
    ASSERT_EQ(longest.size(), 255u);
    write_file(longest, "");
    write_file(over_dir + "/" + std::string(name_len + 1, 'n'), "");
    make_dir(subdir_dir + "/" + std::string(name_len + 1, 'n'));

    EXPECT_EQ(list<file_iterator>(fits_dir + "/*"), names{longest});
    expect_too_small([&] { file_iterator i((over_dir + "/*").c_str()); });
    expect_too_small([&] { directory_iterator i((subdir_dir + "/*").c_str()); });
    expect_too_small([&] { file_iterator i((subdir_dir + "/*").c_str()); });

    // The same when the long entry is reached by advancing rather than by the first read.
    write_file(over_dir + "/a", "");
    write_file(over_dir + "/b", "");
    expect_too_small([&] {
        for (file_iterator i((over_dir + "/*").c_str()), end; i != end; ++i) {
        }
    });
}

// ---- directories that cannot be opened --------------------------------------------------------

TEST_F(fileiter_tree, directories_that_cannot_be_opened)
{
    const calls_guard guard(counting_dir_calls());
    const working_dir cwd(dir.path());
    // The searched directory itself: nothing at all.
    refuse_all_but = "elsewhere";
    EXPECT_EQ(list<file_iterator>("*"), names{});
    EXPECT_EQ(list<directory_iterator>("*"), names{});
    // Only its entries: they cannot be examined, so they count as files.
    refuse_all_but = ".";
    EXPECT_EQ(list<file_iterator>("*"),
              (names{"./.", "./..", "./a.txt", "./b.dat", "./abc", "./abd", "./c.txt", "./sub"}));
    EXPECT_EQ(list<directory_iterator>("*"), names{});
    refuse_all_but.clear();
    EXPECT_EQ(list<directory_iterator>("*"), (names{"./c.txt", "./sub"}));
}

} // namespace
