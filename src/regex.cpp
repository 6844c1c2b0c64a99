// SPDX-License-Identifier: MIT
// The error vocabulary: built-in messages of the error codes and regex_error. Messages are
// constant data; nothing here keeps state.
#include <tavix/regex/pattern_except.hpp>

namespace tavix {
namespace re_detail {

namespace {

const char* const default_error_messages[] = {
    /* 0 */ "Success",
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    /* 5 */ "Invalid or trailing backslash",
    "Invalid back reference",
    "Unmatched [ or [^",
    "Unmatched ( or \\(",
    "Unmatched { or \\{",
    /* 10 */ "Invalid content of repeat range",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    /* 15 */ "Regular expression too big",
    "Unmatched ) or \\)",
    "Empty expression",
    "Complexity requirements exceeded",
    "Out of stack space",
    /* 20 */ "Unknown error",
};
static_assert(sizeof(default_error_messages) / sizeof(default_error_messages[0])
                  == regex_constants::error_count,
              "one message per error code");

} // namespace

const char* get_default_error_string(regex_constants::error_type code)
{
    const int n = static_cast<int>(code);
    return (n < 0 || n > regex_constants::error_unknown) ? default_error_messages[regex_constants::error_unknown]
                                                         : default_error_messages[n];
}

void raise_runtime_error(const std::runtime_error& e)
{
    throw std::runtime_error(e);
}

void raise_limit_error(const regex_limit_error& e)
{
    throw regex_limit_error(e);
}

} // namespace re_detail

regex_error::regex_error(const std::string& message, regex_constants::error_type code, std::ptrdiff_t position)
    : std::runtime_error(message), m_error_code(code), m_position(position)
{
}

regex_error::regex_error(regex_constants::error_type code)
    : std::runtime_error(re_detail::get_default_error_string(code)), m_error_code(code), m_position(0)
{
}

regex_error::~regex_error() noexcept = default;

void regex_error::raise() const
{
    throw regex_error(*this);
}

regex_limit_error::regex_limit_error(const std::string& message, bound_type bound)
    : std::runtime_error(message), m_bound(bound)
{
}

regex_limit_error::~regex_limit_error() noexcept = default;

regex_constants::error_type regex_limit_error::code() const
{
    return m_bound == work_budget ? regex_constants::error_space : regex_constants::error_size;
}

} // namespace tavix

// ---------------------------------------------------------------------------------------------
// Matcher support: the option check and the backtrack-stack block cache. The cache is the only
// process-wide state the matcher touches; its mutex is held for each list operation and for the
// allocation or release that goes with it, which also keeps the allocation count exact.

#include <new>
#include <stdexcept>

#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/mem_block_cache.hpp>

namespace tavix {
namespace re_detail {

void verify_options(regex_constants::syntax_option_type, match_flag_type mf)
{
    // Captures of every repetition cannot be kept while POSIX rules compare whole candidates.
    if ((mf & regex_constants::match_extra) && (mf & regex_constants::match_posix))
        throw std::logic_error("Usage Error: Can't mix regular expression captures with POSIX matching rules");
}

namespace {
// Blocks obtained from operator new and not yet deleted; guarded by block_cache.mut.
std::size_t allocated_blocks = 0;
} // namespace

mem_block_cache block_cache = {nullptr, 0, TAVIX_REGEX_STATIC_MUTEX_INIT};

mem_block_cache::~mem_block_cache()
{
    while (next) {
        mem_block_node* old = next;
        next = next->next;
        ::operator delete(old);
        --allocated_blocks;
    }
    cached_blocks = 0;
}

namespace {
// The cache's own guard: the list operations are a few instructions, so the mutex is taken
// directly rather than through the general guard's out-of-line calls.
class block_list_lock {
public:
    explicit block_list_lock(static_mutex& m) : m_mutex(&m.m_mutex) { pthread_mutex_lock(m_mutex); }
    ~block_list_lock() { pthread_mutex_unlock(m_mutex); }
    block_list_lock(const block_list_lock&) = delete;
    block_list_lock& operator=(const block_list_lock&) = delete;

private:
    pthread_mutex_t* m_mutex;
};
} // namespace

void* mem_block_cache::get()
{
    block_list_lock g(mut);
    if (next) {
        mem_block_node* result = next;
        next = next->next;
        --cached_blocks;
        return result;
    }
    void* result = ::operator new(TAVIX_REGEX_BLOCKSIZE);
    ++allocated_blocks;
    return result;
}

void mem_block_cache::put(void* p)
{
    block_list_lock g(mut);
    if (cached_blocks >= TAVIX_REGEX_MAX_CACHE_BLOCKS) {
        ::operator delete(p);
        --allocated_blocks;
    } else {
        mem_block_node* old = static_cast<mem_block_node*>(p);
        old->next = next;
        next = old;
        ++cached_blocks;
    }
}

void* get_mem_block()
{
    return block_cache.get();
}

void put_mem_block(void* p)
{
    block_cache.put(p);
}

#ifdef TAVIX_REGEX_TESTING_HOOKS
std::size_t testing_only_allocated_blocks()
{
    scoped_static_mutex_lock g(block_cache.mut);
    return allocated_blocks;
}
#endif

} // namespace re_detail
} // namespace tavix
