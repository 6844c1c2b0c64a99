// SPDX-License-Identifier: MIT
// basic_regex, the expression handle, and basic_regex_implementation, the compiled program it
// shares. A handle holds a reference-counted pointer to one immutable implementation; copies
// share it, and recompiling builds a new one that replaces the old only once compilation has
// finished, so a failed assignment never changes the expression.
#ifndef TAVIX_REGEX_V4_BASIC_REGEX_HPP
#define TAVIX_REGEX_V4_BASIC_REGEX_HPP

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tavix/regex/config.hpp>
#include <tavix/regex/pattern_except.hpp>
#include <tavix/regex/v4/basic_regex_creator.hpp>
#include <tavix/regex/v4/basic_regex_parser.hpp>
#include <tavix/regex/v4/error_type.hpp>
#include <tavix/regex/v4/regbase.hpp>
#include <tavix/regex/v4/regex_traits.hpp>
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// The compiled data plus the operations that compile into it. Written once, by assign; read-only
// afterwards and shared by every basic_regex copied from the one that compiled it.
template <class charT, class traits>
class basic_regex_implementation : public regex_data<charT, traits> {
public:
    typedef regex_constants::syntax_option_type flag_type;
    typedef std::ptrdiff_t difference_type;
    typedef std::size_t size_type;
    typedef std::locale locale_type;
    typedef const charT* const_iterator;
    typedef std::basic_string<charT> string_type;

    basic_regex_implementation() {}
    // Takes over the traits object of an earlier program, so a locale set through imbue stays in
    // force for expressions assigned later.
    explicit basic_regex_implementation(const std::shared_ptr<regex_traits_wrapper<traits>>& t)
        : regex_data<charT, traits>(t)
    {
    }

    // Compiles [arg_first, arg_last) straight into this object's base data. An error can leave by
    // exception with that data half built, so basic_regex calls this on a fresh object that no
    // handle refers to yet.
    void assign(const charT* arg_first, const charT* arg_last, flag_type f)
    {
        basic_regex_parser<charT, traits> parser(this);
        parser.parse(arg_first, arg_last, f);
    }

    // Changes the traits object itself, which other programs may hold through the same m_ptraits.
    // basic_regex::imbue therefore calls this on a newly made implementation.
    locale_type imbue(locale_type l) { return this->m_ptraits->imbue(l); }
    locale_type getloc() const { return this->m_ptraits->getloc(); }

    // Copies the pattern text that finalize stored behind the match state, so the result does not
    // depend on the program's lifetime. After a failed compile it is empty, even if the text had
    // been stored.
    string_type str() const
    {
        if (this->m_status == 0 && this->m_expression)
            return string_type(this->m_expression, this->m_expression + this->m_expression_len);
        return string_type();
    }
    // Points into the program's own storage and is zero-terminated. The pointer lasts as long as
    // some handle keeps this program, so reassigning the last such handle invalidates it.
    const charT* expression() const { return this->m_status == 0 ? this->m_expression : nullptr; }
    const_iterator begin() const { return this->m_status == 0 ? this->m_expression : nullptr; }
    const_iterator end() const
    {
        // Tests the pointer as well, so that no length is added to null and begin() and end() are
        // then both null.
        return this->m_status == 0 && this->m_expression ? this->m_expression + this->m_expression_len : nullptr;
    }
    flag_type flags() const { return this->m_flags; }
    // Does not look at the status, unlike begin() and end(), so pair it with them only when
    // status() is 0.
    size_type size() const { return size_type(this->m_expression_len); }
    int status() const { return this->m_status; }
    // Counts group 0, the whole expression, as well: link_call_targets sizes its table by this
    // number and gives slot 0 to the first state. For (a)(b) it is 3.
    size_type mark_count() const { return this->m_mark_count; }
    // After fixup_pointers the states link to each other by address inside this storage, so a
    // program cannot be copied byte for byte.
    const re_syntax_base* get_first_state() const { return this->m_first_state; }
    unsigned get_restart_type() const { return this->m_restart_type; }
    // Entry c has bits of mask_both set when a match may begin with code c, for codes 0 to 255.
    // Entry 0 can also carry mask_filled, so test entries against a mask and not against zero.
    const unsigned char* get_map() const { return this->m_startmap; }
    const regex_traits_wrapper<traits>& get_traits() const { return *(this->m_ptraits); }
    // The field is a mask that create_startmap ORs into. A back reference, a call or an abandoned
    // walk sets it too, so true means an empty match could not be ruled out.
    bool can_be_null() const { return this->m_can_be_null != 0; }
    const regex_data<charT, traits>& get_data() const { return *this; }
};

} // namespace re_detail

