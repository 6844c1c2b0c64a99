// SPDX-License-Identifier: MIT
// Forces one search engine for one scope and puts the old choice back.
#ifndef TAVIX_TEST_ENGINE_SWITCH_HPP
#define TAVIX_TEST_ENGINE_SWITCH_HPP

#include <tavix/regex.hpp>

class engine_set {
public:
    explicit engine_set(tavix::re_detail::engine_choice choice)
        : m_old(tavix::re_detail::testing_only_set_engine(choice))
    {
    }
    ~engine_set() { tavix::re_detail::testing_only_set_engine(m_old); }
    engine_set(const engine_set&) = delete;
    engine_set& operator=(const engine_set&) = delete;

private:
    tavix::re_detail::engine_choice m_old;
};

#endif
