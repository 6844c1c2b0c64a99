// SPDX-License-Identifier: MIT
// object_cache: a process-wide, least-recently-used cache of expensive read-only objects keyed by
// value, one per Key/Object pair. It hands out shared pointers and never evicts an object that
// anyone outside the cache still holds, so it may exceed its capacity while objects are in use.
#ifndef TAVIX_REGEX_PENDING_OBJECT_CACHE_HPP
#define TAVIX_REGEX_PENDING_OBJECT_CACHE_HPP

#include <cassert>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include <tavix/regex/pending/static_mutex.hpp>

namespace tavix {

template <class Key, class Object>
class object_cache {
public:
    typedef std::pair<std::shared_ptr<const Object>, const Key*> value_type;
    typedef std::list<value_type> list_type;
    typedef typename list_type::iterator list_iterator;
    typedef std::map<Key, list_iterator> map_type;
    typedef typename map_type::iterator map_iterator;
    typedef typename list_type::size_type size_type;

    // The cached object for k, constructed from k when absent. Lock contract: takes the
    // cache's own mutex for the whole lookup, including construction.
    static std::shared_ptr<const Object> get(const Key& k, size_type max_cache_size)
    {
        scoped_static_mutex_lock guard(mutex());
        if (!guard)
            throw std::runtime_error("Error in thread safety code: could not acquire a lock");
        return do_get(k, max_cache_size);
    }

#ifdef TAVIX_REGEX_TESTING_HOOKS
    // Number of cached entries; for tests of the eviction rules.
    static size_type testing_only_entry_count()
    {
        scoped_static_mutex_lock guard(mutex());
        return data().cont.size();
    }
#endif

private:
    struct data_type {
        list_type cont;   // front = least recently used, back = most recently used
        map_type index;   // key -> its entry in cont; the entry points back at the key here
    };

    static static_mutex& mutex()
    {
        static static_mutex s_mutex = TAVIX_REGEX_STATIC_MUTEX_INIT;
        return s_mutex;
    }

    // Created on first use, inside the lock; destroyed at exit, dropping the cache's references.
    static data_type& data()
    {
        static data_type s_data;
        return s_data;
    }

    // Caller holds the cache mutex.
    static std::shared_ptr<const Object> do_get(const Key& k, size_type max_cache_size)
    {
        data_type& s = data();
        map_iterator mpos = s.index.find(k);
        if (mpos != s.index.end()) {
            if (std::next(mpos->second) != s.cont.end()) {
                // Promote to most recently used without copying the object.
                s.cont.splice(s.cont.end(), s.cont, mpos->second);
                mpos->second = std::prev(s.cont.end());
            }
            check_invariants(s, k);
            return s.cont.back().first;
        }

        std::shared_ptr<const Object> result(new Object(k));
        s.cont.push_back(value_type(result, nullptr));
        try {
            mpos = s.index.insert(std::make_pair(k, std::prev(s.cont.end()))).first;
        } catch (...) {
            s.cont.pop_back();
            throw;
        }
        s.cont.back().second = &mpos->first;

        size_type count = s.cont.size();
        list_iterator pos = s.cont.begin();
        while (count > max_cache_size && pos != s.cont.end()) {
            // use_count 1 means only the cache holds it, so nobody can copy it meanwhile.
            if (pos->first.use_count() == 1) {
                list_iterator condemned = pos++;
                s.index.erase(*condemned->second);
                s.cont.erase(condemned);
                --count;
            } else {
                ++pos;
            }
        }
        check_invariants(s, k);
        return result;
    }

    static void check_invariants(const data_type& s, const Key& k)
    {
        (void)s;
        (void)k;
        assert(s.index.size() == s.cont.size());
        assert(s.cont.back().second != nullptr);
        assert(*s.cont.back().second == k);
    }
};

} // namespace tavix

#endif
