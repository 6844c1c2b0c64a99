// SPDX-License-Identifier: MIT
// A deterministic text dump of a finished compiled program, for tests and diagnostics: a header
// line (restart type, can-be-null bits, mark count, start map as character ranges), then one line
// per state in storage order with its offset, kind, fields and link targets. Never used while
// matching.
#ifndef TAVIX_REGEX_V4_PROGRAM_DUMP_HPP
#define TAVIX_REGEX_V4_PROGRAM_DUMP_HPP

#include <cstdio>
#include <string>
#include <type_traits>

#include <tavix/regex/v4/automaton.hpp>
#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

// Renders a compiled program as text by walking its records and handing each field to a small
// formatter. dump_program drives the work: it writes the header and the engine line, then follows
// the next links from the first state, using layout_of to decide which record type to read. Links
// are printed as byte offsets from the start of the program data, so an alt value can be matched
// to the line that begins with the same number. The helpers share no state; those that build
// longer text append to the caller's string or return a new one.
inline const char* state_kind_name(syntax_element_type t)
{
    // Indexed by the numeric value of syntax_element_type, so the entries must stay in the
    // enumerators' order. The number after each row is the index of its first name.
    static const char* const names[] = {
        "startmark", "endmark", "literal", "start_line", "end_line",              // 0
        "wild", "match", "word_boundary", "within_word", "word_start",            // 5
        "word_end", "buffer_start", "buffer_end", "backref", "long_set",          // 10
        "set", "jump", "alt", "rep", "combining",                                 // 15
        "soft_buffer_end", "restart_continue", "dot_rep", "char_rep", "short_set_rep", // 20
        "long_set_rep", "backstep", "assert_backref", "toggle_case", "keep",      // 25
        "recurse", "assert_recursion",                                            // 30
    };
    // This catches a missing or extra name but not two swapped ones, which would compile and
    // mislabel states.
    static_assert(sizeof(names) / sizeof(names[0]) == syntax_element_count,
                  "one name per state kind");
    // As an unsigned number a negative value becomes very large, so the single comparison below
    // rejects values beyond either end of the table.
    unsigned k = static_cast<unsigned>(t);
    return k < syntax_element_count ? names[k] : "?";
}

inline const char* restart_type_name(unsigned r)
{
    static const char* const names[] = {"any", "word", "line", "buf", "continue", "lit", "fixed_lit"};
    static_assert(sizeof(names) / sizeof(names[0]) == restart_count, "one name per restart type");
    // An out-of-range value yields "?" instead of reading past the table, so a damaged program can
    // still be dumped this far.
    return r < restart_count ? names[r] : "?";
}

// One character as printable ASCII, or \xNN / \x{N} for anything else; quotes and backslashes
// are escaped so that strings read back unambiguously.
template <class charT>
void dump_append_char(std::string& out, charT c, bool in_map = false)
{
    // Going through the unsigned type of the same width prevents sign extension: a signed 8-bit
    // char holding -23 becomes 233 and prints as \xe9, not as a long run of f digits.
    unsigned long v = static_cast<unsigned long>(static_cast<typename std::make_unsigned<charT>::type>(c));
    char buf[24];
    // Inside a map, "-", "," and "]" are the list's own punctuation, so they are escaped there
    // too; in quoted strings they stay plain.
    if (v == '\\' || v == '"' || (in_map && (v == '-' || v == ',' || v == ']'))) {
        out += '\\';
        out += static_cast<char>(v);
    } else if (v >= 0x20 && v < 0x7f) {
        out += static_cast<char>(v);
    } else if (v <= 0xff) {
        std::snprintf(buf, sizeof buf, "\\x%02lx", v);
        out += buf;
    } else {
        std::snprintf(buf, sizeof buf, "\\x{%lx}", v);
        out += buf;
    }
}

// Codes 0-255 whose map entry has any of the bits in mask, as ranges: "a-c,x".
inline std::string dump_map(const unsigned char* map, unsigned mask)
{
    std::string out;
    int c = 0;
    while (c < 256) {
        if (!(map[c] & mask)) {
            ++c;
            continue;
        }
        int first = c;
        // Leaves c one past the run, so the last code is c - 1. With codes 97 to 99 set, first is
        // 97 and c stops at 100, giving "a-c"; a run of one code prints without a dash.
        while (c < 256 && (map[c] & mask))
            ++c;
        if (!out.empty())
            out += ',';
        dump_append_char(out, static_cast<unsigned char>(first), true);
        if (c - 1 > first) {
            out += '-';
            dump_append_char(out, static_cast<unsigned char>(c - 1), true);
        }
    }
    return out;
}

