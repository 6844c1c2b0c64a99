// SPDX-License-Identifier: MIT
// mapfile and mapfile_iterator: the bytes seen through the iterator against the file's bytes,
// lazy page loading and spare reuse (counted through the replaceable read call), random access
// across page boundaries, and files that cannot be opened, measured or fully read.
#include <tavix/regex/v4/fileiter.hpp>

#include "file_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>    // open: keeping a FIFO writable
#include <sys/stat.h> // mkfifo
#include <unistd.h>   // truncate, close

namespace {

using tavix::re_detail::file_access_calls;
using tavix::re_detail::mapfile;
using tavix::re_detail::mapfile_iterator;
using tavix::re_detail::testing_only_default_file_access_calls;
using tavix_test::calls_guard;
using tavix_test::scratch_dir;
using tavix_test::write_file;

constexpr long page = mapfile::page_size;

// Bytes that differ between neighbouring positions and between pages, so an off-by-one or a
// page shown in the wrong slot is visible.
std::string pattern_bytes(long n)
{
    std::string s(static_cast<std::size_t>(n), '\0');
    for (long i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>('!' + (i * 7 + i / page * 13) % 90);
    return s;
}

// ---- counting and failing calls ---------------------------------------------------------------

int reads = 0;           // calls of the read function: one per page load
long short_read_by = 0;  // bytes each read leaves out at its end
bool fail_reads = false; // every read delivers nothing
long fail_seek_to = -1;  // a seek to this offset from the start fails

std::size_t counting_read(void* buffer, std::size_t size, std::size_t count, std::FILE* f)
{
    ++reads;
    if (fail_reads)
        return 0;
    std::size_t n = count;
    if (short_read_by > 0)
        n = count > static_cast<std::size_t>(short_read_by) ? count - static_cast<std::size_t>(short_read_by) : 0;
    return std::fread(buffer, size, n, f);
}

int seek_that_fails(std::FILE* f, long offset, int origin)
{
    if (origin == SEEK_SET && offset == fail_seek_to)
        return -1;
    return std::fseek(f, offset, origin);
}

std::FILE* open_fails(const char*, const char*)
{
    errno = ENOENT;
    return nullptr;
}
int seek_end_fails(std::FILE* f, long offset, int origin)
{
    return origin == SEEK_END ? -1 : std::fseek(f, offset, origin);
}
long tell_fails(std::FILE*) { return -1; }
// Claims one page more than the page table of a mapfile may hold.
long tell_too_big(std::FILE*)
{
    return (static_cast<long>(INT_MAX / sizeof(mapfile::pointer)) + 1) * page;
}

// What some file systems report as the length of a directory: a plausible size.
long tell_small(std::FILE*) { return 100; }

file_access_calls counting_calls()
{
    file_access_calls c = testing_only_default_file_access_calls();
    c.read_file = counting_read;
    c.seek_file = seek_that_fails;
    return c;
}

// Every test counts reads and may bend them; each starts from honest calls and a zero count.
class mapfile_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        reads = 0;
        short_read_by = 0;
        fail_reads = false;
        fail_seek_to = -1;
    }

    std::string make(const std::string& name, const std::string& bytes)
    {
        const std::string p = dir / name;
        write_file(p, bytes);
        return p;
    }

    scratch_dir dir;
    calls_guard guard{counting_calls()};
};

std::string read_forward(const mapfile& f)
{
    std::string s;
    for (mapfile_iterator i = f.begin(), e = f.end(); i != e; ++i)
        s.push_back(*i);
    return s;
}

std::string read_backward(const mapfile& f)
{
    std::string s;
    mapfile_iterator b = f.begin();
    for (mapfile_iterator i = f.end(); i != b;)
        s.push_back(*--i);
    std::reverse(s.begin(), s.end());
    return s;
}

// ---- whole files ------------------------------------------------------------------------------