// A handle is in one of three conditions: no program (m_pimpl null), a program whose compile
// failed (nonzero status), or a usable one. empty() is true for the first two, and members that
// read the program must allow for a null m_pimpl.
template <class charT, class traits = regex_traits<charT>>
class basic_regex : public regbase {
public:
    typedef typename traits::size_type traits_size_type;
    typedef typename traits::string_type traits_string_type;
    typedef charT char_type;
    typedef traits traits_type;
    typedef charT value_type;
    typedef charT& reference;
    typedef const charT& const_reference;
    typedef const charT* const_iterator;
    typedef const_iterator iterator;
    typedef std::ptrdiff_t difference_type;
    typedef std::size_t size_type;
    typedef regex_constants::syntax_option_type flag_type;
    typedef std::locale locale_type;
    typedef std::basic_string<charT> string_type;

    basic_regex() {}
    explicit basic_regex(const charT* p, flag_type f = regex_constants::perl) { assign(p, f); }
    basic_regex(const charT* p1, const charT* p2, flag_type f = regex_constants::perl) { assign(p1, p2, f); }
    // f has no default here because a number as second argument is taken as flags: basic_regex(p,
    // 3) compiles the whole zero-terminated string with flags 3.
    basic_regex(const charT* p, size_type len, flag_type f) { assign(p, len, f); }
    template <class ST, class SA>
    explicit basic_regex(const std::basic_string<charT, ST, SA>& p, flag_type f = regex_constants::perl)
    {
        assign(p, f);
    }
    // Copies the pointer, not the program. Declaring this also suppresses the implicit move
    // operations, so constructing from an rvalue copies as well and leaves the source with its
    // program.
    basic_regex(const basic_regex& that) : m_pimpl(that.m_pimpl) {}
    ~basic_regex() {}

    basic_regex& operator=(const basic_regex& that) { return assign(that); }
    // Compiles with perl flags whatever flags the previous expression had; its traits object, and
    // so its locale, is carried over by do_assign.
    basic_regex& operator=(const charT* ptr) { return assign(ptr); }
    template <class ST, class SA>
    basic_regex& operator=(const std::basic_string<charT, ST, SA>& p)
    {
        return assign(p.data(), p.data() + p.size(), regex_constants::perl);
    }

    basic_regex& assign(const basic_regex& that)
    {
        m_pimpl = that.m_pimpl;
        return *this;
    }
    // A null pointer is taken as the empty pattern, which fails with error_empty.
    basic_regex& assign(const charT* p, flag_type f = regex_constants::perl)
    {
        return assign(p, p ? p + traits::length(p) : p, f);
    }
    // Takes len characters as they are, so a zero character inside the pattern does not end it.
    basic_regex& assign(const charT* p, size_type len, flag_type f) { return assign(p, p + len, f); }
    basic_regex& assign(const charT* p1, const charT* p2, flag_type f = regex_constants::perl)
    {
        return do_assign(p1, p2, f);
    }
    template <class ST, class SA>
    basic_regex& assign(const std::basic_string<charT, ST, SA>& p, flag_type f = regex_constants::perl)
    {
        // finalize copies the text into the program, so p need not outlive the call.
        return assign(p.data(), p.data() + p.size(), f);
    }

