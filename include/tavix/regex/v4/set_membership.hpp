// SPDX-License-Identifier: MIT
// re_is_set_member: the one test of whether a long set matches text, used by the matcher for
// long sets and their repeats and by the compiler for start maps and the line analysis (each
// code as a one-character text). Reads the program only; asks the traits to fold and collate.
#ifndef TAVIX_REGEX_V4_SET_MEMBERSHIP_HPP
#define TAVIX_REGEX_V4_SET_MEMBERSHIP_HPP

#include <memory>
#include <string>
#ifdef TAVIX_REGEX_TESTING_HOOKS
#include <atomic>
#endif

#include <tavix/regex/config.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_traits.hpp>
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// Orders a key against one stored range end or equivalence key. The empty entry equals an
// empty key or a key of one NUL character, and sorts below every other key.
template <class charT>
int compare_set_key(const std::basic_string<charT>& key, const set_string<charT>& stored)
{
    if (stored.empty())
        return (key.empty() || (key.size() == 1 && key[0] == charT(0))) ? 0 : 1;
    return key.compare(0, key.size(), stored.first, stored.length);
}

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Whether sets of single characters under code-point-order traits are tested by value
// (set_admits_by_value); process-wide. Tests turn it off to hold that test to the key
// comparisons. Read once per character tested, so a load rather than a call.
TAVIX_REGEX_DECL extern std::atomic<bool> value_set_test_switch;
inline bool value_set_test_enabled() noexcept { return value_set_test_switch.load(std::memory_order_relaxed); }
// Returns the previous setting.
TAVIX_REGEX_DECL bool testing_only_set_value_set_test(bool enabled) noexcept;
#else
constexpr bool value_set_test_enabled() noexcept { return true; }
#endif

// Whether re_is_set_member may answer for set_ by set_admits_by_value: every element is one
// character, there are no equivalence keys, and the traits key one character by itself.
template <class traits_type, class char_classT>
bool set_tested_by_value(const re_set_long<char_classT>* set_)
{
    if constexpr (has_code_point_order<traits_type>::value)
        return set_->singleton && set_->cequivalents == 0 && value_set_test_enabled();
    else
        return false;
}

// The key comparisons of re_is_set_member for such a set, on values: each stored entry is one
// character or the empty entry, which sorts as the zero character does, and the key of the
// translated text character is that character with or without collate.
template <class charT, class traits_type, class char_classT>
bool set_admits_by_value(charT c, const re_set_long<char_classT>* set_, const regex_traits_wrapper<traits_type>& t,
                         bool icase)
{
    const charT key = t.translate(c, icase);
    long_set_reader<charT> data(set_);
    for (unsigned i = 0; i < data.singles(); ++i) {
        if (data.next_value() == key)
            return true;
    }
    for (unsigned i = 0; i < data.ranges(); ++i) {
        const charT lower = data.next_value();
        const charT upper = data.next_value();
        if (!(key < lower) && !(upper < key))
            return true;
    }
    // The class test reads the tables; a set of characters and ranges alone has no class.
    return set_->cclasses != char_classT() && t.isctype(key, set_->cclasses);
}

// next when the set does not match at next, else the position after the matched text: one
// character, or several for a multi-character collating element. A negated set that matches
// always consumes one character.
template <class iterator, class charT, class traits_type, class char_classT>
iterator re_is_set_member(iterator next, iterator last, const re_set_long<char_classT>* set_,
                          const regex_data<charT, traits_type>& e, bool icase)
{
    typedef std::basic_string<charT> string_type;
    if (next == last)
        return next;
    const regex_traits_wrapper<traits_type>& traits_inst = *e.m_ptraits;
    if (set_tested_by_value<traits_type>(set_)) {
        if (set_admits_by_value(static_cast<charT>(*next), set_, traits_inst, icase) == set_->isnot)
            return next;
        return ++next;
    }
    iterator after = next;
    ++after;
    long_set_reader<charT> data(set_);

    for (unsigned i = 0; i < data.singles(); ++i) {
        const set_string<charT> single = data.next_string();
        if (single.empty()) {
            if (traits_inst.translate(*next, icase) == charT(0))
                return set_->isnot ? next : after;
            continue;
        }
        std::size_t k = 0;
        iterator ptr = next;
        while (k < single.length && ptr != last && single.first[k] == traits_inst.translate(*ptr, icase)) {
            ++k;
            ++ptr;
        }
        if (k == single.length)
            return set_->isnot ? next : ptr;
    }

    // transform and transform_primary read a zero-terminated character.
    const charT col[2] = {traits_inst.translate(*next, icase), charT(0)};
    if (data.ranges()) {
        string_type s;
        if (e.m_flags & regex_constants::collate)
            s = traits_inst.transform(col, col + 1);
        else
            s.assign(1, col[0]);
        for (unsigned i = 0; i < data.ranges(); ++i) {
            const set_string<charT> lower = data.next_string();
            const set_string<charT> upper = data.next_string();
            if (compare_set_key(s, lower) >= 0 && compare_set_key(s, upper) <= 0)
                return set_->isnot ? next : after;
        }
    }
    if (data.equivalents()) {
        const string_type s = traits_inst.transform_primary(col, col + 1);
        for (unsigned i = 0; i < data.equivalents(); ++i) {
            if (compare_set_key(s, data.next_string()) == 0)
                return set_->isnot ? next : after;
        }
    }
    if (traits_inst.isctype(col[0], set_->cclasses))
        return set_->isnot ? next : after;
    return set_->isnot ? after : next;
}

