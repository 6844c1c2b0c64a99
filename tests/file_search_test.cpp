// SPDX-License-Identifier: MIT
// RegEx file searches: matches found through the paged file iterator against the same text
// searched from memory (page boundaries inside matches, look-behind across pages), GrepFiles and
// FindFiles over scratch trees (order, stopping, the state left behind, unreadable files, path
// limits, errors), copies that must not keep references into a closed file, and the counts of
// GNU grep on the same fixtures.
#include <tavix/cregex.hpp>
#include <tavix/regex.hpp>
#include <tavix/regex/v4/fileiter.hpp>
#include <tavix/regex/v4/mapfile_matcher.hpp>

#include "file_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include "engine_switch.hpp"

namespace {

using tavix::RegEx;
using tavix::re_detail::file_access_calls;
using tavix::re_detail::mapfile;
using tavix::re_detail::mapfile_iterator;
using tavix::re_detail::testing_only_default_file_access_calls;
using tavix_test::calls_guard;
using tavix_test::make_dir;
using tavix_test::scratch_dir;
using tavix_test::working_dir;
using tavix_test::write_file;

constexpr long page = mapfile::page_size;
constexpr std::size_t npos = RegEx::npos;

// Lines of words and numbers from a fixed-seed generator, with tokens written across the first
// page boundaries: "STRADDLE" over 4096, "XYYYY" over 8192 and "abab" over 12288, so that a match
// (and a look-behind, and a back-reference) has to cross from one page to the next.
std::string make_text(long n)
{
    static const char* const words[] = {"one", "two", "singing", "Alpha", "ring", "foo", "bar", "x",
                                        "words", "Beta", "thinking", "zz"};
    std::string s;
    unsigned long seed = 12345;
    while (static_cast<long>(s.size()) < n) {
        seed = seed * 1103515245 + 12345;
        const unsigned r = static_cast<unsigned>(seed >> 16);
        if (r % 11 == 0)
            s += std::to_string(r % 1000);
        else
            s += words[r % 12];
        s += (r % 7 == 0) ? '\n' : ' ';
    }
    s.resize(static_cast<std::size_t>(n));
    const struct {
        long at;
        const char* token;
    } tokens[] = {{page - 4, "STRADDLE"}, {2 * page - 1, "XYYYY"}, {3 * page - 2, "abab"}};
    for (const auto& t : tokens) {
        const std::string tok = t.token;
        if (t.at + static_cast<long>(tok.size()) <= n)
            s.replace(static_cast<std::size_t>(t.at), tok.size(), tok);
    }
    return s;
}

// What a callback saw: position, length and text of every sub-expression of one match.
struct seen_match {
    std::vector<std::size_t> pos;
    std::vector<std::size_t> len;
    std::vector<std::string> what;
    bool operator==(const seen_match& o) const { return pos == o.pos && len == o.len && what == o.what; }
};

std::vector<seen_match> seen;
std::vector<std::string> seen_files;
unsigned marks = 0;
int stop_at = -1;                // the callback answers false at this call (0-based); -1: never
bool throw_in_callback = false;
const RegEx* searching = nullptr; // the object a FindFiles callback reports on
std::vector<RegEx> kept;          // copies taken inside callbacks

seen_match record(const RegEx& r)
{
    seen_match m;
    for (unsigned i = 0; i < marks; ++i) {
        const int n = static_cast<int>(i);
        m.pos.push_back(r.Position(n));
        m.len.push_back(r.Length(n));
        m.what.push_back(r.What(n));
        EXPECT_EQ(r.Matched(n), r.Position(n) != npos);
    }
    return m;
}

bool answer()
{
    if (throw_in_callback)
        throw std::runtime_error("callback failed");
    return stop_at < 0 || static_cast<int>(seen_files.size()) != stop_at + 1;
}

bool on_string_match(const RegEx& r)
{
    seen.push_back(record(r));
    return true;
}

bool on_file_match(const char* file, const RegEx& r)
{
    seen.push_back(record(r));
    seen_files.push_back(file);
    return answer();
}

bool on_file_match_keep_copy(const char* file, const RegEx& r)
{
    kept.push_back(r);
    seen_files.push_back(file);
    return true;
}

bool on_found_file(const char* file)
{
    if (searching != nullptr)
        seen.push_back(record(*searching));
    seen_files.push_back(file);
    if (searching != nullptr)
        kept.push_back(*searching);
    return answer();
}

class file_search_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        seen_files.clear();
        kept.clear();
        marks = 0;
        stop_at = -1;
        throw_in_callback = false;
        searching = nullptr;
    }
    void TearDown() override { kept.clear(); }

    std::string make(const std::string& name, const std::string& bytes)
    {
        const std::string p = dir / name;
        write_file(p, bytes);
        return p;
    }

    scratch_dir dir;
};