    // Compile without throwing; the result is the status (0 on success).
    unsigned set_expression(const charT* p, flag_type f = regex_constants::perl)
    {
        return set_expression(p, p ? p + traits::length(p) : p, f);
    }
    unsigned set_expression(const charT* p1, const charT* p2, flag_type f = regex_constants::perl)
    {
        // With no_throw a failed compile can return normally, and do_assign then installs the
        // failed program. That is how status() on the next line reads this compile's error and not
        // the previous program's result.
        assign(p1, p2, f | regex_constants::no_throw);
        return status();
    }
    template <class ST, class SA>
    unsigned set_expression(const std::basic_string<charT, ST, SA>& p, flag_type f = regex_constants::perl)
    {
        return set_expression(p.data(), p.data() + p.size(), f);
    }

    // Replaces the program by an empty one whose traits use l; the expression must be assigned
    // again before it can match. Returns the new traits object's previous (default) locale.
    locale_type imbue(locale_type l)
    {
        // A new implementation is needed because the current traits object may be shared with
        // other handles, whose locale would change under them. The next do_assign picks up the new
        // traits object from m_pimpl.
        std::shared_ptr<re_detail::basic_regex_implementation<charT, traits>> temp(
            new re_detail::basic_regex_implementation<charT, traits>());
        locale_type result = temp->imbue(l);
        temp.swap(m_pimpl);
        return result;
    }
    // Without a program this is a default-constructed std::locale, a copy of the current global
    // locale.
    locale_type getloc() const { return m_pimpl.get() ? m_pimpl->getloc() : locale_type(); }

    flag_type flags() const { return m_pimpl.get() ? m_pimpl->flags() : 0; }
    flag_type getflags() const { return flags(); }
    string_type str() const { return m_pimpl.get() ? m_pimpl->str() : string_type(); }
    const charT* expression() const { return m_pimpl.get() ? m_pimpl->expression() : nullptr; }
    const_iterator begin() const { return m_pimpl.get() ? m_pimpl->begin() : nullptr; }
    const_iterator end() const { return m_pimpl.get() ? m_pimpl->end() : nullptr; }
    size_type size() const { return m_pimpl.get() ? m_pimpl->size() : 0; }
    size_type max_size() const { return std::numeric_limits<size_type>::max(); }
    bool empty() const { return m_pimpl.get() == nullptr || m_pimpl->status() != 0; }
    size_type mark_count() const { return m_pimpl.get() ? m_pimpl->mark_count() : 0; }
    // A handle that was never assigned reports error_empty, so testing the status alone also
    // catches a missing program.
    int status() const { return m_pimpl.get() ? m_pimpl->status() : regex_constants::error_empty; }
    int error_code() const { return status(); }
    // The names of the named groups in pattern order, each once; empty when there are none.
    std::vector<string_type> group_names() const
    {
        std::vector<string_type> names;
        // empty() comes first because it is what rules out a null m_pimpl. The name table can be
        // null in a good program too, since the creator resets it at the start of a compile.
        if (empty() || !m_pimpl->m_group_names)
            return names;
        for (const auto& entry : m_pimpl->m_group_names->entries()) {
            // A name that a branch reset shares has several entries: a, b, a yields a, b. The
            // search is linear, so the cost grows with the square of the number of names.
            if (std::find(names.begin(), names.end(), entry.name) == names.end())
                names.push_back(entry.name);
        }
        return names;
    }
    // The capture number of the group called name (the first, for a name a branch reset
    // shares), -1 when there is none.
    int group_number(const string_type& name) const
    {
        if (empty() || !m_pimpl->m_group_names)
            return -1;
        return m_pimpl->m_group_names->first_index(name.data(), name.data() + name.size());
    }

    // Orders by program presence, then status, flags and pattern text. Two handles without a
    // program are equal, and so are two failed ones with the same status and flags, as str() is
    // empty for both. The locale is not compared, and equality is textual: a|b differs from b|a.
    int compare(const basic_regex& that) const
    {
        if (m_pimpl.get() == that.m_pimpl.get())
            return 0;
        if (!m_pimpl.get())
            return -1;
        if (!that.m_pimpl.get())
            return 1;
        if (status() != that.status())
            return status() - that.status();
        // Each side is converted to int before subtracting, so that the sign gives the order:
        // flags 2 against 5 yields -3.
        if (flags() != that.flags())
            return static_cast<int>(flags()) - static_cast<int>(that.flags());
        return str().compare(that.str());
    }
    bool operator==(const basic_regex& e) const { return compare(e) == 0; }
    bool operator!=(const basic_regex& e) const { return compare(e) != 0; }
    bool operator<(const basic_regex& e) const { return compare(e) < 0; }
    bool operator>(const basic_regex& e) const { return compare(e) > 0; }
    bool operator<=(const basic_regex& e) const { return compare(e) <= 0; }
    bool operator>=(const basic_regex& e) const { return compare(e) >= 0; }

