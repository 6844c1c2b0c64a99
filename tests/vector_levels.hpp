// SPDX-License-Identifier: MIT
// The vector levels this machine runs, for tests that run a scan at each of them against the
// others: the portable loops always, then every level the processor supports.
#ifndef TAVIX_TESTS_VECTOR_LEVELS_HPP
#define TAVIX_TESTS_VECTOR_LEVELS_HPP

#include <tavix/regex.hpp>

#include <vector>

inline std::vector<tavix::re_detail::vector_level> supported_vector_levels()
{
    using tavix::re_detail::vector_level;
    std::vector<vector_level> all = {vector_level::portable};
    if (tavix::re_detail::best_vector_level() >= vector_level::ssse3)
        all.push_back(vector_level::ssse3);
    if (tavix::re_detail::best_vector_level() >= vector_level::avx2)
        all.push_back(vector_level::avx2);
    return all;
}

#endif
