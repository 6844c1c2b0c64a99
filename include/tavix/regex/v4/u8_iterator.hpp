// SPDX-License-Identifier: MIT
// u8_iterator: a bidirectional view of UTF-8 bytes as code points, for the UTF-8 expressions.
// It knows both ends of the text and never reads before the first or past the last byte.
// A unit is either one well-formed sequence (shortest form, no surrogates, at most U+10FFFF) or,
// failing that, one single byte; a byte that starts no well-formed unit reads as
// u8_invalid_base + byte, a value no character has, so only `.` and negated sets match it.
// Decoding back and forth gives the same units, whatever the bytes.
#ifndef TAVIX_REGEX_V4_U8_ITERATOR_HPP
#define TAVIX_REGEX_V4_U8_ITERATOR_HPP

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tavix {

// First value an invalid byte decodes to; byte b reads as u8_invalid_base + b.
constexpr std::uint32_t u8_invalid_base = 0x110000;

namespace re_detail {

struct u8_unit {
    std::uint32_t value; // code point, or u8_invalid_base + byte
    unsigned length;     // bytes, 1 to 4
};

inline bool u8_is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The unit at p, reading no byte at or past end; p != end.
template <class It>
u8_unit u8_decode(It p, It end)
{
    const unsigned char b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80)
        return {b0, 1};
    const u8_unit invalid = {u8_invalid_base + b0, 1};
    unsigned length;
    std::uint32_t value;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0; // shorter forms are overlong
        else if (b0 == 0xED)
            high = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return invalid;
    }
    It q = p;
    for (unsigned i = 1; i < length; ++i) {
        if (++q == end)
            return invalid;
        const unsigned char b = static_cast<unsigned char>(*q);
        if (b < low || b > high)
            return invalid;
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (b & 0x3F);
    }
    return {value, length};
}

// Length in bytes of the unit ending at p, looking back no further than begin; p != begin.
// A well-formed sequence ending at p starts at the nearest byte that is not a continuation, so
// that byte alone decides; otherwise the unit is the single byte before p.
template <class It>
unsigned u8_length_before(It begin, It p)
{
    It q = p;
    --q;
    if (!u8_is_continuation(static_cast<unsigned char>(*q)))
        return 1;
    for (unsigned back = 2; back <= 4 && q != begin; ++back) {
        --q;
        if (!u8_is_continuation(static_cast<unsigned char>(*q)))
            return u8_decode(q, p).length == back ? back : 1;
    }
    return 1;
}

} // namespace re_detail

// Over any bidirectional iterator of char; the unit under the iterator is decoded once, on
// arrival, so dereferencing is a load. An iterator at the end holds value 0 and reads nothing.
template <class BaseIterator>
class u8_iterator {
public:
    typedef std::bidirectional_iterator_tag iterator_category;
    typedef wchar_t value_type;
    typedef typename std::iterator_traits<BaseIterator>::difference_type difference_type;
    typedef const wchar_t* pointer;
    typedef const wchar_t& reference;

    static_assert(sizeof(wchar_t) >= 4, "code points need a 32-bit wchar_t");

    u8_iterator() : m_position(), m_begin(), m_end(), m_value(0), m_length(0) {}
    // position must be begin, end or the start of a unit of [begin, end).
    u8_iterator(BaseIterator position, BaseIterator begin, BaseIterator end)
        : m_position(position), m_begin(begin), m_end(end)
    {
        load();
    }

    BaseIterator base() const { return m_position; }
    BaseIterator begin_bound() const { return m_begin; }
    BaseIterator end_bound() const { return m_end; }
    // Bytes of the unit under the iterator, 0 at the end.
    unsigned unit_length() const { return m_length; }

    reference operator*() const { return m_value; }
    pointer operator->() const { return &m_value; }

    // Stepping past either end leaves the iterator where it is.
    u8_iterator& operator++()
    {
        if (m_length) {
            std::advance(m_position, m_length);
            load();
        }
        return *this;
    }
    u8_iterator operator++(int)
    {
        u8_iterator old(*this);
        ++*this;
        return old;
    }
    u8_iterator& operator--()
    {
        if (m_position != m_begin) {
            const unsigned n = re_detail::u8_length_before(m_begin, m_position);
            std::advance(m_position, -static_cast<difference_type>(n));
            m_value = static_cast<wchar_t>(re_detail::u8_decode(m_position, m_end).value);
            m_length = n;
        }
        return *this;
    }
    u8_iterator operator--(int)
    {
        u8_iterator old(*this);
        --*this;
        return old;
    }

    friend bool operator==(const u8_iterator& a, const u8_iterator& b) { return a.m_position == b.m_position; }
    friend bool operator!=(const u8_iterator& a, const u8_iterator& b) { return a.m_position != b.m_position; }

private:
    void load()
    {
        if (m_position == m_end) {
            m_value = 0;
            m_length = 0;
            return;
        }
        // ASCII inline: most text is mostly ASCII, and stepping is the matcher's innermost loop.
        const unsigned char b = static_cast<unsigned char>(*m_position);
        if (b < 0x80) {
            m_value = static_cast<wchar_t>(b);
            m_length = 1;
            return;
        }
        const re_detail::u8_unit u = re_detail::u8_decode(m_position, m_end);
        m_value = static_cast<wchar_t>(u.value);
        m_length = u.length;
    }

    BaseIterator m_position; // first byte of the current unit, or m_end
    BaseIterator m_begin;    // first byte of the text; never stepped before
    BaseIterator m_end;      // one past the last byte; never read
    wchar_t m_value;         // the current unit's value; 0 at the end
    unsigned m_length;       // the current unit's length in bytes; 0 at the end
};

// Appends the UTF-8 form of c to out; an invalid-byte value gives back its byte, so text decoded
// and encoded again is unchanged. Values that are no code point (surrogates, past U+10FFFF and
// not an invalid byte) are written as U+FFFD.
template <class OutputIterator>
OutputIterator u8_encode(std::uint32_t c, OutputIterator out)
{
    if (c >= u8_invalid_base && c < u8_invalid_base + 0x100) {
        *out++ = static_cast<char>(c - u8_invalid_base);
        return out;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace tavix

#endif
