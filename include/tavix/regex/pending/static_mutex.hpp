// SPDX-License-Identifier: MIT
// static_mutex: a mutex that needs no constructor, so it can guard process-wide state before,
// during and after static construction. Instances have static storage duration and are never
// destroyed. scoped_static_mutex_lock is its guard; a guard belongs to one thread.
#ifndef TAVIX_REGEX_PENDING_STATIC_MUTEX_HPP
#define TAVIX_REGEX_PENDING_STATIC_MUTEX_HPP

#include <pthread.h>

#include <tavix/regex/config.hpp>

namespace tavix {

struct static_mutex {
    pthread_mutex_t m_mutex;
};

// Initialiser for every static_mutex: `static static_mutex m = TAVIX_REGEX_STATIC_MUTEX_INIT;`
#define TAVIX_REGEX_STATIC_MUTEX_INIT { PTHREAD_MUTEX_INITIALIZER }

class TAVIX_REGEX_DECL scoped_static_mutex_lock {
public:
    explicit scoped_static_mutex_lock(static_mutex& m, bool lk = true);
    ~scoped_static_mutex_lock();
    scoped_static_mutex_lock(const scoped_static_mutex_lock&) = delete;
    scoped_static_mutex_lock& operator=(const scoped_static_mutex_lock&) = delete;

    // Takes the mutex unless already held; locked() tells whether that succeeded.
    void lock();
    void unlock();
    bool locked() const { return m_have_lock; }
    explicit operator bool() const { return m_have_lock; }

private:
    static_mutex& m_mutex;
    bool m_have_lock;
};

} // namespace tavix

#endif
