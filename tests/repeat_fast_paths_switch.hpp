// SPDX-License-Identifier: MIT
// Sets the matcher's single-repeat fast-path switch for one scope and puts the old setting back.
#ifndef TAVIX_TEST_REPEAT_FAST_PATHS_SWITCH_HPP
#define TAVIX_TEST_REPEAT_FAST_PATHS_SWITCH_HPP

#include <tavix/regex.hpp>

class repeat_fast_paths_set {
public:
    explicit repeat_fast_paths_set(bool on) : m_old(tavix::re_detail::testing_only_set_repeat_fast_paths(on)) {}
    ~repeat_fast_paths_set() { tavix::re_detail::testing_only_set_repeat_fast_paths(m_old); }
    repeat_fast_paths_set(const repeat_fast_paths_set&) = delete;
    repeat_fast_paths_set& operator=(const repeat_fast_paths_set&) = delete;

private:
    bool m_old;
};

#endif
