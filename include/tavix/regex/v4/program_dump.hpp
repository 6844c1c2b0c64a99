// SPDX-License-Identifier: MIT
// A deterministic text dump of a finished compiled program, for tests and diagnostics: a header
// line (restart type, can-be-null bits, mark count, start map as character ranges), then one line
// per state in storage order with its offset, kind, fields and link targets. Never used while
// matching.
#ifndef TAVIX_REGEX_V4_PROGRAM_DUMP_HPP
#define TAVIX_REGEX_V4_PROGRAM_DUMP_HPP

#include <cstdio>
#include <string>

#include <tavix/regex/v4/states.hpp>

namespace tavix {
namespace re_detail {

inline const char* state_kind_name(syntax_element_type t)
{
    static const char* const names[] = {
        "startmark", "endmark", "literal", "start_line", "end_line",              // 0
        "wild", "match", "word_boundary", "within_word", "word_start",            // 5
        "word_end", "buffer_start", "buffer_end", "backref", "long_set",          // 10
        "set", "jump", "alt", "rep", "combining",                                 // 15
        "soft_buffer_end", "restart_continue", "dot_rep", "char_rep", "short_set_rep", // 20
        "long_set_rep", "backstep", "assert_backref", "toggle_case",              // 25
    };
    static_assert(sizeof(names) / sizeof(names[0]) == syntax_element_count,
                  "one name per state kind");
    unsigned k = static_cast<unsigned>(t);
    return k < syntax_element_count ? names[k] : "?";
}

inline const char* restart_type_name(unsigned r)
{
    static const char* const names[] = {"any", "word", "line", "buf", "continue", "lit", "fixed_lit"};
    static_assert(sizeof(names) / sizeof(names[0]) == restart_count, "one name per restart type");
    return r < restart_count ? names[r] : "?";
}

// One character as printable ASCII, or \xNN / \x{N} for anything else; quotes and backslashes
// are escaped so that strings read back unambiguously.
template <class charT>
void dump_append_char(std::string& out, charT c, bool in_map = false)
{
    unsigned long v = static_cast<unsigned long>(static_cast<typename std::make_unsigned<charT>::type>(c));
    char buf[24];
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

// Reads one zero-terminated string of set data; a leading zero stands for a string of two zeros.
template <class charT>
const charT* dump_set_string(std::string& out, const charT* p)
{
    out += '"';
    if (*p == 0) {
        dump_append_char(out, charT(0));
        p += 2;
    } else {
        while (*p)
            dump_append_char(out, *p++);
        ++p;
    }
    out += '"';
    return p;
}

template <class charT, class traits>
std::string dump_program(const regex_data<charT, traits>& d)
{
    typedef typename traits::char_class_type mask_type;
    std::string out;
    char buf[96];
    std::snprintf(buf, sizeof buf, "restart=%s null=%u marks=%lu map=[", restart_type_name(d.m_restart_type),
                  d.m_can_be_null, static_cast<unsigned long>(d.m_mark_count));
    out += buf;
    out += dump_map(d.m_startmap, mask_both);
    out += "]\n";

    const unsigned char* base = static_cast<const unsigned char*>(d.m_data.data());
    auto offset_of = [base](const void* p) -> long {
        return p ? static_cast<long>(static_cast<const unsigned char*>(p) - base) : -1;
    };
    for (const re_syntax_base* s = d.m_first_state; s; s = s->next.p) {
        std::snprintf(buf, sizeof buf, "%ld %s", offset_of(s), state_kind_name(s->type));
        out += buf;
        switch (s->type) {
        case syntax_element_startmark:
        case syntax_element_endmark:
        case syntax_element_backref:
        case syntax_element_backstep:
        case syntax_element_assert_backref:
            std::snprintf(buf, sizeof buf, " index=%d", static_cast<const re_brace*>(s)->index);
            out += buf;
            break;
        case syntax_element_literal: {
            const re_literal* lit = static_cast<const re_literal*>(s);
            const charT* c = reinterpret_cast<const charT*>(lit + 1);
            out += " \"";
            for (unsigned i = 0; i < lit->length; ++i)
                dump_append_char(out, c[i]);
            out += '"';
            break;
        }
        case syntax_element_wild:
            std::snprintf(buf, sizeof buf, " mask=%u", static_cast<const re_dot*>(s)->mask);
            out += buf;
            break;
        case syntax_element_toggle_case:
            out += static_cast<const re_case*>(s)->icase ? " icase=1" : " icase=0";
            break;
        case syntax_element_set:
            out += " [" + dump_map(static_cast<const re_set*>(s)->_map, 1) + "]";
            break;
        case syntax_element_long_set: {
            const re_set_long<mask_type>* set = static_cast<const re_set_long<mask_type>*>(s);
            std::snprintf(buf, sizeof buf, " singles=%u ranges=%u equivs=%u classes=0x%lx isnot=%d singleton=%d",
                          set->csingles, set->cranges, set->cequivalents,
                          static_cast<unsigned long>(set->cclasses), set->isnot ? 1 : 0, set->singleton ? 1 : 0);
            out += buf;
            const charT* p = reinterpret_cast<const charT*>(set + 1);
            for (unsigned i = 0; i < set->csingles; ++i) {
                out += ' ';
                p = dump_set_string(out, p);
            }
            for (unsigned i = 0; i < set->cranges; ++i) {
                out += ' ';
                p = dump_set_string(out, p);
                out += '-';
                p = dump_set_string(out, p);
            }
            for (unsigned i = 0; i < set->cequivalents; ++i) {
                out += " =";
                p = dump_set_string(out, p);
            }
            break;
        }
        case syntax_element_jump:
            std::snprintf(buf, sizeof buf, " alt=%ld", offset_of(static_cast<const re_jump*>(s)->alt.p));
            out += buf;
            break;
        case syntax_element_alt:
        case syntax_element_rep:
        case syntax_element_dot_rep:
        case syntax_element_char_rep:
        case syntax_element_short_set_rep:
        case syntax_element_long_set_rep: {
            const re_alt* alt = static_cast<const re_alt*>(s);
            if (s->type != syntax_element_alt) {
                const re_repeat* rep = static_cast<const re_repeat*>(s);
                if (rep->max == unbounded_repeat)
                    std::snprintf(buf, sizeof buf, " min=%lu max=inf", static_cast<unsigned long>(rep->min));
                else
                    std::snprintf(buf, sizeof buf, " min=%lu max=%lu", static_cast<unsigned long>(rep->min),
                                  static_cast<unsigned long>(rep->max));
                out += buf;
                std::snprintf(buf, sizeof buf, " id=%d leading=%d greedy=%d", rep->id, rep->leading ? 1 : 0,
                              rep->greedy ? 1 : 0);
                out += buf;
            }
            std::snprintf(buf, sizeof buf, " alt=%ld null=%u", offset_of(alt->alt.p), alt->can_be_null);
            out += buf;
            out += " next=[" + dump_map(alt->_map, mask_next) + "]";
            out += " skip=[" + dump_map(alt->_map, mask_alt) + "]";
            break;
        }
        default:
            break;
        }
        out += '\n';
    }
    return out;
}

} // namespace re_detail
} // namespace tavix

#endif