// One string of set data, quoted; the empty entry shows as the NUL character it stands for.
template <class charT>
void dump_set_string(std::string& out, const set_string<charT>& s)
{
    out += '"';
    // Without this an empty entry would print as "" and hide the character it matches; it prints
    // as "\x00" instead.
    if (s.empty())
        dump_append_char(out, charT(0));
    for (std::size_t i = 0; i < s.length; ++i)
        dump_append_char(out, s.first[i]);
    out += '"';
}

// The fields an alternation and a repeat share: target, can-be-null bits and both start maps.
inline void dump_alt_fields(std::string& out, const re_alt* alt, long alt_offset)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, " alt=%ld null=%u", alt_offset, alt->can_be_null);
    out += buf;
    // Both lists come from the same 256-byte map, tested with different bits, so a code can appear
    // in next, in skip, in both or in neither.
    out += " next=[" + dump_map(alt->_map, mask_next) + "]";
    out += " skip=[" + dump_map(alt->_map, mask_alt) + "]";
}

// A class mask in hexadecimal: an integer mask as it is, a wider one (a mask with word_count
// 64-bit words) from its highest non-zero word down.
template <class maskT>
std::string dump_mask(const maskT& m)
{
    char buf[24];
    // The choice must be made at compile time: an integer mask has no word_count or word(), so the
    // other branch would not compile for it.
    if constexpr (std::is_integral<maskT>::value) {
        std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(m));
        return buf;
    } else {
        unsigned i = maskT::word_count;
        // Stopping at 1 keeps the lowest word even when it is zero, so an empty mask prints as
        // 0x0.
        while (i > 1 && m.word(i - 1) == 0)
            --i;
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(m.word(--i)));
        std::string out = buf;
        while (i-- > 0) {
            // Lower words are padded to 16 digits to keep their place value. With word 1 equal to
            // 0x1 and word 0 equal to 0x5, "0x1" is followed by "0000000000000005".
            std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(m.word(i)));
            out += buf;
        }
        return out;
    }
}

