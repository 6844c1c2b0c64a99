// SPDX-License-Identifier: MIT
// The expression object: construction and assignment, sharing of one compiled implementation,
// comparison, the strong guarantee of a failed assignment, no_throw, imbue, the option names at
// class scope, and the layout of a finished program.
#include "compile_support.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <locale>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using tavix::regex;
using tavix::wregex;

TEST(basic_regex_test, default_constructed_is_empty)
{
    const regex e;
    EXPECT_EQ(e.status(), error_empty);
    EXPECT_EQ(e.error_code(), error_empty);
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.mark_count(), 0u);
    EXPECT_EQ(e.str(), "");
    EXPECT_EQ(e.flags(), 0u);
    EXPECT_EQ(e.getflags(), 0u);
    EXPECT_EQ(e.size(), 0u);
    EXPECT_EQ(e.expression(), nullptr);
    EXPECT_EQ(e.begin(), nullptr);
    EXPECT_EQ(e.end(), nullptr);
    EXPECT_EQ(e.getloc(), std::locale());
    EXPECT_EQ(e.max_size(), static_cast<regex::size_type>(-1));
}

TEST(basic_regex_test, empty_pattern_fails_with_error_empty)
{
    try {
        regex e("");
        FAIL() << "compiled";
    } catch (const tavix::regex_error& x) {
        EXPECT_EQ(x.code(), error_empty);
        EXPECT_EQ(x.position(), 0);
    }
    const regex quiet("", no_throw);
    EXPECT_EQ(quiet.status(), error_empty);
    EXPECT_TRUE(quiet.empty());
    // A null pattern is the empty pattern, not a crash.
    regex e;
    EXPECT_EQ(e.set_expression(static_cast<const char*>(nullptr)), unsigned(error_empty));
    EXPECT_THROW(regex(static_cast<const char*>(nullptr)), tavix::regex_error);
}

TEST(basic_regex_test, compiled_expression_reports_its_pattern)
{
    const regex e("a+b");
    EXPECT_EQ(e.status(), 0);
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(e.str(), "a+b");
    EXPECT_EQ(e.size(), 3u);
    EXPECT_STREQ(e.expression(), "a+b");
    EXPECT_EQ(std::string(e.begin(), e.end()), "a+b");
    EXPECT_EQ(e.flags(), perl);
    EXPECT_EQ(e.mark_count(), 1u);
    // A pattern given with a length may hold a zero character.
    const char text[] = {'a', '\0', 'b'};
    const regex z(text, 3, perl);
    EXPECT_EQ(z.size(), 3u);
    EXPECT_EQ(z.str(), std::string(text, 3));
    EXPECT_EQ(compile_support::summary(z), "literal \"a\\x00b\" | match");
}

TEST(basic_regex_test, constructors_and_assignments_agree)
{
    const std::string p = "x(y)";
    const regex from_string(p, icase);
    const regex from_range(p.data(), p.data() + p.size(), icase);
    const regex from_length(p.data(), p.size(), icase);
    regex assigned;
    assigned.assign(p, icase);
    regex by_operator;
    by_operator = p.c_str();
    for (const regex* e : {&from_string, &from_range, &from_length, static_cast<const regex*>(&assigned)}) {
        EXPECT_EQ(e->str(), p);
        EXPECT_EQ(e->flags(), icase);
        EXPECT_EQ(e->mark_count(), 2u);
        EXPECT_EQ(*e, from_string);
    }
    EXPECT_EQ(by_operator.flags(), perl);
    EXPECT_NE(by_operator, from_string); // options differ
}

TEST(basic_regex_test, mark_count_counts_capturing_groups)
{
    EXPECT_EQ(regex("(a)(b)").mark_count(), 3u);
    EXPECT_EQ(regex("(a)(b)", nosubs).mark_count(), 1u);
    EXPECT_EQ(regex("(?:a)(?=b)(?<=c)(?>d)(?i)").mark_count(), 1u);
    EXPECT_EQ(regex("((a)|(b))*").mark_count(), 4u);
    // nosubs turns every group into a non-capturing one.
    EXPECT_EQ(compile_support::summary(regex("(a)", nosubs)), "startmark index=0 | literal \"a\" | endmark index=0 | match");
}