    // Exchanges the pointers alone, so addresses taken from either program stay valid and now
    // belong to the other handle.
    void swap(basic_regex& that) noexcept { m_pimpl.swap(that.m_pimpl); }

    // For the matcher; each needs a compiled implementation.
    const re_detail::re_syntax_base* get_first_state() const
    {
        // The assert catches a missing program in debug builds. A program that failed to compile
        // passes it, so callers have to check empty() beforehand.
        assert(0 != m_pimpl.get());
        return m_pimpl->get_first_state();
    }
    unsigned get_restart_type() const
    {
        assert(0 != m_pimpl.get());
        return m_pimpl->get_restart_type();
    }
    const unsigned char* get_map() const
    {
        assert(0 != m_pimpl.get());
        return m_pimpl->get_map();
    }
    const regex_traits_wrapper<traits>& get_traits() const
    {
        assert(0 != m_pimpl.get());
        return m_pimpl->get_traits();
    }
    bool can_be_null() const
    {
        assert(0 != m_pimpl.get());
        return m_pimpl->can_be_null();
    }
    const re_detail::regex_data<charT, traits>& get_data() const
    {
        assert(0 != m_pimpl.get());
        return m_pimpl->get_data();
    }

private:
    basic_regex& do_assign(const charT* p1, const charT* p2, flag_type f)
    {
        std::shared_ptr<re_detail::basic_regex_implementation<charT, traits>> temp;
        // An existing program hands its traits object on to the new one; otherwise the
        // implementation starts with default traits.
        if (!m_pimpl.get())
            temp.reset(new re_detail::basic_regex_implementation<charT, traits>());
        else
            temp.reset(new re_detail::basic_regex_implementation<charT, traits>(m_pimpl->m_ptraits));
        // If this throws, temp is destroyed and m_pimpl has not been touched. The old program is
        // still alive here, so p1 and p2 may point into its text, as in e.assign(e.begin(),
        // e.end(), f).
        temp->assign(p1, p2, f);
        // temp now holds the old program and releases it on return, which frees it unless another
        // handle shares it.
        temp.swap(m_pimpl);
        return *this;
    }

    // Null until the first assign or imbue. What it points to may be shared, so change an
    // expression by installing another implementation, not by writing through this pointer.
    std::shared_ptr<re_detail::basic_regex_implementation<charT, traits>> m_pimpl;
};

// Lets an unqualified swap(a, b) find the pointer exchange by argument-dependent lookup.
template <class charT, class traits>
void swap(basic_regex<charT, traits>& e1, basic_regex<charT, traits>& e2) noexcept
{
    e1.swap(e2);
}

typedef basic_regex<char> regex;
typedef basic_regex<wchar_t> wregex;

// The narrow and wide expression types are compiled into the library.
extern template class TAVIX_REGEX_DECL re_detail::basic_regex_creator<char, regex_traits<char>>;
// Code using these instantiations has to link with the library for their out-of-line members.
// Other character or traits types are instantiated from the headers.
extern template class TAVIX_REGEX_DECL re_detail::basic_regex_parser<char, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL re_detail::basic_regex_implementation<char, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL basic_regex<char, regex_traits<char>>;
extern template class TAVIX_REGEX_DECL re_detail::basic_regex_creator<wchar_t, regex_traits<wchar_t>>;
extern template class TAVIX_REGEX_DECL re_detail::basic_regex_parser<wchar_t, regex_traits<wchar_t>>;
extern template class TAVIX_REGEX_DECL re_detail::basic_regex_implementation<wchar_t, regex_traits<wchar_t>>;
extern template class TAVIX_REGEX_DECL basic_regex<wchar_t, regex_traits<wchar_t>>;

} // namespace tavix

#endif