// ---- paged text against memory ---------------------------------------------------------------

TEST_F(file_search_test, file_matches_equal_memory_matches)
{
    const char* const patterns[] = {
        "STRADDLE",              // a literal across the first page boundary
        "S\\w+E",                // a repeat across it
        "(?<=X)Y+",              // a look-behind reading the previous page
        "(ab)\\1",               // a back-reference across the third boundary
        "\\d+",                  //
        "(\\w+) (\\w+)",         // groups
        "^\\w+",                 // line starts
        "\\w+$",                 // line ends
        "\\bs\\w*ing\\b",        // word boundaries
        "[[:upper:]][[:lower:]]+",
        "(?:Alpha|Beta)\\s+(\\w+)?",
        "(?s)ring.{4000,5000}?x", // a long match spanning most of a page
        "z*",                    // empty matches everywhere
        "\\n\\n|^$",             // empty lines
    };
    const long sizes[] = {0, 1, page - 1, page, page + 1, 3 * page + 17};
    for (long size : sizes) {
        const std::string text = make_text(size);
        const std::string file = make("t" + std::to_string(size) + ".txt", text);
        for (const char* p : patterns) {
            SCOPED_TRACE(std::string(p) + " over " + std::to_string(size) + " bytes");
            RegEx r(p);
            ASSERT_EQ(r.error_code(), 0u);
            marks = r.Marks();

            seen.clear();
            const unsigned in_memory = r.Grep(on_string_match, text.c_str());
            const std::vector<seen_match> expected = seen;

            seen.clear();
            seen_files.clear();
            const unsigned in_file = r.GrepFiles(on_file_match, file.c_str());
            EXPECT_EQ(in_file, in_memory);
            EXPECT_TRUE(seen == expected);
            EXPECT_EQ(seen_files.size(), in_file);

            // The first match through the ready-built search over the paged iterator.
            mapfile f(file.c_str());
            tavix::match_results<mapfile_iterator> m;
            tavix::regex e(p);
            const bool found = tavix::regex_search(f.begin(), f.end(), m, e);
            ASSERT_EQ(found, !expected.empty());
            if (found) {
                EXPECT_EQ(static_cast<std::size_t>(m.position(0)), expected[0].pos[0]);
                EXPECT_EQ(m.str(0), expected[0].what[0]);
            }
        }
    }
}

TEST_F(file_search_test, straddling_match_has_positions_from_file_start)
{
    const std::string file = make("s.txt", make_text(2 * page + 10));
    RegEx r("STRAD(DL)E");
    marks = 2;
    ASSERT_EQ(r.GrepFiles(on_file_match, file.c_str()), 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pos, (std::vector<std::size_t>{page - 4, page + 1}));
    EXPECT_EQ(seen[0].what, (std::vector<std::string>{"STRADDLE", "DL"}));
    // The copy made for the callback stays after the file is closed.
    EXPECT_EQ(r.Position(0), static_cast<std::size_t>(page - 4));
    EXPECT_EQ(r.What(1), "DL");
}

// ---- GrepFiles and FindFiles over a tree -----------------------------------------------------