TEST(basic_regex_test, copies_share_one_implementation)
{
    const regex a("ab*");
    const regex b(a);
    regex c;
    c = a;
    regex d;
    d.assign(a);
    EXPECT_EQ(&a.get_data(), &b.get_data());
    EXPECT_EQ(&a.get_data(), &c.get_data());
    EXPECT_EQ(&a.get_data(), &d.get_data());
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_TRUE(a == c);
}

TEST(basic_regex_test, compare_orders_by_presence_status_options_then_text)
{
    const regex none;
    const regex ab("ab");
    EXPECT_EQ(none.compare(regex()), 0); // neither has an implementation
    EXPECT_EQ(none.compare(ab), -1);
    EXPECT_EQ(ab.compare(none), 1);
    // Compiled separately from the same pattern and options: equal by text.
    EXPECT_EQ(ab.compare(regex("ab")), 0);
    EXPECT_NE(&ab.get_data(), &regex("ab").get_data());
    EXPECT_LT(ab.compare(regex("ac")), 0);
    EXPECT_GT(regex("ac").compare(ab), 0);
    EXPECT_EQ(ab.compare(regex("ab", icase)), int(perl) - int(icase));
    const regex failed("(", no_throw);
    EXPECT_EQ(failed.compare(regex("(", no_throw)), 0);
    EXPECT_EQ(ab.compare(failed), 0 - int(error_paren));
    EXPECT_TRUE(ab < regex("ac"));
    EXPECT_TRUE(ab <= regex("ab"));
    EXPECT_TRUE(regex("ac") > ab);
    EXPECT_TRUE(regex("ac") >= ab);
    EXPECT_TRUE(ab != regex("ac"));
}

TEST(basic_regex_test, failed_assignment_keeps_the_old_program)
{
    regex e("abc");
    const void* program = &e.get_data();
    EXPECT_THROW(e.assign("a(b"), tavix::regex_error);
    EXPECT_EQ(&e.get_data(), program);
    EXPECT_EQ(e.str(), "abc");
    EXPECT_EQ(e.status(), 0);
    // A failure found by the final analysis leaves it too.
    EXPECT_THROW(e.assign("(?<=a*)b"), tavix::regex_error);
    EXPECT_EQ(&e.get_data(), program);
    // Without exceptions the failed program replaces the old one.
    EXPECT_EQ(e.set_expression("a(b"), unsigned(error_paren));
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.str(), "");
    EXPECT_EQ(e.set_expression("(?<=a*)b"), unsigned(error_brack));
    EXPECT_EQ(e.set_expression("x|y"), 0u);
    EXPECT_EQ(e.str(), "x|y");
    EXPECT_EQ(e.flags(), no_throw);
}

TEST(basic_regex_test, swap_exchanges_programs)
{
    regex a("a");
    regex b("b+");
    regex none;
    a.swap(b);
    EXPECT_EQ(a.str(), "b+");
    EXPECT_EQ(b.str(), "a");
    swap(a, none);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(none.str(), "b+");
}

// A locale that is not the default one, told apart by identity. The traits share one
// implementation per ctype and messages facet, so the mark is a ctype facet of its own.
std::locale marked_locale()
{
    struct marked_ctype : std::ctype<char> {
    };
    static const std::locale l(std::locale::classic(), new marked_ctype);
    return l;
}

TEST(basic_regex_test, imbue_empties_the_expression_and_later_compiles_use_the_locale)
{
    regex e("abc");
    const std::locale l = marked_locale();
    ASSERT_FALSE(l == std::locale());
    EXPECT_EQ(e.imbue(l), std::locale()); // the new traits object's previous locale
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.status(), error_empty);
    EXPECT_EQ(e.str(), "");
    EXPECT_EQ(e.getloc(), l);
    e.assign("x*");
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.getloc(), l);
    EXPECT_EQ(e.get_traits().getloc(), l);
    // Reassigning a copy keeps the traits object, and with it the locale.
    regex copy(e);
    copy.assign("y");
    EXPECT_EQ(copy.getloc(), l);
    // A fresh expression uses the default locale.
    EXPECT_EQ(regex("y").getloc(), std::locale());
}

