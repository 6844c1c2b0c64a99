// SPDX-License-Identifier: MIT
// Input decoding shared by the fuzz targets: fixed little-endian header words, a length-prefixed
// pattern and a trailing text, plus the widening used for the wide-character runs. Decoding never
// rejects an input; every byte string maps to some case.
#ifndef TAVIX_FUZZ_INPUT_HPP
#define TAVIX_FUZZ_INPUT_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavix_fuzz {

// Reads the input front to back; past the end every read yields zeros.
class reader {
public:
    reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size), m_pos(0) {}

    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }
    std::uint16_t u16()
    {
        std::uint16_t lo = byte();
        return std::uint16_t(lo | (std::uint16_t(byte()) << 8));
    }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    std::size_t remaining() const { return m_size - m_pos; }

    // A string of exactly n bytes, n clamped to what is left.
    std::string take(std::size_t n)
    {
        if (n > remaining())
            n = remaining();
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }
    std::string rest() { return take(remaining()); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

// Every option bit the compiler knows; the group selector keeps all four values, 3 included.
constexpr std::uint32_t known_syntax_bits = 0x3u | 0x3F00u | 0x7F0000u;
// Every match flag the matcher knows, format flags included (the matcher must ignore them).
constexpr std::uint32_t known_match_bits = 0x3FFFFFFFu;

// Bytes below 0xF8 widen to the same code point; the top eight bytes stand for characters that
// only wide text has, so the wide runs reach the paths for code points above 255 and the wide
// line separators.
inline wchar_t widen_byte(unsigned char c)
{
    static const wchar_t high[8] = {0x100, 0x2028, 0x2029, 0x3000, 0xFFFF, 0x10FFFF, 0x1E9E, 0x0130};
    return c >= 0xF8 ? high[c - 0xF8] : wchar_t(c);
}

inline std::wstring widen(const std::string& s)
{
    std::wstring w;
    w.reserve(s.size());
    for (unsigned char c : s)
        w.push_back(widen_byte(c));
    return w;
}

inline bool is_ascii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// A text bound for one case: the matcher's state budget is pattern length squared times text
// length, so a long pattern over a long text may legitimately run for minutes before it gives
// up. Keeping the product small keeps every case well under the fuzzer's time-out while still
// letting short patterns meet long texts.
inline std::size_t text_limit(std::size_t pattern_len)
{
    const std::size_t budget = 20000000;
    std::size_t sq = pattern_len * pattern_len;
    if (sq == 0)
        sq = 1;
    return budget / sq;
}

// Inputs that reach a fault already reported and pinned by a disabled test in
// tests/regression_test.cpp. They are skipped so that a fuzz run keeps looking for new faults
// and CI stays meaningful; each entry goes when its test is enabled. None is open now.
template <class charT>
bool known_finding(const std::basic_string<charT>& /*pattern*/, std::uint32_t /*options*/)
{
    return false;
}

[[noreturn]] inline void fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "tavix fuzz: %s %s\n", what, detail);
    std::abort();
}

} // namespace tavix_fuzz

#endif