// dir/a.txt and dir/d.txt hold matches of "two", dir/c.txt does not; dir/b.dat does but is not
// named by "*.txt"; dir/e.txt is a directory, so it is never searched as a file but is recursed
// into; dir/sub/x.txt and dir/sub/deeper/y.txt hold matches.
class file_tree_test : public file_search_test {
protected:
    void SetUp() override
    {
        file_search_test::SetUp();
        make("a.txt", "one two\nthree two\n");
        make("b.dat", "two\n");
        make("c.txt", "nothing here\n");
        make("d.txt", "two");
        make_dir(dir / "e.txt");
        make("e.txt/in_e.txt", "two two two\n");
        make_dir(dir / "sub");
        make("sub/x.txt", "two\n");
        make_dir(dir / "sub/deeper");
        make("sub/deeper/y.txt", "x two\n");
        make("sub/deeper/z.dat", "two\n");
    }
    std::string all_txt() const { return dir / "*.txt"; }
};

TEST_F(file_tree_test, grep_files_counts_every_match)
{
    RegEx r("two");
    marks = 1;
    EXPECT_EQ(r.GrepFiles(on_file_match, all_txt().c_str()), 3u);
    std::multiset<std::string> files(seen_files.begin(), seen_files.end());
    EXPECT_EQ(files, (std::multiset<std::string>{dir / "a.txt", dir / "a.txt", dir / "d.txt"}));

    seen_files.clear();
    EXPECT_EQ(r.GrepFiles(on_file_match, all_txt().c_str(), true), 3u + 3u + 1u + 1u);
    files = std::multiset<std::string>(seen_files.begin(), seen_files.end());
    EXPECT_EQ(files.count(dir / "e.txt/in_e.txt"), 3u);
    EXPECT_EQ(files.count(dir / "sub/deeper/y.txt"), 1u);
    EXPECT_EQ(files.count(dir / "sub/deeper/z.dat"), 0u);
}

TEST_F(file_tree_test, callback_answering_false_stops_everything)
{
    RegEx r("two");
    marks = 1;
    stop_at = 0;
    EXPECT_EQ(r.GrepFiles(on_file_match, all_txt().c_str(), true), 1u);
    EXPECT_EQ(seen_files.size(), 1u);

    seen_files.clear();
    stop_at = 1; // the second match, wherever it is
    EXPECT_EQ(r.GrepFiles(on_file_match, all_txt().c_str(), true), 2u);
    EXPECT_EQ(seen_files.size(), 2u);

    seen_files.clear();
    stop_at = 0;
    EXPECT_EQ(r.FindFiles(on_found_file, all_txt().c_str(), true), 1u);
    EXPECT_EQ(seen_files.size(), 1u);
}

TEST_F(file_tree_test, find_files_reports_each_file_once)
{
    RegEx r("two");
    EXPECT_EQ(r.FindFiles(on_found_file, all_txt().c_str()), 2u);
    EXPECT_EQ(std::set<std::string>(seen_files.begin(), seen_files.end()),
              (std::set<std::string>{dir / "a.txt", dir / "d.txt"}));

    seen_files.clear();
    EXPECT_EQ(r.FindFiles(on_found_file, all_txt().c_str(), true), 5u);
    EXPECT_EQ(std::set<std::string>(seen_files.begin(), seen_files.end()),
              (std::set<std::string>{dir / "a.txt", dir / "d.txt", dir / "e.txt/in_e.txt", dir / "sub/x.txt",
                                     dir / "sub/deeper/y.txt"}));

    RegEx none("nowhere");
    seen_files.clear();
    EXPECT_EQ(none.FindFiles(on_found_file, all_txt().c_str(), true), 0u);
    EXPECT_TRUE(seen_files.empty());
}

