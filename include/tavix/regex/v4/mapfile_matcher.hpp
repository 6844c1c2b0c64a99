// SPDX-License-Identifier: MIT
// The ready-built search over paged file text: the matcher over mapfile_iterator, its match
// results and regex_search over it are compiled once into the library and only declared here.
// Include this header wherever mapfile_iterator text is searched. It joins the engine to the file
// layer so that neither has to include the other.
#ifndef TAVIX_REGEX_V4_MAPFILE_MATCHER_HPP
#define TAVIX_REGEX_V4_MAPFILE_MATCHER_HPP

#include <memory> // std::allocator, the sub_match allocator of the ready-built results

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/basic_regex.hpp>
#include <tavix/regex/v4/fileiter.hpp>
#include <tavix/regex/v4/match_flags.hpp>
#include <tavix/regex/v4/match_results.hpp>
#include <tavix/regex/v4/perl_matcher.hpp>
#include <tavix/regex/v4/regex_search.hpp>
#include <tavix/regex/v4/regex_traits.hpp>

namespace tavix {
namespace re_detail {

extern template class TAVIX_REGEX_DECL
    perl_matcher<mapfile_iterator, std::allocator<sub_match<mapfile_iterator>>, regex_traits<char>>;

} // namespace re_detail

extern template class TAVIX_REGEX_DECL match_results<re_detail::mapfile_iterator>;
extern template TAVIX_REGEX_DECL bool regex_search(re_detail::mapfile_iterator, re_detail::mapfile_iterator,
                                                   match_results<re_detail::mapfile_iterator>&,
                                                   const basic_regex<char>&, match_flag_type);

} // namespace tavix

#endif