TEST(basic_regex_test, option_names_at_class_scope)
{
    EXPECT_EQ(regex::icase, icase);
    EXPECT_EQ(regex::nosubs, nosubs);
    EXPECT_EQ(regex::no_throw, no_throw);
    EXPECT_EQ(regex::extended, 0x210300u);
    EXPECT_EQ(regex::basic, 0x210001u);
    EXPECT_EQ(wregex::perl, 0u);
    EXPECT_EQ(wregex::literal, 2u);
    EXPECT_EQ(regex("a", regex::icase | regex::nosubs).flags(), icase | nosubs);
}

TEST(basic_regex_test, literal_syntax_makes_the_whole_pattern_one_literal)
{
    EXPECT_EQ(compile_support::summary(regex("a.b*(", literal)), "literal \"a.b*(\" | match");
    EXPECT_EQ(compile_support::summary(regex("A.B", literal | icase)), "literal \"a.b\" | match");
    EXPECT_EQ(compile_support::summary(wregex(L"x y\\", literal | free_spacing)), "literal \"x y\\\\\" | match");
    EXPECT_EQ(regex("", literal | no_throw).status(), error_empty);
}

// The layout every program shares: aligned records linked by pointer, one final match state
// (the only one without a next), then the zero-terminated pattern copy inside the same buffer.
template <class charT>
void check_layout(const tavix::basic_regex<charT>& e)
{
    typedef tavix::re_detail::regex_data<charT, tavix::regex_traits<charT>> data_type;
    const data_type& d = e.get_data();
    const unsigned char* base = static_cast<const unsigned char*>(d.m_data.data());
    const unsigned char* limit = base + d.m_data.size();
    ASSERT_EQ(static_cast<const void*>(d.m_first_state), static_cast<const void*>(base));
    const tavix::re_detail::re_syntax_base* last = nullptr;
    for (const tavix::re_detail::re_syntax_base* s = d.m_first_state; s; s = s->next.p) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
        ASSERT_TRUE(p >= base && p < limit);
        EXPECT_EQ(std::size_t(p - base) % tavix::re_detail::padding_size, 0u);
        if (s->next.p) {
            EXPECT_NE(s->type, tavix::re_detail::syntax_element_match);
        }
        last = s;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->type, tavix::re_detail::syntax_element_match);
    const charT* text = reinterpret_cast<const charT*>(last + 1);
    EXPECT_EQ(d.m_expression, text);
    EXPECT_EQ(std::basic_string<charT>(text, text + d.m_expression_len), e.str());
    EXPECT_EQ(text[d.m_expression_len], charT(0));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(text + d.m_expression_len + 1), limit);
}

TEST(basic_regex_test, program_layout)
{
    for (const char* p : {"a", "abc*", "(a)|b", "[a-z]+x(?<=x)", "(?(1)a|b)\\d{2,5}", "(?i)a(?-i)b|c"}) {
        SCOPED_TRACE(p);
        check_layout(regex(p));
        check_layout(wregex(compile_support::widen(p)));
    }
    const regex a("a");
    EXPECT_EQ(compile_support::summary(a), "literal \"a\" | match");
    EXPECT_EQ(a.mark_count(), 1u);
}

// What the matcher reads from an expression before its first attempt: the restart type picks
// the positions worth an attempt, the start map and can-be-null skip the rest, and the first
// state is where each attempt begins. Every position where an anchored attempt succeeds must be
// one they admit, and the search must find the first of them.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool admitted(const regex& e, const std::string& t, std::size_t pos)
{
    const bool at_end = pos == t.size();
    const bool map_admits = at_end ? e.can_be_null()
                                   : (e.get_map()[static_cast<unsigned char>(t[pos])] & tavix::re_detail::mask_both) != 0;
    switch (e.get_restart_type()) {
    case tavix::re_detail::restart_buf:
    case tavix::re_detail::restart_continue:
        return pos == 0;
    case tavix::re_detail::restart_line:
        return pos == 0 || (std::strchr("\n\f\r", t[pos - 1]) && map_admits);
    case tavix::re_detail::restart_word:
        return pos == 0 || (!at_end && !is_word_char(t[pos - 1]) && is_word_char(t[pos]) && map_admits);
    default:
        return map_admits;
    }
}