// Sub-directories are listed before the files of their parent, at every depth, and a wildcard
// without a directory part names paths from "./".
TEST_F(file_tree_test, recursion_lists_sub_directories_first)
{
    const working_dir cwd(dir.path());
    RegEx r("\\w");
    EXPECT_EQ(r.FindFiles(on_found_file, "*.txt", true), 6u);
    ASSERT_EQ(seen_files.size(), 6u);
    auto index = [](const std::string& name) {
        return std::find(seen_files.begin(), seen_files.end(), name) - seen_files.begin();
    };
    for (const char* f : {"./a.txt", "./c.txt", "./d.txt", "./e.txt/in_e.txt", "./sub/x.txt", "./sub/deeper/y.txt"})
        EXPECT_LT(index(f), 6) << f;
    EXPECT_LT(index("./sub/x.txt"), index("./a.txt"));
    EXPECT_LT(index("./e.txt/in_e.txt"), index("./d.txt"));
    EXPECT_LT(index("./sub/deeper/y.txt"), index("./sub/x.txt"));
    for (const char* f : {"./a.txt", "./c.txt", "./d.txt"}) {
        EXPECT_GT(index(f), index("./sub/x.txt")) << f;
        EXPECT_GT(index(f), index("./e.txt/in_e.txt")) << f;
    }
}

TEST_F(file_tree_test, nothing_to_list)
{
    RegEx r("x*"); // would match even an empty file
    EXPECT_EQ(r.GrepFiles(on_file_match, (dir / "missing/*.txt").c_str(), true), 0u);
    EXPECT_EQ(r.FindFiles(on_found_file, (dir / "missing/*.txt").c_str(), true), 0u);
    EXPECT_EQ(r.FindFiles(on_found_file, (dir / "*.none").c_str(), true), 0u);
    EXPECT_EQ(r.GrepFiles(on_file_match, nullptr), 0u);
    EXPECT_EQ(r.FindFiles(on_found_file, nullptr), 0u);
    EXPECT_TRUE(seen_files.empty());
    EXPECT_THROW(r.GrepFiles(nullptr, all_txt().c_str()), std::invalid_argument);
    EXPECT_THROW(r.FindFiles(nullptr, all_txt().c_str()), std::invalid_argument);
}

// ---- empty and unreadable files --------------------------------------------------------------

std::string refused; // open_file fails for this path
std::FILE* refusing_open(const char* name, const char* mode)
{
    if (refused == name) {
        errno = EACCES;
        return nullptr;
    }
    return std::fopen(name, mode);
}

TEST_F(file_search_test, empty_and_unopenable_files_are_empty_texts)
{
    make("empty.txt", "");
    const std::string locked = make("locked.txt", "two two");
    file_access_calls calls = testing_only_default_file_access_calls();
    calls.open_file = refusing_open;
    refused = locked;
    const calls_guard guard(calls);

    RegEx two("two");
    EXPECT_EQ(two.GrepFiles(on_file_match, (dir / "*.txt").c_str()), 0u);
    EXPECT_EQ(two.FindFiles(on_found_file, (dir / "*.txt").c_str()), 0u);

    RegEx any("x*");
    marks = 1;
    EXPECT_EQ(any.GrepFiles(on_file_match, (dir / "*.txt").c_str()), 2u);
    ASSERT_EQ(seen.size(), 2u);
    for (const seen_match& m : seen) {
        EXPECT_EQ(m.pos[0], 0u);
        EXPECT_EQ(m.len[0], 0u);
    }
    EXPECT_EQ(any.FindFiles(on_found_file, (dir / "*.txt").c_str()), 2u);
    refused.clear();
}

// ---- the state left behind -------------------------------------------------------------------

TEST_F(file_search_test, grep_files_leaves_the_last_reported_match)
{
    // Only one of the two files matches; whichever is searched last, the match stays.
    make("m.txt", "..ab(12)..");
    make("n.txt", "nothing");
    RegEx r("ab\\((\\d+)\\)");
    marks = 2;
    ASSERT_EQ(r.GrepFiles(on_file_match, (dir / "*.txt").c_str()), 1u);
    EXPECT_TRUE(r.Matched(1));
    EXPECT_EQ(r.What(1), "12");
    EXPECT_EQ(r.Position(0), 2u);
    EXPECT_EQ(r.Length(0), 6u);
    EXPECT_EQ(r.Position(1), 5u);

    // A search that reports nothing leaves the previous result alone.
    RegEx s("(\\d)");
    ASSERT_TRUE(s.Search("x7"));
    EXPECT_EQ(s.GrepFiles(on_file_match, (dir / "n.txt").c_str()), 0u);
    EXPECT_EQ(s.What(1), "7");
    EXPECT_EQ(s.Position(0), 1u);
}

