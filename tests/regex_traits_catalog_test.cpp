// SPDX-License-Identifier: MIT
// Message catalogs and the per-locale implementation cache of the locale-based traits. Catalogs
// come from a test-only std::messages facet installed into each locale, so nothing depends on
// catalog files on the machine; every locale built here is a fresh cache key.
#include <tavix/regex/v4/cpp_regex_traits.hpp>
#include <tavix/regex/v4/regex_traits.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <locale>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tavix::regex_constants;
using tavix::re_detail::cpp_regex_traits_implementation;
using tavix::re_detail::testing_only_traits_cache_size;

template <class charT>
using traits_type = tavix::regex_traits_wrapper<tavix::regex_traits<charT>>;

template <class charT>
std::basic_string<charT> str(const char* s)
{
    return std::basic_string<charT>(s, s + std::strlen(s));
}

struct catalog_counters {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

// Set 0 of one catalog: message number to text.
typedef std::map<int, std::string> catalog_text;

// A messages facet serving the catalogs it was given: open by name (negative for any other
// name), get by set and number with the caller's default for absent messages. Optionally throws
// when one message number is asked for (throw_on), or from close (throw_on == close_throws).
constexpr int close_throws = -2;

template <class charT>
class test_messages : public std::messages<charT> {
public:
    typedef typename std::messages<charT>::catalog catalog;
    typedef typename std::messages<charT>::string_type string_type;

    test_messages(std::map<std::string, catalog_text> catalogs, std::shared_ptr<catalog_counters> counters,
                  int throw_on = -1)
        : m_counters(std::move(counters)), m_throw_on(throw_on)
    {
        for (const auto& c : catalogs) {
            m_names.push_back(c.first);
            m_texts.push_back(c.second);
        }
    }

protected:
    catalog do_open(const std::string& name, const std::locale&) const override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == name) {
                ++m_counters->opens;
                return static_cast<catalog>(i);
            }
        }
        return -1;
    }

    string_type do_get(catalog cat, int set, int msgid, const string_type& dflt) const override
    {
        if (msgid == m_throw_on)
            throw std::runtime_error("catalog read failed");
        if (cat < 0 || static_cast<std::size_t>(cat) >= m_texts.size() || set != 0)
            return dflt;
        const auto pos = m_texts[cat].find(msgid);
        return pos == m_texts[cat].end() ? dflt : str<charT>(pos->second.c_str());
    }

    void do_close(catalog) const override
    {
        ++m_counters->closes;
        if (m_throw_on == close_throws)
            throw std::runtime_error("catalog close failed");
    }

private:
    std::vector<std::string> m_names;
    std::vector<catalog_text> m_texts;
    std::shared_ptr<catalog_counters> m_counters;
    int m_throw_on;
};

const char* const catalog_name = "tavix-test-catalog";

// A fresh locale (a new cache key) whose messages facet serves catalog_name with the given text.
template <class charT>
std::locale catalog_locale(const catalog_text& text, std::shared_ptr<catalog_counters> counters = nullptr,
                           int throw_on = -1)
{
    if (!counters)
        counters = std::make_shared<catalog_counters>();
    std::map<std::string, catalog_text> catalogs{{catalog_name, text}};
    return std::locale(std::locale::classic(), new test_messages<charT>(catalogs, counters, throw_on));
}

template <class charT>
traits_type<charT> traits_for(const std::locale& l)
{
    traits_type<charT> t;
    t.imbue(l);
    return t;
}

// Sets the catalog name of charT for one test and clears it afterwards.
template <class charT>
class catalog_test : public ::testing::Test {
protected:
    void SetUp() override { tavix::cpp_regex_traits<charT>::catalog_name(catalog_name); }
    void TearDown() override { tavix::cpp_regex_traits<charT>::catalog_name(""); }

    std::basic_string<charT> s(const char* text) const { return str<charT>(text); }
};

typedef ::testing::Types<char, wchar_t> char_types;
TYPED_TEST_SUITE(catalog_test, char_types);

TYPED_TEST(catalog_test, catalog_reassigns_syntax_roles)
{
    const TypeParam open_set = '[', less = '<', open_mark = '(', at = '@';
    struct case_t {
        catalog_text text;
        int role_of_less;
        int role_of_at;
    } const cases[] = {
        // Message 20 empty: '<' keeps role 9 from message 9.
        {{{9, "[<"}, {20, ""}}, syntax_open_set, 0},
        // Message 20 absent: its default "<" applies and, being later, overwrites role 9.
        {{{9, "[<"}}, escape_type_left_word, 0},
        // A character without a default role can be given one.
        {{{3, "$@"}}, escape_type_left_word, syntax_dollar},
    };
    for (const case_t& c : cases) {
        const auto t = traits_for<TypeParam>(catalog_locale<TypeParam>(c.text));
        EXPECT_EQ(t.syntax_type(open_set), syntax_open_set);
        EXPECT_EQ(t.syntax_type(less), c.role_of_less);
        EXPECT_EQ(t.escape_syntax_type(less), c.role_of_less);
        EXPECT_EQ(t.syntax_type(at), c.role_of_at);
        EXPECT_EQ(t.syntax_type(open_mark), syntax_open_mark);
    }
}