// (position, length) of a match that starts exactly at pos, or (-1, -1).
std::pair<long, long> attempt_at(const regex& e, const std::string& t, std::size_t pos)
{
    tavix::match_results<std::string::const_iterator> m;
    const match_flag_type f = match_continuous | (pos ? match_prev_avail : match_default);
    if (tavix::regex_search(t.begin() + pos, t.end(), m, e, f))
        return {long(pos), long(m.length(0))};
    return {-1, -1};
}

struct accessor_case {
    const char* pattern;
    unsigned restart_type;
    bool can_be_null;
    tavix::re_detail::syntax_element_type first_kind; // after any group marks
};

TEST(basic_regex_test, accessors_admit_every_match_start)
{
    using namespace tavix::re_detail;
    const accessor_case cases[] = {
        {"abc", restart_any, false, syntax_element_literal},
        {"a*b", restart_any, false, syntax_element_char_rep},
        {"a?", restart_any, true, syntax_element_char_rep},
        {"$", restart_any, true, syntax_element_end_line},
        {"(?i)b[a-c]", restart_any, false, syntax_element_toggle_case},
        {"(\\bab)", restart_any, false, syntax_element_word_boundary},
        {"(?:^|x)b", restart_any, false, syntax_element_alt},
        {"^ab", restart_line, false, syntax_element_start_line},
        {"(^b)", restart_line, false, syntax_element_start_line},
        {"^", restart_line, true, syntax_element_start_line},
        {"\\<ab", restart_word, false, syntax_element_word_start},
        {"\\<", restart_word, true, syntax_element_word_start},
        {"\\Aab", restart_buf, false, syntax_element_buffer_start},
        {"\\Gab", restart_continue, false, syntax_element_restart_continue},
    };
    const char* texts[] = {"", "ab", "xab", "xab\nab", "a b\rab", "AB ab", "\fab", "b", "_ab ab", "x\n", "xyb"};
    for (const accessor_case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const regex e(c.pattern);
        EXPECT_EQ(e.get_restart_type(), c.restart_type);
        EXPECT_EQ(e.can_be_null(), c.can_be_null);
        const re_syntax_base* s = e.get_first_state();
        while (s->type == syntax_element_startmark || s->type == syntax_element_endmark)
            s = s->next.p;
        EXPECT_EQ(s->type, c.first_kind);
        // An attempt anchored further on would take its own start for the text's start.
        const bool only_at_start = c.restart_type == restart_buf || c.restart_type == restart_continue;
        for (const char* text : texts) {
            const std::string t = text;
            SCOPED_TRACE("on \"" + t + "\"");
            std::pair<long, long> first(-1, -1);
            for (std::size_t pos = 0; pos <= (only_at_start ? 0 : t.size()); ++pos) {
                const std::pair<long, long> here = attempt_at(e, t, pos);
                if (here.first < 0)
                    continue;
                EXPECT_TRUE(admitted(e, t, pos)) << "a match starts at " << pos;
                if (first.first < 0)
                    first = here;
            }
            tavix::smatch m;
            const std::pair<long, long> found =
                tavix::regex_search(t, m, e) ? std::make_pair(long(m.position(0)), long(m.length(0))) : std::make_pair(-1L, -1L);
            EXPECT_EQ(found, first);
        }
    }
}

// Compiling touches process-wide state only through the traits cache, and copies share one
// immutable implementation: threads compiling and copying at once get the programs a single
// thread gets.
TEST(basic_regex_threads, concurrent_compiles_and_copies)
{
    const char* const patterns[] = {"a(b|c)*d", "[[:alpha:]_][[:alnum:]_]*", "(?i)x(?-i)y|z{2,5}",
                                    "(?<=ab)c(?=d)", "\\d+(?:\\.\\d*)?", "(a)(?(1)b|c)\\1"};
    std::vector<std::string> expected;
    for (const char* p : patterns)
        expected.push_back(compile_support::summary(regex(p)));
    const regex shared("(x+)+y");
    const std::string shared_summary = compile_support::summary(shared);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    if (round % 2) {
                        const wregex w(compile_support::widen(patterns[i]));
                        if (w.status() != 0)
                            ++mismatches[t];
                    } else if (compile_support::summary(regex(patterns[i])) != expected[i]) {
                        ++mismatches[t];
                    }
                }
                const regex copy(shared);
                if (compile_support::summary(copy) != shared_summary)
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

} // namespace
