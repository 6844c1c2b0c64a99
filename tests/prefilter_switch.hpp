// SPDX-License-Identifier: MIT
// Sets the matcher's prefilter switch for one scope and puts the old setting back.
#ifndef TAVIX_TEST_PREFILTER_SWITCH_HPP
#define TAVIX_TEST_PREFILTER_SWITCH_HPP

#include <tavix/regex.hpp>

class prefilters_set {
public:
    explicit prefilters_set(bool on) : m_old(tavix::re_detail::testing_only_set_prefilters(on)) {}
    ~prefilters_set() { tavix::re_detail::testing_only_set_prefilters(m_old); }
    prefilters_set(const prefilters_set&) = delete;
    prefilters_set& operator=(const prefilters_set&) = delete;

private:
    bool m_old;
};

#endif