TYPED_TEST(catalog_test, catalog_translates_error_messages)
{
    const auto t = traits_for<TypeParam>(catalog_locale<TypeParam>({{212, "Kein Speicher"}, {207, "Klammer ["}}));
    EXPECT_EQ(t.error_string(error_space), "Kein Speicher");
    EXPECT_EQ(t.error_string(error_brack), "Klammer [");
    EXPECT_EQ(t.error_string(error_paren), "Unmatched ( or \\(");
    EXPECT_EQ(t.error_string(static_cast<error_type>(99)), "Unknown error");
    // The matcher's resource errors carry the catalog's text.
    try {
        tavix::re_detail::raise_error(t, error_space);
        FAIL() << "raise_error returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Kein Speicher");
    }
}

TYPED_TEST(catalog_test, catalog_adds_class_names)
{
    typedef cpp_regex_traits_implementation<TypeParam> impl;
    const auto t = traits_for<TypeParam>(
        catalog_locale<TypeParam>({{300, "alphanum"}, {305, "klein"}, {312, "under"}, {313, "wide"}, {311, "alpha"}}));
    auto cls = [&](const char* name) {
        const auto n = str<TypeParam>(name);
        return t.lookup_classname(n.data(), n.data() + n.size());
    };
    EXPECT_EQ(cls("alphanum"), static_cast<typename impl::char_class_type>(std::ctype_base::alnum));
    EXPECT_EQ(cls("KLEIN"), static_cast<typename impl::char_class_type>(std::ctype_base::lower));
    // A catalog name wins over a built-in name with the same text.
    EXPECT_EQ(cls("alpha"), impl::mask_blank);
    EXPECT_EQ(cls("digit"), static_cast<typename impl::char_class_type>(std::ctype_base::digit));
    // Unlike the built-in "word", message 312 is the underscore alone.
    EXPECT_EQ(cls("under"), impl::mask_word);
    EXPECT_TRUE(t.isctype('_', cls("under")));
    EXPECT_FALSE(t.isctype('a', cls("under")));
    EXPECT_EQ(cls("wide"), impl::mask_unicode);
    EXPECT_EQ(cls("nothing"), 0u);
}

TYPED_TEST(catalog_test, every_opened_catalog_is_closed)
{
    auto counters = std::make_shared<catalog_counters>();
    const auto t = traits_for<TypeParam>(catalog_locale<TypeParam>({{1, "("}}, counters));
    EXPECT_GT(counters->opens.load(), 0);
    EXPECT_EQ(counters->closes.load(), counters->opens.load());
}

TYPED_TEST(catalog_test, unopenable_catalog_fails_and_caches_nothing)
{
    const std::locale cached = catalog_locale<TypeParam>({});
    traits_type<TypeParam> t = traits_for<TypeParam>(cached);
    const std::locale fresh = catalog_locale<TypeParam>({});
    tavix::cpp_regex_traits<TypeParam>::catalog_name("no-such-catalog");
    const std::size_t entries = testing_only_traits_cache_size<TypeParam>();

    try {
        t.imbue(fresh);
        FAIL() << "imbue succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to open message catalog: no-such-catalog");
    }
    {
        // Default construction takes the global locale, here one not cached yet.
        const std::locale previous = std::locale::global(fresh);
        EXPECT_THROW(traits_type<TypeParam>(), std::runtime_error);
        std::locale::global(previous);
    }
    // The failed imbue left the traits object as it was.
    EXPECT_EQ(&std::use_facet<std::messages<TypeParam>>(t.getloc()), &std::use_facet<std::messages<TypeParam>>(cached));
    EXPECT_EQ(testing_only_traits_cache_size<TypeParam>(), entries);

    // A locale already cached keeps what it loaded.
    const auto again = traits_for<TypeParam>(cached);
    EXPECT_EQ(again.syntax_type('('), syntax_open_mark);

    // Once the name is fixed, the same locale loads.
    tavix::cpp_regex_traits<TypeParam>::catalog_name(catalog_name);
    EXPECT_NO_THROW(traits_for<TypeParam>(fresh));
}

TYPED_TEST(catalog_test, failure_while_reading_closes_the_catalog_and_caches_nothing)
{
    auto counters = std::make_shared<catalog_counters>();
    const traits_type<TypeParam> global; // traits_for starts from the global locale's implementation
    for (int message : {5, 203, 305}) {
        const std::locale l = catalog_locale<TypeParam>({}, counters, message);
        const std::size_t entries = testing_only_traits_cache_size<TypeParam>();
        EXPECT_THROW(traits_for<TypeParam>(l), std::runtime_error) << message;
        EXPECT_EQ(counters->closes.load(), counters->opens.load()) << message;
        EXPECT_EQ(testing_only_traits_cache_size<TypeParam>(), entries) << message;
        // Nothing was cached, so asking again retries (and fails again).
        EXPECT_THROW(traits_for<TypeParam>(l), std::runtime_error) << message;
    }
}

