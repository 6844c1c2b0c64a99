// SPDX-License-Identifier: MIT
// PCRE2 as the oracle of the peer tests: one compiled pattern and its match data, searched once
// from the start of a subject. Only where the build found PCRE2 (TAVIX_HAVE_PCRE2).
#ifndef TAVIX_TESTS_PCRE2_PEER_HPP
#define TAVIX_TESTS_PCRE2_PEER_HPP

#ifdef TAVIX_HAVE_PCRE2

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <vector>

class pcre2_peer {
public:
    // The options every peer test shares: the matcher's dot matches a newline, an unset group's
    // back-reference fails, and no optimisation may change which match PCRE2 reports.
    static constexpr std::uint32_t base_options
        = PCRE2_DOTALL | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE;

    pcre2_peer(const std::string& pattern, std::uint32_t options)
    {
        int code;
        PCRE2_SIZE offset;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code,
                               &offset, nullptr);
        if (m_code)
            m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~pcre2_peer()
    {
        if (m_data)
            pcre2_match_data_free(m_data);
        if (m_code)
            pcre2_code_free(m_code);
    }
    pcre2_peer(const pcre2_peer&) = delete;
    pcre2_peer& operator=(const pcre2_peer&) = delete;

    bool compiled() const { return m_code != nullptr; }

    // Fills out with (start, end) per group, -1 for an unset one, and leaves it empty when there
    // is no match. Returns false when PCRE2 gave up (a match limit), so the case says nothing.
    bool search(const std::string& subject, std::size_t groups, std::vector<long>& out) const
    {
        out.clear();
        const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, m_data,
                                   nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            return true;
        if (rc < 0)
            return false;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_data);
        for (std::size_t i = 0; i < groups; ++i) {
            const bool set = static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET;
            out.push_back(set ? static_cast<long>(ov[2 * i]) : -1);
            out.push_back(set ? static_cast<long>(ov[2 * i + 1]) : -1);
        }
        return true;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
};

#endif

#endif
