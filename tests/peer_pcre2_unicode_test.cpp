// SPDX-License-Identifier: MIT
// unicode_regex_traits against PCRE2 in UTF mode: the class of every \p{..} name both know (general
// categories, groups, scripts, binary properties), and caseless equality of a code point with its
// simple case mappings, over all code points below U+3400 and a stride above. Known differences,
// not compared here:
// - \w, \s and the POSIX classes: PCRE2 builds them from categories (its \w is L, N and the
//   underscore, without marks and Join_Control), here they follow the Unicode properties.
// - \p{Common} and \p{Inherited}: a bare script name means the script extensions here, as in
//   Perl, so U+060C ARABIC COMMA (script Common, extensions Arabic, Syriac, ...) is not Common;
//   PCRE2 matches these two by script. Not compared.
// - Surrogates: not encodable in UTF-8, so skipped.
// - When the two Unicode versions differ, code points unassigned in either are skipped, and the
//   binary properties, whose derivations change between versions (U+0C04 became Alphabetic in
//   15.0), are not compared.
#include <tavix/regex.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef TAVIX_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace {

#ifdef TAVIX_HAVE_PCRE2

typedef tavix::unicode_regex_traits<wchar_t> traits_type;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const char32_t stride = 97;
#else
const char32_t stride = 13;
#endif

std::string utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// One compiled PCRE2 pattern in UTF mode, anchored at both ends.
class peer {
public:
    explicit peer(const std::string& pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const std::string whole = "^(?:" + pattern + ")$";
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(whole.c_str()), whole.size(), PCRE2_UTF, &error,
                               &offset, nullptr);
        if (m_code)
            m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~peer()
    {
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
    }
    peer(const peer&) = delete;
    peer& operator=(const peer&) = delete;

    bool ok() const { return m_code != nullptr; }
    bool matches(char32_t c) const
    {
        const std::string s = utf8(c);
        return pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, m_data, nullptr) >= 0;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
};

bool same_unicode_version()
{
    char version[32] = {};
    pcre2_config(PCRE2_CONFIG_UNICODE_VERSION, version);
    return std::strcmp(version, tavix::unicode::version()) == 0;
}

std::vector<char32_t> sample_code_points()
{
    const bool same_version = same_unicode_version();
    const peer unassigned("\\p{Cn}");
    std::vector<char32_t> codes;
    for (char32_t c = 0; c <= tavix::unicode::max_code_point; c += (c < 0x3400 ? 1 : stride)) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (!same_version && (unassigned.matches(c) || tavix::unicode::category_of(c) == tavix::unicode::category::Cn))
            continue;
        codes.push_back(c);
    }
    return codes;
}

TEST(peer_pcre2_unicode_test, properties_agree)
{
    std::vector<std::string> names = {"L",  "L&", "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",
                                      "Nd", "Nl", "No", "P",  "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "S",
                                      "Sm", "Sc", "Sk", "So", "Z",  "Zs", "Zl", "Zp", "C",  "Cc", "Cf", "Co",
                                      "Cn", "Any"};
    if (same_unicode_version())
        names.insert(names.end(), {"Alphabetic", "White_Space", "Lowercase", "Uppercase", "Grapheme_Extend",
                                   "Join_Control", "Hex_Digit"});
    for (std::uint16_t s = 1; s < tavix::unicode::script_count(); ++s) {
        const std::string name = tavix::unicode::script_name(s);
        if (name != "Common" && name != "Inherited")
            names.push_back(name);
    }
    const std::vector<char32_t> codes = sample_code_points();
    const traits_type t;
    unsigned compared = 0;
    for (const std::string& name : names) {
        for (const bool negated : {false, true}) {
            const std::string escape = std::string(negated ? "\\P{" : "\\p{") + name + "}";
            const peer p(escape);
            if (!p.ok())
                continue; // a name this PCRE2 does not know
            const std::wstring wide(name.begin(), name.end());
            const traits_type::char_class_type mask = t.lookup_property(wide.data(), wide.data() + wide.size(), negated);
            ASSERT_NE(mask, traits_type::char_class_type()) << escape;
            for (char32_t c : codes)
                ASSERT_EQ(t.isctype(static_cast<wchar_t>(c), mask), p.matches(c)) << escape << " U+" << std::hex << c;
            ++compared;
        }
    }
    EXPECT_GE(compared, 2 * 37u); // the categories at least
}

TEST(peer_pcre2_unicode_test, caseless_equality_agrees)
{
    const std::vector<char32_t> codes = sample_code_points();
    const traits_type t;
    for (char32_t c : codes) {
        const char32_t fold = tavix::unicode::simple_fold(c);
        const char32_t mapped[] = {tavix::unicode::simple_upper(c), tavix::unicode::simple_lower(c),
                                   tavix::unicode::simple_title(c), fold};
        bool differs = false;
        for (char32_t m : mapped)
            differs = differs || m != c;
        if (!differs)
            continue;
        char hex[32];
        std::snprintf(hex, sizeof hex, "(?i)\\x{%lx}", static_cast<unsigned long>(c));
        const peer p(hex);
        ASSERT_TRUE(p.ok()) << hex;
        for (char32_t m : mapped) {
            if (m >= 0xD800 && m <= 0xDFFF)
                continue;
            const bool here = t.translate(static_cast<wchar_t>(m), true) == t.translate(static_cast<wchar_t>(c), true);
            ASSERT_EQ(here, p.matches(m)) << hex << " against U+" << std::hex << m;
        }
    }
}

#else

TEST(peer_pcre2_unicode_test, properties_agree) { GTEST_SKIP() << "PCRE2 not available"; }

#endif

} // namespace