TEST_F(mapfile_test, iterating_gives_exactly_the_files_bytes)
{
    const long sizes[] = {0, 1, page - 1, page, page + 1, 2 * page, 5 * page + 123};
    for (long size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = pattern_bytes(size);
        const mapfile f(make("f" + std::to_string(size), bytes).c_str());
        EXPECT_TRUE(f.is_open());
        EXPECT_EQ(f.size(), size);
        EXPECT_EQ(f.end() - f.begin(), size);
        EXPECT_EQ(f.end().position(), size);
        EXPECT_EQ(read_forward(f), bytes);
        EXPECT_EQ(read_backward(f), bytes);
        EXPECT_EQ(std::string(f.begin(), f.end()), bytes);
    }
}

TEST_F(mapfile_test, empty_file_loads_nothing)
{
    const mapfile f(make("empty", "").c_str());
    EXPECT_TRUE(f.is_open());
    EXPECT_TRUE(f.begin() == f.end());
    EXPECT_EQ(f.begin().position(), 0);
    EXPECT_EQ(reads, 0);
}

// The end of a whole-page file lies past the last page and references nothing; the end of any
// other file lies inside its last page, which it loads and keeps.
TEST_F(mapfile_test, end_iterator_loads_the_last_page_only_when_it_is_partial)
{
    const mapfile whole(make("whole", pattern_bytes(page)).c_str());
    {
        mapfile_iterator e = whole.end();
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(e.position(), page);
        mapfile_iterator last = e - 1;
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(*last, pattern_bytes(page).back());
    }
    reads = 0;
    const mapfile partial(make("partial", pattern_bytes(page + 1)).c_str());
    mapfile_iterator e = partial.end();
    EXPECT_EQ(reads, 1);
    mapfile_iterator last = e - 1;
    EXPECT_EQ(reads, 1); // the same page, already held by e
    EXPECT_EQ(*last, pattern_bytes(page + 1).back());
}

// ---- page loading and spares ------------------------------------------------------------------

TEST_F(mapfile_test, walking_forward_reads_each_page_once_and_back_revives_the_spare)
{
    const long pages = 5;
    const std::string bytes = pattern_bytes(pages * page);
    const mapfile f(make("walk", bytes).c_str());
    {
        mapfile_iterator i = f.begin();
        const mapfile_iterator e = f.end(); // whole pages: references nothing
        while (i != e)
            ++i;
        EXPECT_EQ(reads, pages);
        // Stepping off the last page leaves it a spare; the page before it kept its buffer
        // because only the two most recent buffers exist.
        --i;
        EXPECT_EQ(reads, pages);
        i -= page;
        EXPECT_EQ(reads, pages);
        EXPECT_EQ(*i, bytes[static_cast<std::size_t>(pages * page - 1 - page)]);
        // Further back, those pages' buffers were recycled long ago.
        i -= page;
        EXPECT_EQ(reads, pages + 1);
        EXPECT_EQ(*i, bytes[static_cast<std::size_t>(pages * page - 1 - 2 * page)]);
    }
}

TEST_F(mapfile_test, a_held_page_is_never_read_again)
{
    const std::string bytes = pattern_bytes(4 * page);
    const mapfile f(make("held", bytes).c_str());
    const mapfile_iterator anchor = f.begin() + 10;
    mapfile_iterator walker = f.begin();
    for (int round = 0; round < 3; ++round) {
        for (; walker.position() < 4 * page - 1; ++walker) {
        }
        walker.position(0);
    }
    // Page 0 is held by anchor throughout; pages 1-3 share buffers and get read every round.
    EXPECT_EQ(reads, 1 + 3 * 3);
    EXPECT_EQ(*anchor, bytes[10]);
}