// Whether the set matches at next in a repeat of a set of single characters, which takes one
// character each time: the answer of re_is_set_member without stepping past the character.
template <class iterator, class charT, class traits_type, class char_classT>
bool long_set_takes(iterator next, iterator last, const re_set_long<char_classT>* set_,
                    const regex_data<charT, traits_type>& e, bool icase)
{
    if (next == last)
        return false;
    if (set_tested_by_value<traits_type>(set_))
        return set_admits_by_value(static_cast<charT>(*next), set_, *e.m_ptraits, icase) != set_->isnot;
    return re_is_set_member(next, last, set_, e, icase) != next;
}

// The set of single characters a program begins with, alone or repeated at least once: every
// match begins with one of its characters. Null for any other program.
template <class char_classT>
const re_set_long<char_classT>* leading_long_set(const re_syntax_base* first)
{
    if (first->type == syntax_element_long_set) {
        const re_set_long<char_classT>* set = static_cast<const re_set_long<char_classT>*>(first);
        return set->singleton ? set : nullptr;
    }
    if (first->type == syntax_element_long_set_rep && static_cast<const re_repeat*>(first)->min > 0)
        return single_repeat_body<re_set_long<char_classT>>(static_cast<const re_repeat*>(first));
    return nullptr;
}

// The UTF-8 bytes a match of a set of code points compared untranslated can begin with: its
// ASCII members and the lead bytes of the others (a lead byte stands for all the code points
// it begins). Null for a set with classes, equivalents or a complement, whose members the
// entries do not list, and for one with entries that are no code point.
template <class charT, class char_classT>
std::unique_ptr<const utf8_lead_bytes> make_utf8_lead_bytes(const re_set_long<char_classT>* set)
{
    if (set == nullptr || set->isnot || !set->singleton || set->cequivalents != 0 || set->cclasses != char_classT())
        return nullptr;
    std::unique_ptr<utf8_lead_bytes> lead(new utf8_lead_bytes());
    const auto lead_byte = [](long c) {
        return c < 0x800 ? 0xC0 | (c >> 6) : c < 0x10000 ? 0xE0 | (c >> 12) : 0xF0 | (c >> 18);
    };
    const auto add = [&lead, &lead_byte](long lo, long hi) {
        if (lo < 0 || hi > 0x10FFFF)
            return false;
        for (long c = lo; c <= hi && c < 0x80; ++c)
            lead->admits[c] = 1;
        if (hi >= 0x80) {
            for (long b = lead_byte(lo < 0x80 ? 0x80 : lo); b <= lead_byte(hi); ++b)
                lead->admits[b] = 1;
        }
        return true;
    };
    // Each entry is one character and its terminator; the empty entry reads as the zero character.
    const charT* p = reinterpret_cast<const charT*>(set + 1);
    for (unsigned i = 0; i < set->csingles; ++i, p += 2) {
        if (!add(static_cast<long>(p[0]), static_cast<long>(p[0])))
            return nullptr;
    }
    for (unsigned i = 0; i < set->cranges; ++i, p += 4) {
        if (!add(static_cast<long>(p[0]), static_cast<long>(p[2])))
            return nullptr;
    }
    for (unsigned b = 0; b < 256; ++b) {
        if (lead->admits[b] && lead->count++ < 3)
            lead->bytes[lead->count - 1] = static_cast<unsigned char>(b);
    }
    return std::unique_ptr<const utf8_lead_bytes>(lead.release());
}

// Whether the one-character text c is in the set: the matcher's test at a single code.
template <class charT, class traits_type, class char_classT>
bool long_set_admits(charT c, const re_set_long<char_classT>* set_, const regex_data<charT, traits_type>& e, bool icase)
{
    const charT text[1] = {c};
    return re_is_set_member(text, text + 1, set_, e, icase) != text;
}

} // namespace re_detail
} // namespace tavix

#endif
