// SPDX-License-Identifier: MIT
// The ready-built search over paged file text, declared in mapfile_matcher.hpp: the matcher over
// mapfile_iterator, its results and regex_search over it, instantiated once on the file layer's
// side so that the engine's own instances need nothing of the file layer. Holds no code of its own.
#include <tavix/regex/v4/mapfile_matcher.hpp>

namespace tavix {

template class re_detail::perl_matcher<re_detail::mapfile_iterator, std::allocator<sub_match<re_detail::mapfile_iterator>>,
                                       regex_traits<char>>;
template class match_results<re_detail::mapfile_iterator>;
template TAVIX_REGEX_DECL bool regex_search(re_detail::mapfile_iterator, re_detail::mapfile_iterator,
                                            match_results<re_detail::mapfile_iterator>&, const basic_regex<char>&,
                                            match_flag_type);

} // namespace tavix