TEST_F(file_search_test, find_files_queries_during_and_after)
{
    make("m.txt", "....ab(34)");
    RegEx r("ab\\((\\d+)\\)");
    ASSERT_TRUE(r.Search("ab(5)"));
    searching = &r;
    marks = 2;
    ASSERT_EQ(r.FindFiles(on_found_file, (dir / "*.txt").c_str()), 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pos, (std::vector<std::size_t>{4, 7}));
    EXPECT_EQ(seen[0].len, (std::vector<std::size_t>{6, 2}));
    EXPECT_EQ(seen[0].what, (std::vector<std::string>{"ab(34)", "34"}));
    // Afterwards the file results are gone: every query reports an unmatched sub-expression.
    for (int i : {0, 1}) {
        EXPECT_FALSE(r.Matched(i));
        EXPECT_EQ(r.Position(i), npos);
        EXPECT_EQ(r.Length(i), npos);
        EXPECT_EQ(r.What(i), "");
    }
    // A copy taken during the callback holds the match as text, independent of the closed file.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].What(1), "34");
    EXPECT_EQ(kept[0].Position(0), 4u);
    kept[0] = r;
    EXPECT_FALSE(kept[0].Matched(0));
}

// Copies made in a callback must not hold references into a file that is closed afterwards
// (the sanitizers and valgrind would see any read or release through them).
TEST_F(file_search_test, copies_from_callbacks_outlive_the_files)
{
    const std::string big = make_text(3 * page);
    make("p.txt", big);
    make("q.txt", big);
    RegEx r("STRADDLE|XYYYY");
    EXPECT_EQ(r.GrepFiles(on_file_match_keep_copy, (dir / "*.txt").c_str()), 4u);
    ASSERT_EQ(kept.size(), 4u);
    for (const RegEx& k : kept) {
        EXPECT_TRUE(k.What(0) == "STRADDLE" || k.What(0) == "XYYYY");
        EXPECT_TRUE(k.Position(0) == static_cast<std::size_t>(page - 4) ||
                    k.Position(0) == static_cast<std::size_t>(2 * page - 1));
    }
    RegEx copy_of_copy(kept.back());
    kept.clear();
    EXPECT_FALSE(copy_of_copy.What(0).empty());
}

// ---- errors ----------------------------------------------------------------------------------

TEST_F(file_search_test, errors_propagate_and_release_the_file)
{
    // The backtracker's own bound: the automaton would answer these searches.
    const engine_set backtracker(tavix::re_detail::engine_choice::backtracker);
    make("m.txt", "two two");
    make("run.txt", std::string(40, 'x'));
    RegEx r("two");
    throw_in_callback = true;
    EXPECT_THROW(r.GrepFiles(on_file_match, (dir / "m.txt").c_str()), std::runtime_error);
    EXPECT_THROW(r.FindFiles(on_found_file, (dir / "m.txt").c_str()), std::runtime_error);
    throw_in_callback = false;
    // The object is intact and the next search works.
    EXPECT_FALSE(r.Matched(0));
    EXPECT_EQ(r.GrepFiles(on_file_match, (dir / "m.txt").c_str()), 2u);

    // A runaway expression hits the state budget inside the file.
    RegEx runaway("(x|xx)+y");
    EXPECT_THROW(runaway.GrepFiles(on_file_match, (dir / "run.txt").c_str()), std::runtime_error);
    EXPECT_THROW(runaway.FindFiles(on_found_file, (dir / "run.txt").c_str()), std::runtime_error);
    EXPECT_FALSE(runaway.Matched(0));

    // An expression that failed to compile is refused once a file is searched.
    RegEx bad("(");
    EXPECT_THROW(bad.GrepFiles(on_file_match, (dir / "m.txt").c_str()), std::invalid_argument);
    EXPECT_THROW(bad.FindFiles(on_found_file, (dir / "m.txt").c_str()), std::invalid_argument);
}

