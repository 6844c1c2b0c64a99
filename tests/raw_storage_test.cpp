// SPDX-License-Identifier: MIT
// raw_storage growth, alignment, insertion and the refusal of sizes that cannot be represented.
#include <tavix/regex/v4/regex_raw_buffer.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>

namespace {

using tavix::re_detail::raw_storage;

void fill_sequence(raw_storage& s, std::size_t n)
{
    unsigned char* p = static_cast<unsigned char*>(s.extend(n));
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(i);
}

TEST(raw_storage_test, starts_empty_without_a_block)
{
    raw_storage s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_EQ(s.data(), nullptr);
}

TEST(raw_storage_test, growth_sizes)
{
    struct case_t {
        std::size_t first_extend;
        std::size_t expected_capacity;
    };
    const case_t cases[] = {{1, 1024}, {1024, 1024}, {1025, 2048}, {5000, 8192}};
    for (const case_t& c : cases) {
        raw_storage s;
        void* p = s.extend(c.first_extend);
        EXPECT_EQ(p, s.data());
        EXPECT_EQ(s.size(), c.first_extend);
        EXPECT_EQ(s.capacity(), c.expected_capacity) << "extend(" << c.first_extend << ")";
    }
}

TEST(raw_storage_test, extend_past_capacity_keeps_bytes_and_returns_old_offset)
{
    raw_storage s;
    fill_sequence(s, 1020);
    unsigned char* p = static_cast<unsigned char*>(s.extend(8));
    EXPECT_EQ(s.capacity(), 2048u);
    EXPECT_EQ(p - static_cast<unsigned char*>(s.data()), 1020);
    const unsigned char* d = static_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < 1020; ++i)
        ASSERT_EQ(d[i], static_cast<unsigned char>(i)) << "byte " << i;
}

TEST(raw_storage_test, align_rounds_to_the_record_alignment)
{
    raw_storage s;
    s.extend(13);
    s.align();
    EXPECT_EQ(s.size(), 16u);
    s.align();
    EXPECT_EQ(s.size(), 16u);
    s.extend(1);
    s.align();
    EXPECT_EQ(s.size(), 24u) << "records hold pointers, so boundaries are 8-byte aligned";
}

TEST(raw_storage_test, insert_shifts_the_tail)
{
    raw_storage s;
    fill_sequence(s, 100);
    void* gap = s.insert(0, 8);
    EXPECT_EQ(gap, s.data());
    EXPECT_EQ(s.size(), 108u);
    const unsigned char* d = static_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(d[i + 8], static_cast<unsigned char>(i)) << "byte " << i;
}

TEST(raw_storage_test, insert_in_the_middle_that_grows)
{
    raw_storage s;
    fill_sequence(s, 1020);
    unsigned char* gap = static_cast<unsigned char*>(s.insert(500, 16));
    const unsigned char* d = static_cast<const unsigned char*>(s.data());
    EXPECT_EQ(gap - d, 500);
    EXPECT_EQ(s.capacity(), 2048u);
    EXPECT_EQ(d[499], static_cast<unsigned char>(499));
    EXPECT_EQ(d[516], static_cast<unsigned char>(500));
    EXPECT_EQ(d[1035], static_cast<unsigned char>(1019));
}

TEST(raw_storage_test, insert_at_end_and_into_empty_storage)
{
    raw_storage empty;
    void* gap = empty.insert(0, 4);
    EXPECT_EQ(gap, empty.data());
    EXPECT_EQ(empty.size(), 4u);

    raw_storage s;
    fill_sequence(s, 10);
    unsigned char* tail = static_cast<unsigned char*>(s.insert(10, 2));
    EXPECT_EQ(tail - static_cast<unsigned char*>(s.data()), 10);
    EXPECT_EQ(s.size(), 12u);
}

TEST(raw_storage_test, clear_keeps_the_block)
{
    raw_storage s;
    s.extend(100);
    void* block = s.data();
    s.clear();
    EXPECT_EQ(s.size(), 0u);
    s.extend(1000);
    EXPECT_EQ(s.data(), block);
    EXPECT_EQ(s.capacity(), 1024u);
}

TEST(raw_storage_test, unrepresentable_sizes_fail_and_leave_the_buffer_intact)
{
    raw_storage s;
    fill_sequence(s, 64);
    const std::size_t huge = std::numeric_limits<std::size_t>::max() - 10;
    EXPECT_THROW(s.extend(huge), std::bad_alloc);
    EXPECT_THROW(s.insert(0, huge), std::bad_alloc);
    EXPECT_THROW(s.resize(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
    ASSERT_EQ(s.size(), 64u);
    EXPECT_EQ(s.capacity(), 1024u);
    const unsigned char* d = static_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(d[i], static_cast<unsigned char>(i));
}

} // namespace