template <class charT, class traits>
std::string dump_program(const regex_data<charT, traits>& d)
{
    typedef typename traits::char_class_type mask_type;
    std::string out;
    // Holds only pieces of bounded length; maps, literals and set strings can be longer and are
    // appended to out directly.
    char buf[96];
    std::snprintf(buf, sizeof buf, "restart=%s null=%u marks=%lu map=[", restart_type_name(d.m_restart_type),
                  d.m_can_be_null, static_cast<unsigned long>(d.m_mark_count));
    out += buf;
    out += dump_map(d.m_startmap, mask_both);
    out += "]\n";
    // The engine decision, on a line of its own that no state line resembles.
    out += "engine: ";
    // A negative value means that no class was recorded, so it is tested before the cast to the
    // enumeration.
    out += d.m_regularity < 0 ? "none" : regularity_name(static_cast<regularity>(d.m_regularity));
    out += d.m_automaton ? ", automaton\n" : ", backtracker\n";

    const unsigned char* base = static_cast<const unsigned char*>(d.m_data.data());
    // Offsets instead of addresses keep the dump the same wherever the data is allocated. A null
    // link shows as -1, which no state can have as its offset.
    auto offset_of = [base](const void* p) -> long {
        return p ? static_cast<long>(static_cast<const unsigned char*>(p) - base) : -1;
    };
    // Only next links are followed; alternative targets are printed but not visited. The links
    // must already be pointers, and a null next ends the walk.
    for (const re_syntax_base* s = d.m_first_state; s; s = s->next.p) {
        std::snprintf(buf, sizeof buf, "%ld %s", offset_of(s), state_kind_name(s->type));
        out += buf;
        // The casts below are valid only if layout_of names the record type that was really stored
        // for this kind, so a new kind or layout has to be reflected in both places.
        switch (layout_of(s->type)) {
        case record_layout::brace:
            std::snprintf(buf, sizeof buf, " index=%d", static_cast<const re_brace*>(s)->index);
            out += buf;
            break;
        case record_layout::literal: {
            const re_literal* lit = static_cast<const re_literal*>(s);
            // The characters are stored directly behind the fixed record, and length counts
            // characters, not bytes.
            const charT* c = reinterpret_cast<const charT*>(lit + 1);
            out += " \"";
            for (unsigned i = 0; i < lit->length; ++i)
                dump_append_char(out, c[i]);
            out += '"';
            break;
        }
        case record_layout::dot:
            std::snprintf(buf, sizeof buf, " mask=%u", static_cast<const re_dot*>(s)->mask);
            out += buf;
            break;
        case record_layout::case_set:
            out += static_cast<const re_case*>(s)->icase ? " icase=1" : " icase=0";
            break;
        case record_layout::set:
            out += " [" + dump_map(static_cast<const re_set*>(s)->_map, 1) + "]";
            break;
        case record_layout::long_set: {
            const re_set_long<mask_type>* set = static_cast<const re_set_long<mask_type>*>(s);
            std::snprintf(buf, sizeof buf, " singles=%u ranges=%u equivs=%u classes=", set->csingles, set->cranges,
                          set->cequivalents);
            out += buf;
            out += dump_mask(set->cclasses);
            std::snprintf(buf, sizeof buf, " isnot=%d singleton=%d", set->isnot ? 1 : 0, set->singleton ? 1 : 0);
            out += buf;
            // The reader hands out strings one after another, so the three loops must keep this
            // order and consume every string; skipping one would shift all that follow.
            long_set_reader<charT> data(set);
            for (unsigned i = 0; i < data.singles(); ++i) {
                out += ' ';
                dump_set_string(out, data.next_string());
            }
            for (unsigned i = 0; i < data.ranges(); ++i) {
                out += ' ';
                // A range takes two consecutive strings, its two ends, hence two calls for each
                // step of the loop.
                dump_set_string(out, data.next_string());
                out += '-';
                dump_set_string(out, data.next_string());
            }
            for (unsigned i = 0; i < data.equivalents(); ++i) {
                out += " =";
                dump_set_string(out, data.next_string());
            }
            break;
        }
        case record_layout::jump:
            std::snprintf(buf, sizeof buf, " alt=%ld", offset_of(static_cast<const re_jump*>(s)->alt.p));
            out += buf;
            break;
        case record_layout::recurse: {
            const re_recurse* call = static_cast<const re_recurse*>(s);
            std::snprintf(buf, sizeof buf, " index=%d alt=%ld", call->index, offset_of(call->alt.p));
            out += buf;
            break;
        }
        case record_layout::repeat: {
            const re_repeat* rep = static_cast<const re_repeat*>(s);
            // The unbounded marker is spelled out so that it cannot be mistaken for a real limit.
            if (rep->max == unbounded_repeat)
                std::snprintf(buf, sizeof buf, " min=%lu max=inf", static_cast<unsigned long>(rep->min));
            else
                std::snprintf(buf, sizeof buf, " min=%lu max=%lu", static_cast<unsigned long>(rep->min),
                              static_cast<unsigned long>(rep->max));
            out += buf;
            std::snprintf(buf, sizeof buf, " id=%d leading=%d greedy=%d", rep->id, rep->leading ? 1 : 0,
                          rep->greedy ? 1 : 0);
            out += buf;
            // Possessive and the stop list are written only when present, so their absence from a
            // line means false and zero.
            if (rep->possessive)
                out += " possessive";
            if (rep->stop_count) {
                out += " stops=[";
                for (unsigned i = 0; i < rep->stop_count; ++i) {
                    if (i)
                        out += ',';
                    // Escaped as in a map, because a stop byte that is itself a comma or "]" would
                    // otherwise read as the list's punctuation.
                    dump_append_char(out, rep->stop_bytes[i], true);
                }
                out += ']';
            }
            dump_alt_fields(out, rep, offset_of(rep->alt.p));
            break;
        }
        case record_layout::alt: {
            const re_alt* alt = static_cast<const re_alt*>(s);
            dump_alt_fields(out, alt, offset_of(alt->alt.p));
            break;
        }
        // Nothing to add for these kinds: the offset and name already written make up the whole
        // line.
        case record_layout::base:
            break;
        }
        out += '\n';
    }
    return out;
}

} // namespace re_detail
} // namespace tavix

#endif
