// SPDX-License-Identifier: MIT
// The guard of static_mutex. A failed pthread call leaves the guard unlocked; callers check
// locked() and report the failure themselves.
#include <tavix/regex/pending/static_mutex.hpp>

namespace tavix {

scoped_static_mutex_lock::scoped_static_mutex_lock(static_mutex& m, bool lk)
    : m_mutex(m), m_have_lock(false)
{
    if (lk)
        lock();
}

scoped_static_mutex_lock::~scoped_static_mutex_lock()
{
    unlock();
}

void scoped_static_mutex_lock::lock()
{
    if (!m_have_lock)
        m_have_lock = pthread_mutex_lock(&m_mutex.m_mutex) == 0;
}

void scoped_static_mutex_lock::unlock()
{
    if (m_have_lock) {
        pthread_mutex_unlock(&m_mutex.m_mutex);
        m_have_lock = false;
    }
}

} // namespace tavix
