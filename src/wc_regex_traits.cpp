// SPDX-License-Identifier: MIT
// The ready-built wide locale-based traits: the character layer, implementation and public class
// for wchar_t. The wide process-wide state (catalog name, cache) is defined with the narrow one;
// the wide C-library traits are compiled with the narrow ones, from the same code.
#include <tavix/regex/v4/cpp_regex_traits.hpp>

namespace tavix {
namespace re_detail {

template class cpp_regex_traits_char_layer<wchar_t>;
template class cpp_regex_traits_implementation<wchar_t>;

} // namespace re_detail

template class cpp_regex_traits<wchar_t>;

} // namespace tavix