TYPED_TEST(catalog_test, failure_to_close_a_read_catalog_is_harmless)
{
    const auto t = traits_for<TypeParam>(catalog_locale<TypeParam>({{212, "Kein Speicher"}}, nullptr, close_throws));
    EXPECT_EQ(t.error_string(error_space), "Kein Speicher");
}

TYPED_TEST(catalog_test, catalog_name_is_seen_by_new_implementations_only)
{
    tavix::cpp_regex_traits<TypeParam>::catalog_name("");
    const std::locale l = catalog_locale<TypeParam>({{9, "@"}});
    EXPECT_EQ(traits_for<TypeParam>(l).syntax_type('@'), 0);

    EXPECT_EQ(tavix::cpp_regex_traits<TypeParam>::catalog_name(catalog_name), "");
    EXPECT_EQ(tavix::cpp_regex_traits<TypeParam>::get_catalog_name(), catalog_name);
    EXPECT_EQ(traits_for<TypeParam>(l).syntax_type('@'), 0); // cached before the name was set
    EXPECT_EQ(traits_for<TypeParam>(catalog_locale<TypeParam>({{9, "@"}})).syntax_type('@'), syntax_open_set);
}

TEST(catalog_name_test, each_character_type_has_its_own_name)
{
    tavix::cpp_regex_traits<char>::catalog_name("narrow-only");
    EXPECT_EQ(tavix::cpp_regex_traits<char>::get_catalog_name(), "narrow-only");
    EXPECT_EQ(tavix::cpp_regex_traits<wchar_t>::get_catalog_name(), "");
    EXPECT_EQ(tavix::cpp_regex_traits<char>::catalog_name(""), "narrow-only");
}

// The cache: one implementation per locale, capacity 5, least recently used first out, and
// nothing evicted that a traits object still holds. Constructions are counted through the
// catalog opens of each locale's own messages facet.
class traits_cache_test : public catalog_test<char> {
protected:
    struct key {
        std::locale loc;
        std::shared_ptr<catalog_counters> counters;
        int constructions() const { return counters->opens.load() / 2; } // layer and implementation
    };

    static std::vector<key> make_keys(int n)
    {
        std::vector<key> keys;
        for (int i = 0; i < n; ++i) {
            auto counters = std::make_shared<catalog_counters>();
            keys.push_back({catalog_locale<char>({}, counters), counters});
        }
        return keys;
    }

    // The cache itself: a traits object would also hold the global locale's implementation.
    static std::shared_ptr<const cpp_regex_traits_implementation<char>> get(const std::locale& l)
    {
        return tavix::re_detail::create_cpp_regex_traits<char>(l);
    }
};

TEST_F(traits_cache_test, same_locale_shares_one_implementation)
{
    const auto keys = make_keys(1);
    const auto a = get(keys[0].loc);
    const std::size_t entries = testing_only_traits_cache_size<char>();
    const auto b = get(keys[0].loc);
    const auto c = get(std::locale(keys[0].loc)); // a copy of a locale is the same key
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(keys[0].constructions(), 1);
    EXPECT_EQ(testing_only_traits_cache_size<char>(), entries);
}

TEST_F(traits_cache_test, least_recently_used_is_evicted_first)
{
    const auto keys = make_keys(7);
    {
        std::vector<std::shared_ptr<const cpp_regex_traits_implementation<char>>> held;
        for (int i = 0; i < 6; ++i)
            held.push_back(get(keys[i].loc));
        // All six are in use, so none may go.
        EXPECT_EQ(testing_only_traits_cache_size<char>(), 6u);
    }
    get(keys[0].loc); // a hit makes key 0 most recently used
    EXPECT_EQ(keys[0].constructions(), 1);

    get(keys[6].loc); // 7 entries: the two least recently used (1 and 2) go
    EXPECT_EQ(testing_only_traits_cache_size<char>(), 5u);

    for (int i : {0, 3, 4, 5, 6}) {
        get(keys[i].loc);
        EXPECT_EQ(keys[i].constructions(), 1) << "key " << i;
    }
    get(keys[1].loc);
    EXPECT_EQ(keys[1].constructions(), 2);
    EXPECT_EQ(testing_only_traits_cache_size<char>(), 5u);
}

TEST_F(traits_cache_test, held_implementation_survives_eviction)
{
    const auto keys = make_keys(6);
    const auto oldest = get(keys[0].loc);
    for (int i = 1; i < 6; ++i)
        get(keys[i].loc);
    // Key 0 is least recently used but held; key 1 went in its place.
    EXPECT_EQ(testing_only_traits_cache_size<char>(), 5u);
    get(keys[0].loc);
    EXPECT_EQ(keys[0].constructions(), 1);
    EXPECT_EQ(oldest->syntax_type('('), syntax_open_mark);
    get(keys[1].loc);
    EXPECT_EQ(keys[1].constructions(), 2);
}

} // namespace