TEST_F(file_search_test, paths_past_the_buffer_fail_before_any_search)
{
    make("a.txt", "two");
    RegEx r("two");
    const std::string long_wildcard = dir.path() + "/" + std::string(300 - dir.path().size(), 'w') + "*.txt";
    EXPECT_THROW(r.GrepFiles(on_file_match, long_wildcard.c_str()), std::overflow_error);
    EXPECT_THROW(r.FindFiles(on_found_file, long_wildcard.c_str(), true), std::overflow_error);

    // A sub-directory whose path fits, but not with the separator and the mask behind it.
    const std::size_t room = 255 - dir.path().size() - 1; // characters left for the directory name
    ASSERT_LT(room, 255u);
    const std::string name(std::min<std::size_t>(room - 2, 250), 'd');
    make_dir(dir / name);
    const std::string wildcard = dir / "*.txt";
    ASSERT_GT(dir.path().size() + 1 + name.size() + 1 + 5, 255u) << "the scratch path is too short for this test";
    try {
        r.GrepFiles(on_file_match, wildcard.c_str(), true);
        ADD_FAILURE() << "no overflow";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "String buffer too small");
    }
    EXPECT_TRUE(seen_files.empty()); // a.txt matches, but nothing was searched
    // Without recursion the long directory is never composed.
    EXPECT_EQ(r.GrepFiles(on_file_match, wildcard.c_str()), 1u);
}

// ---- against GNU grep ------------------------------------------------------------------------

// Runs a shell command and returns its standard output.
std::string run(const std::string& command)
{
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> v;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            v.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return v;
}

std::map<std::string, unsigned> per_file;
bool count_per_file(const char* file, const RegEx&)
{
    ++per_file[file];
    return true;
}

// For patterns whose matches are never empty, never cross a line and are the same under
// leftmost-first and leftmost-longest rules, GrepFiles finds exactly the matches "grep -o" prints
// and FindFiles exactly the files "grep -l" lists. ("grep -c" counts lines, not matches, so the
// matches are counted from the -o output.)
TEST_F(file_search_test, counts_agree_with_gnu_grep)
{
    if (std::system("grep --version 2>/dev/null | grep -q 'GNU grep'") != 0)
        GTEST_SKIP() << "GNU grep is not available";
    make("big.txt", make_text(5 * page + 123));
    make("small.txt", make_text(300));
    make("page.txt", make_text(page));
    make("none.txt", "ZZZ QQQ\n");
    make("empty.txt", "");
    make_dir(dir / "sub");
    make("sub/more.txt", make_text(2 * page + 1));
    make("sub/skip.dat", make_text(700));
    make_dir(dir / "sub/deep");
    make("sub/deep/last.txt", make_text(page - 1));

    const char* const patterns[] = {"[0-9]+", "[a-z]+ing", "foo", "[A-Z][a-z]+", "Y{2,3}", "STRADDLE", "t[a-z]*o"};
    for (bool recurse : {false, true}) {
        for (const char* p : patterns) {
            SCOPED_TRACE(std::string(p) + (recurse ? " recursive" : ""));
            const std::string where = recurse ? "-r --include='*.txt' " + dir.path() : dir.path() + "/*.txt";
            const std::string grep = std::string("LC_ALL=C grep -E ") + (recurse ? "" : "-H ") + "-e '" + p + "' ";

            std::map<std::string, unsigned> expected;
            for (const std::string& l : lines(run(grep + "-o " + where)))
                ++expected[l.substr(0, l.find(':'))];
            std::set<std::string> expected_files;
            for (const std::string& l : lines(run(grep + "-l " + where)))
                expected_files.insert(l);
            ASSERT_FALSE(expected.empty());

            RegEx r(p);
            per_file.clear();
            unsigned total = 0;
            for (const auto& f : expected)
                total += f.second;
            EXPECT_EQ(r.GrepFiles(count_per_file, (dir / "*.txt").c_str(), recurse), total);
            EXPECT_EQ(per_file, expected);

            seen_files.clear();
            EXPECT_EQ(r.FindFiles(on_found_file, (dir / "*.txt").c_str(), recurse), expected_files.size());
            EXPECT_EQ(std::set<std::string>(seen_files.begin(), seen_files.end()), expected_files);
        }
    }
}

} // namespace
