// SPDX-License-Identifier: MIT
// unicode_regex_traits against PCRE2 in UTF mode: the class of every \p{..} name both know (general
// categories, groups, scripts, binary properties), and caseless equality of a code point with its
// simple case mappings, over all code points below U+3400 and a stride above, and the first match
// of generated expressions over an alphabet of troublesome code points. Known differences,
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
const char32_t stride = 31;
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

// Generated expressions over an alphabet of code points that trip engines up (case triples,
// title case, 4-byte characters, marks, a character with script extensions): literals, the dot,
// properties and sets of them with ranges, repeats, with and without (?i). Both engines follow
// Perl's rules, so the first match must be the same. Excluded as known differences: \w \s \d and
// the POSIX classes (see above), Common and Inherited, and the case classes (Lu, Ll, Lt) under
// (?i), which PCRE2 leaves case-sensitive.
const char32_t alphabet[] = {U'a', U'A', U'k', U'K', 0x212A, U's', U'S', 0x017F, 0x03C3, 0x03A3, 0x03C2,
                             0x01C4, 0x01C5, 0x01C6, 0x00DF, 0x1E9E, 0x00E9, 0x0301, 0x4E2D, U'1',
                             0x0663, U' ', 0x3000, 0x10400, 0x10428, 0x1F600, 0x060C, U'!', 0x0100, 0x0101};
const char* const generated_properties[] = {"L", "N", "Nd", "P", "S", "So", "M", "Mn", "Zs", "Lo", "Greek",
                                            "Han", "Latin", "Cyrillic", "Arabic", "Syriac", "Deseret", "Any"};

class pattern_maker {
public:
    explicit pattern_maker(unsigned seed) : m_state(seed) {}

    // The same expression for both engines: code points as \x{...}.
    std::string next(bool& icase)
    {
        icase = pick(3) == 0;
        std::string p = icase ? "(?i)" : "";
        const unsigned atoms = 1 + pick(3);
        for (unsigned i = 0; i < atoms; ++i) {
            switch (pick(5)) {
            case 0:
                p += ".";
                break;
            case 1:
                p += property();
                break;
            case 2:
            case 3:
                p += set();
                break;
            default:
                p += code(letter());
                break;
            }
            const unsigned r = pick(6);
            p += r == 0 ? "+" : r == 1 ? "?" : r == 2 ? "*" : "";
        }
        return p;
    }
    std::u32string text()
    {
        std::u32string t;
        for (unsigned n = pick(7); n > 0; --n)
            t += letter();
        return t;
    }

private:
    unsigned pick(unsigned n)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 8) % n;
    }
    char32_t letter() { return alphabet[pick(sizeof alphabet / sizeof alphabet[0])]; }
    static std::string code(char32_t c)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\x{%lx}", static_cast<unsigned long>(c));
        return buf;
    }
    std::string property()
    {
        const char* name = generated_properties[pick(sizeof generated_properties / sizeof generated_properties[0])];
        return std::string(pick(3) == 0 ? "\\P{" : "\\p{") + name + "}";
    }
    std::string set()
    {
        std::string s = pick(3) == 0 ? "[^" : "[";
        for (unsigned n = 1 + pick(3); n > 0; --n) {
            const unsigned k = pick(3);
            if (k == 0) {
                s += property();
            } else if (k == 1) {
                char32_t lo = letter(), hi = letter();
                if (lo > hi)
                    std::swap(lo, hi);
                s += code(lo) + "-" + code(hi);
            } else {
                s += code(letter());
            }
        }
        return s + "]";
    }

    unsigned m_state;
};

TEST(peer_pcre2_unicode_test, generated_expressions_agree)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int patterns = 400;
#else
    const int patterns = 1500;
#endif
    pattern_maker make(20261221u);
    typedef tavix::basic_regex<wchar_t, traits_type> uregex;
    for (int i = 0; i < patterns; ++i) {
        bool icase = false;
        const std::string pattern = make.next(icase);
        const std::wstring wide_pattern(pattern.begin(), pattern.end());
        const uregex here(wide_pattern);
        int error = 0;
        PCRE2_SIZE offset = 0;
        // As in the other peer tests, without the auto-possessive and start-of-match
        // optimisations, which the packaged version gets wrong for some properties (it finds no
        // match for \P{Greek}*\P{Cyrillic} in "S").
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                                         PCRE2_UTF | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE, &error,
                                         &offset, nullptr);
        ASSERT_NE(code, nullptr) << pattern;
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
        for (int j = 0; j < 6; ++j) {
            const std::u32string text = make.text();
            std::wstring wide_text(text.begin(), text.end());
            std::string bytes;
            std::vector<long> code_point_at; // code point index of each byte offset
            for (std::size_t k = 0; k < text.size(); ++k) {
                code_point_at.resize(bytes.size() + 1, static_cast<long>(k));
                bytes += utf8(text[k]);
            }
            code_point_at.resize(bytes.size() + 1, static_cast<long>(text.size()));
            long peer_start = -1, peer_end = -1;
            if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(bytes.data()), bytes.size(), 0, 0, data, nullptr) >= 0) {
                const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
                peer_start = code_point_at[ov[0]];
                peer_end = code_point_at[ov[1]];
            }
            tavix::match_results<std::wstring::const_iterator> m;
            long start = -1, end = -1;
            if (tavix::regex_search(wide_text, m, here)) {
                start = static_cast<long>(m.position(0));
                end = start + static_cast<long>(m.length(0));
            }
            ASSERT_EQ(start, peer_start) << pattern << " on text " << j;
            ASSERT_EQ(end, peer_end) << pattern << " on text " << j;
        }
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
}

#else

TEST(peer_pcre2_unicode_test, properties_agree) { GTEST_SKIP() << "PCRE2 not available"; }

#endif

} // namespace