TEST_F(mapfile_test, moving_with_plus_equal_loads_the_target_and_spares_the_page_left)
{
    const std::string bytes = pattern_bytes(3 * page);
    const mapfile f(make("jump", bytes).c_str());
    mapfile_iterator i = f.begin();
    EXPECT_EQ(reads, 1);
    i += 2 * page + 5;
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(*i, bytes[static_cast<std::size_t>(2 * page + 5)]);
    i -= 2 * page; // back to the spare page 0: revived without a read
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(*i, bytes[5]);
}

// Spares are handed to new pages longest-unreferenced first; the rest stay revivable.
TEST_F(mapfile_test, the_oldest_spare_is_recycled_first)
{
    const mapfile f(make("lru", pattern_bytes(6 * page)).c_str());
    auto at_page = [&](long p) { return mapfile_iterator(&f, p * page); };
    {
        mapfile_iterator p0 = at_page(0);
        mapfile_iterator p1 = at_page(1);
        mapfile_iterator p2 = at_page(2);
        EXPECT_EQ(reads, 3);
        p0 = mapfile_iterator(); // spares in order 0, 1, 2
        p1 = mapfile_iterator();
        p2 = mapfile_iterator();
    }
    const mapfile_iterator p3 = at_page(3); // takes page 0's buffer
    EXPECT_EQ(reads, 4);
    { mapfile_iterator again = at_page(1); } // revived, spare again at the back: 2, 1
    { mapfile_iterator again = at_page(2); } // revived: 1, 2
    EXPECT_EQ(reads, 4);
    const mapfile_iterator p0 = at_page(0); // page 0 lost its buffer: read into page 1's
    EXPECT_EQ(reads, 5);
    const mapfile_iterator p1 = at_page(1); // and page 1 now takes page 2's
    EXPECT_EQ(reads, 6);
    { mapfile_iterator again = at_page(2); }
    EXPECT_EQ(reads, 7);
}

// ---- random access ----------------------------------------------------------------------------

TEST_F(mapfile_test, random_access_across_page_boundaries)
{
    const long size = 4 * page + 77;
    const std::string bytes = pattern_bytes(size);
    const mapfile f(make("random", bytes).c_str());
    const auto at = [&](long pos) { return bytes[static_cast<std::size_t>(pos)]; };

    // Positions just around every boundary, then a fixed pseudo-random walk.
    std::vector<long> targets;
    for (long b = page; b < size; b += page)
        for (long d : {-2L, -1L, 0L, 1L})
            targets.push_back(b + d);
    unsigned seed = 12345;
    for (int k = 0; k < 300; ++k) {
        seed = seed * 1103515245u + 12345u;
        targets.push_back(static_cast<long>((seed >> 8) % static_cast<unsigned>(size)));
    }

    mapfile_iterator i = f.begin();
    std::vector<mapfile_iterator> kept; // copies hold their pages while i keeps moving
    for (long t : targets) {
        SCOPED_TRACE(t);
        i += t - i.position();
        ASSERT_EQ(i.position(), t);
        EXPECT_EQ(*i, at(t));
        EXPECT_EQ(i - f.begin(), t);
        EXPECT_EQ(f.begin()[t], at(t));
        EXPECT_EQ(*(f.end() - (size - t)), at(t));
        if (t > 0) {
            EXPECT_EQ(i[-1], at(t - 1));
            mapfile_iterator back = i;
            --back;
            EXPECT_EQ(*back, at(t - 1));
        }
        if (t + 1 < size) {
            mapfile_iterator fwd = i;
            EXPECT_EQ(*fwd++, at(t));
            EXPECT_EQ(*fwd, at(t + 1));
        }
        if (kept.size() < 8)
            kept.push_back(i);
    }
    for (const mapfile_iterator& k : kept)
        EXPECT_EQ(*k, at(k.position()));

    // position(pos) and moving onto a boundary agree with single steps.
    mapfile_iterator stepped = f.begin();
    for (long p = 0; p < 2 * page; ++p)
        ++stepped;
    mapfile_iterator jumped = f.begin();
    jumped.position(2 * page);
    EXPECT_TRUE(stepped == jumped);
    EXPECT_TRUE(f.begin() + size == f.end());
    EXPECT_TRUE(f.begin() < jumped && jumped <= f.end() && f.end() > jumped);
}

