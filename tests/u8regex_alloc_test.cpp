// SPDX-License-Identifier: MIT
// A UTF-8 search that reuses its results object allocates nothing, as the narrow search does:
// the code-point results inside u8match keep their storage, and so do the byte results they are
// published to. Every global operator new is replaced by a counting one; the counter is read on
// the test thread alone.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* counted_alloc(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* counted_aligned_alloc(std::size_t n, std::align_val_t a) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t align = static_cast<std::size_t>(a);
  void* p = nullptr;
  if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, n ? n : 1) != 0)
    throw std::bad_alloc();
  return p;
}

// Counts the allocations made while it is alive.
class allocation_window {
 public:
  allocation_window() {
    g_allocations = 0;
    g_counting = true;
  }
  ~allocation_window() { g_counting = false; }
  long count() const { return g_allocations.load(); }
};

}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) { return counted_aligned_alloc(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted_aligned_alloc(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

namespace rc = tavix::regex_constants;

struct alloc_case {
    const char* pattern;
    const char* text;
};

TEST(u8regex_alloc_test, steady_state_search_allocates_nothing)
{
    const alloc_case cases[] = {
        {"(\\w+)é(\\d)?", "plain words, then café1 and thé"}, // captures, a match
        {"ж+x", "жжжжжжжж жжж y"},                             // backtracking, no match
        {"(?<=😀)(.)", "a😀b"},                                // look-behind over four bytes
        {"[^a-z]{3}", "ab\xFF\xC3€"},                           // invalid bytes
    };
    for (const alloc_case& c : cases) {
        const tavix::u8regex e(c.pattern);
        const std::string text = c.text;
        tavix::u8match pm;
        tavix::u8smatch sm;
        const bool warm = tavix::u8regex_search(c.text, pm, e);
        EXPECT_EQ(tavix::u8regex_search(text, sm, e), warm);
        long count;
        {
            allocation_window w;
            for (int round = 0; round < 3; ++round) {
                tavix::u8regex_search(c.text, pm, e);
                tavix::u8regex_search(text, sm, e);
            }
            count = w.count();
        }
        EXPECT_EQ(count, 0) << c.pattern;
    }
}

} // namespace
