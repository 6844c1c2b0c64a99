// SPDX-License-Identifier: MIT
// The process-wide cache of backtrack-stack blocks (TAVIX_REGEX_BLOCKSIZE bytes each), so that
// steady-state matching allocates nothing. Statically initialised, safe to use before, during and
// after static construction; every get and put holds the cache mutex for its list operation.
// It never keeps more than TAVIX_REGEX_MAX_CACHE_BLOCKS free blocks.
#ifndef TAVIX_REGEX_V4_MEM_BLOCK_CACHE_HPP
#define TAVIX_REGEX_V4_MEM_BLOCK_CACHE_HPP

#include <cstddef>

#include <tavix/regex/config.hpp>
#include <tavix/regex/pending/static_mutex.hpp>

namespace tavix {
namespace re_detail {

// A free block stores the link to the next free block in its first word.
struct mem_block_node {
    mem_block_node* next;
};

// An aggregate so that the one instance is constant-initialised: no constructor runs, and the
// cache works even from other translation units' static constructors. The destructor runs at
// exit and frees the cached blocks without locking.
struct TAVIX_REGEX_DECL mem_block_cache {
    mem_block_node* next;     // head of the free list; guarded by mut
    unsigned cached_blocks;   // blocks in the free list; guarded by mut
    static_mutex mut;

    ~mem_block_cache();
    // Caller holds nothing; each takes mut for the list operation.
    void* get();
    void put(void* p);
};

#ifdef TAVIX_REGEX_TESTING_HOOKS
// The one cache; outside the tests it is private to the library.
extern TAVIX_REGEX_DECL mem_block_cache block_cache;
#endif

// The only way the matcher obtains and releases stack blocks.
TAVIX_REGEX_DECL void* get_mem_block();
TAVIX_REGEX_DECL void put_mem_block(void* p);

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Blocks currently allocated from the system, free in the cache or in use by a matcher. Lets
// tests prove that a search, even one ended by an exception, gave every block back.
TAVIX_REGEX_DECL std::size_t testing_only_allocated_blocks();
#endif

} // namespace re_detail
} // namespace tavix

#endif