// Standard algorithms over the iterator find what they find in memory, also where the text
// straddles a page boundary, and walk backwards through reverse iterators.
TEST_F(mapfile_test, standard_algorithms_agree_with_memory)
{
    std::string bytes = pattern_bytes(3 * page + 9);
    const std::string needle = "<<straddle>>";
    bytes.replace(static_cast<std::size_t>(page - 5), needle.size(), needle);
    bytes.replace(static_cast<std::size_t>(3 * page - 3), needle.size(), needle);
    const mapfile f(make("algo", bytes).c_str());

    std::vector<long> in_file;
    for (mapfile_iterator i = f.begin();;) {
        i = std::search(i, f.end(), needle.begin(), needle.end());
        if (i == f.end())
            break;
        in_file.push_back(i.position());
        ++i;
    }
    std::vector<long> in_memory;
    for (std::size_t p = bytes.find(needle); p != std::string::npos; p = bytes.find(needle, p + 1))
        in_memory.push_back(static_cast<long>(p));
    EXPECT_EQ(in_file, in_memory);
    EXPECT_EQ(in_file.size(), 2u);

    typedef std::reverse_iterator<mapfile_iterator> reverse;
    const std::string reversed(reverse(f.end()), reverse(f.begin()));
    EXPECT_EQ(reversed, std::string(bytes.rbegin(), bytes.rend()));
    EXPECT_EQ(std::distance(f.begin(), f.end()), f.size());
    EXPECT_EQ(std::count(f.begin(), f.end(), '<'), std::count(bytes.begin(), bytes.end(), '<'));
}

// ---- iterator copies --------------------------------------------------------------------------

TEST_F(mapfile_test, copies_and_assignment_keep_their_own_references)
{
    const std::string bytes = pattern_bytes(3 * page);
    const mapfile f(make("copies", bytes).c_str());
    mapfile_iterator copy;
    EXPECT_EQ(copy.position(), 0);
    EXPECT_TRUE(copy == mapfile_iterator());
    {
        const mapfile_iterator original(&f, page + 3);
        copy = original;
        copy = copy; // self-assignment keeps the page referenced
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(*copy, bytes[static_cast<std::size_t>(page + 3)]);
    // No page is spare, so page 2 gets a new buffer and page 1 keeps its bytes.
    mapfile_iterator other(&f, 2 * page);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(*copy, bytes[static_cast<std::size_t>(page + 3)]);
    EXPECT_EQ(*other, bytes[static_cast<std::size_t>(2 * page)]);
    other = copy;
    EXPECT_TRUE(other == copy);
    EXPECT_EQ(*other, *copy);
    EXPECT_EQ(reads, 2);
}

// ---- files that cannot be used ----------------------------------------------------------------

TEST_F(mapfile_test, unusable_files_behave_as_empty)
{
    const std::string good = make("good", pattern_bytes(page + 1));
    struct case_t {
        const char* what;
        file_access_calls calls;
        std::string path;
    };
    file_access_calls no_open = counting_calls();
    no_open.open_file = open_fails;
    file_access_calls no_seek_end = counting_calls();
    no_seek_end.seek_file = seek_end_fails;
    file_access_calls no_tell = counting_calls();
    no_tell.tell_file = tell_fails;
    file_access_calls too_big = counting_calls();
    too_big.tell_file = tell_too_big;
    file_access_calls sane_length = counting_calls();
    sane_length.tell_file = tell_small;
    tavix_test::make_dir(dir / "a_directory");
    const case_t cases[] = {
        {"missing file", counting_calls(), dir / "no_such_file"},
        {"open fails", no_open, good},
        {"seek to the end fails", no_seek_end, good},
        {"length cannot be told", no_tell, good},
        {"more pages than the table may hold", too_big, good},
        {"a directory", counting_calls(), dir / "a_directory"},
        {"a directory whose length looks plausible", sane_length, dir / "a_directory"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        reads = 0;
        std::unique_ptr<mapfile> f;
        {
            calls_guard bend(c.calls);
            f.reset(new mapfile(c.path.c_str()));
            EXPECT_FALSE(f->is_open());
            EXPECT_EQ(f->size(), 0);
            EXPECT_TRUE(f->begin() == f->end());
            EXPECT_EQ(f->end() - f->begin(), 0);
            EXPECT_EQ(std::string(f->begin(), f->end()), "");
            EXPECT_EQ(reads, 0);
            f->close(); // closing a closed file does nothing
        }
        // The object is reusable: opening again works once the calls behave, and opening
        // while open first closes what was open.
        f->open(good.c_str());
        EXPECT_EQ(read_forward(*f), pattern_bytes(page + 1));
        f->open(good.c_str());
        EXPECT_EQ(read_forward(*f), pattern_bytes(page + 1));
    }
}

// A FIFO opens but cannot be measured: it must not be read as if it had a length.
TEST_F(mapfile_test, a_fifo_cannot_be_measured_and_is_empty)
{
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK); // lets fopen return at once
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "abc", 3), 3);
    {
        const mapfile f(fifo.c_str());
        EXPECT_FALSE(f.is_open());
        EXPECT_TRUE(f.begin() == f.end());
        EXPECT_EQ(reads, 0);
    }
    ::close(writer);
}

