// SPDX-License-Identifier: MIT
// Replaces every global operator new and delete with ones that count the allocations made while an
// allocation_window is alive. Include it from exactly one translation unit of a test executable
// (each *_test.cpp is its own executable): the replacements are definitions, not declarations.
// The counter is meant to be read on the test thread alone.
#ifndef TAVIX_TESTS_COUNTING_NEW_HPP
#define TAVIX_TESTS_COUNTING_NEW_HPP

#include <atomic>
#include <cstdlib>
#include <new>

namespace counting_new {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

inline void* allocate(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

inline void* allocate_aligned(std::size_t n, std::align_val_t a) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t align = static_cast<std::size_t>(a);
  void* p = nullptr;
  if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, n ? n : 1) != 0)
    throw std::bad_alloc();
  return p;
}

}  // namespace counting_new

// Counts the allocations made while it is alive.
class allocation_window {
 public:
  allocation_window() {
    counting_new::allocations = 0;
    counting_new::counting = true;
  }
  ~allocation_window() { counting_new::counting = false; }
  allocation_window(const allocation_window&) = delete;
  allocation_window& operator=(const allocation_window&) = delete;
  long count() const { return counting_new::allocations.load(); }
};

void* operator new(std::size_t n) { return counting_new::allocate(n); }
void* operator new[](std::size_t n) { return counting_new::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counting_new::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counting_new::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) { return counting_new::allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return counting_new::allocate_aligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#endif
