// SPDX-License-Identifier: MIT
// regex_traits, the traits class every shipped expression type uses, and regex_traits_wrapper,
// through which the compiler, the matcher and the formatter reach a traits class. The wrapper
// supplies the built-in defaults for the contract operations a traits class does not declare
// (syntax roles, toi, case mapping, error texts); it never overrides ones the class has.
#ifndef TAVIX_REGEX_V4_REGEX_TRAITS_HPP
#define TAVIX_REGEX_V4_REGEX_TRAITS_HPP

#include <string>
#include <type_traits>
#include <utility>

#include <tavix/regex/v4/cpp_regex_traits.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regex_traits_defaults.hpp>
#include <tavix/regex/v4/syntax_type.hpp>

namespace tavix {

template <class charT, class implementationT = cpp_regex_traits<charT>>
class regex_traits : public implementationT {
public:
    regex_traits() : implementationT() {}
};

namespace re_detail {

// Whether BaseT declares syntax_type(c); a traits class that does is taken to offer the whole
// contract itself.
template <class BaseT, class = void>
struct has_syntax_type : std::false_type {};
template <class BaseT>
struct has_syntax_type<BaseT, std::void_t<decltype(std::declval<const BaseT&>().syntax_type(
                                  std::declval<typename BaseT::char_type>()))>> : std::true_type {};

template <class BaseT, bool complete = has_syntax_type<BaseT>::value>
struct default_wrapper : public BaseT {
    typedef typename BaseT::char_type char_type;

    regex_constants::syntax_type syntax_type(char_type c) const { return get_default_syntax_type(c); }
    regex_constants::escape_syntax_type escape_syntax_type(char_type c) const
    {
        return get_default_escape_syntax_type(c);
    }
    int toi(const char_type*& p1, const char_type* p2, int radix) const
    {
        return global_toi(p1, p2, radix, *this);
    }
    char_type tolower(char_type c) const { return global_lower(c); }
    char_type toupper(char_type c) const { return global_upper(c); }
    std::string error_string(regex_constants::error_type e) const { return get_default_error_string(e); }
};

template <class BaseT>
struct default_wrapper<BaseT, true> : public BaseT {};

// Optional traits operations. A traits class may declare any of these; the compiler and the
// matcher use them when present and otherwise behave as for a traits class without them.
//   lookup_property(p1, p2, negated): the class of \p{name} (negated: of its complement, which
//     a set such as [\P{name}] needs); without it, the class name, and no complement.
//   case_insensitive_classes(mask): the classes a set's mask stands for under icase, where the
//     text character is folded before the class test; without it a lower or upper class adds
//     the alpha class.
//   is_combining(c): whether \X takes c as a mark after its base character; without it the
//     built-in combining ranges.
//   for_each_fold_in(first, last, f): under icase a range is kept as written, and f receives the
//     fold of each character of the range that folds to another one, which the set then also
//     holds; without it a range is stored as its folded end points.
//   largest_code (a static constant): the largest code an escape such as \x{...} may give;
//     without it, the largest value of the character type.
//   code_point_order (a static constant, true): translate(c) is c, and transform of one
//     character is that character (the zero character gives the empty key), so set ranges
//     compare by character value, a set of single characters is tested without building keys
//     and a literal compared untranslated may be searched for by its encoding; without it, by
//     the keys and the start map.
template <class T, class = void>
struct has_lookup_property : std::false_type {};
template <class T>
struct has_lookup_property<T, std::void_t<decltype(std::declval<const T&>().lookup_property(
                                  std::declval<const typename T::char_type*>(),
                                  std::declval<const typename T::char_type*>(), true))>> : std::true_type {};

template <class T, class = void>
struct has_case_insensitive_classes : std::false_type {};
template <class T>
struct has_case_insensitive_classes<T, std::void_t<decltype(std::declval<const T&>().case_insensitive_classes(
                                           std::declval<typename T::char_class_type>()))>> : std::true_type {};

template <class T, class = void>
struct has_is_combining : std::false_type {};
template <class T>
struct has_is_combining<T, std::void_t<decltype(std::declval<const T&>().is_combining(
                               std::declval<typename T::char_type>()))>> : std::true_type {};

template <class T, class = void>
struct has_fold_closure : std::false_type {};
template <class T>
struct has_fold_closure<T, std::void_t<decltype(std::declval<const T&>().for_each_fold_in(
                               std::declval<typename T::char_type>(), std::declval<typename T::char_type>(),
                               std::declval<void (*)(typename T::char_type)>()))>> : std::true_type {};

template <class T, class = void>
struct has_largest_code : std::false_type {};
template <class T>
struct has_largest_code<T, std::void_t<decltype(T::largest_code)>> : std::true_type {};

template <class T, class = void>
struct has_code_point_order : std::false_type {};
template <class T>
struct has_code_point_order<T, std::void_t<decltype(T::code_point_order)>>
    : std::integral_constant<bool, T::code_point_order> {};

// 0 when the name is unknown, or when a complement is asked of a traits class that has none.
template <class traitsT>
typename traitsT::char_class_type lookup_property_class(const traitsT& t, const typename traitsT::char_type* p1,
                                                        const typename traitsT::char_type* p2, bool negated)
{
    if constexpr (has_lookup_property<traitsT>::value) {
        return t.lookup_property(p1, p2, negated);
    } else {
        if (negated)
            return typename traitsT::char_class_type();
        return t.lookup_classname(p1, p2);
    }
}

} // namespace re_detail

template <class BaseT>
class regex_traits_wrapper : public re_detail::default_wrapper<BaseT> {
public:
    regex_traits_wrapper() {}
};

} // namespace tavix

#endif