// ---- short and failed reads -------------------------------------------------------------------

// Whatever a read does not deliver reads as '\0', never as what the buffer held before; the
// length stays as measured when the file was opened.
TEST_F(mapfile_test, bytes_a_read_did_not_deliver_read_as_zero)
{
    const long size = 3 * page + 100;
    const std::string bytes = pattern_bytes(size);
    const std::string path = make("short", bytes);
    const auto expect_file = [&](const mapfile& f, const std::string& expected) {
        EXPECT_EQ(f.size(), size);
        const std::string seen = read_forward(f);
        ASSERT_EQ(seen.size(), expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], expected[i]) << "at " << i;
    };

    {
        SCOPED_TRACE("every read is 10 bytes short");
        short_read_by = 10;
        std::string expected = bytes;
        for (long p = 0; p < size; p += page) {
            const long len = std::min(page, size - p);
            for (long k = len - 10; k < len; ++k)
                expected[static_cast<std::size_t>(p + k)] = '\0';
        }
        expect_file(mapfile(path.c_str()), expected);
        short_read_by = 0;
    }
    {
        SCOPED_TRACE("every read fails");
        fail_reads = true;
        expect_file(mapfile(path.c_str()), std::string(static_cast<std::size_t>(size), '\0'));
        fail_reads = false;
    }
    {
        // Page 2 would be loaded into page 0's recycled buffer; without the seek nothing is read.
        SCOPED_TRACE("the seek to page 2 fails");
        fail_seek_to = 2 * page;
        std::string expected = bytes;
        std::fill(expected.begin() + 2 * page, expected.begin() + 3 * page, '\0');
        expect_file(mapfile(path.c_str()), expected);
        fail_seek_to = -1;
    }
    {
        SCOPED_TRACE("the file shrinks after it was opened");
        const mapfile f(path.c_str());
        const mapfile_iterator end = f.end(); // holds the last page, read while it was whole
        ASSERT_EQ(::truncate(path.c_str(), page + 50), 0);
        std::string expected = bytes;
        std::fill(expected.begin() + page + 50, expected.begin() + 3 * page, '\0');
        expect_file(f, expected);
        EXPECT_EQ(end.position(), size);
        EXPECT_EQ(*(end - 1), bytes.back());
    }
}

} // namespace
