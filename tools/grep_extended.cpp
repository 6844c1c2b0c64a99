// SPDX-License-Identifier: MIT
// tavix-grep's -E and -G dialects. -E: one pass over the pattern that copies it, dropping or
// merging the repeats GNU grep tolerates, filling empty alternatives with an empty group and
// escaping the parentheses and braces that GNU grep reads as ordinary characters. -G: one pass
// that swaps the escaped and the plain operators, after which the -E pass runs.
#include "grep_extended.hpp"

#include <cctype>
#include <cstddef>

namespace tavix_grep {

namespace {

// What the output ends with, as far as a following repeat is concerned.
enum class last_item { none, anchor, word_anchor, atom };

struct open_group {
    std::size_t open_pos;  // where its "(" is in the output (0 for the whole pattern)
    std::size_t alt_start; // where its current alternative starts in the output
    bool has_bar;
};

// An interval "{m}", "{m,}", "{,n}", "{m,n}" or "{,}" starting at pattern[at]; false when the brace
// opens none, which makes it an ordinary character in GNU grep. `text` is the interval the library
// reads the same way (or the interval as written when GNU grep refuses it, so that the library
// refuses it too); `min_count` its smallest count.
bool read_interval(const std::string& pattern, std::size_t at, std::size_t& end, std::string& text,
                   unsigned long& min_count)
{
    std::size_t i = at + 1;
    const auto digits = [&](std::string& out) {
        while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])))
            out.push_back(pattern[i++]);
    };
    std::string low, high;
    digits(low);
    bool comma = false;
    if (i < pattern.size() && pattern[i] == ',') {
        comma = true;
        ++i;
        digits(high);
    }
    if (i >= pattern.size() || pattern[i] != '}')
        return false;
    end = i + 1;
    if (!comma && low.empty()) {
        text = "{}"; // refused by both
        min_count = 0;
        return true;
    }
    // Enough digits to tell zero from more; the library judges counts too large to repeat.
    min_count = low.empty() ? 0 : low.find_first_not_of('0') == std::string::npos ? 0 : 1;
    text = "{" + (low.empty() ? std::string("0") : low) + (comma ? "," + high : std::string()) + "}";
    return true;
}

// The end of the bracket expression that opens at pattern[at], or the pattern's end when it is not
// closed (which the library reports).
std::size_t bracket_end(const std::string& pattern, std::size_t at)
{
    std::size_t i = at + 1;
    if (i < pattern.size() && pattern[i] == '^')
        ++i;
    if (i < pattern.size() && pattern[i] == ']')
        ++i;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == ']')
            return i + 1;
        if (c == '[' && i + 1 < pattern.size() && (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
            const char kind = pattern[i + 1];
            std::size_t j = i + 2;
            while (j + 1 < pattern.size() && !(pattern[j] == kind && pattern[j + 1] == ']'))
                ++j;
            if (j + 1 >= pattern.size())
                return pattern.size();
            i = j + 2;
            continue;
        }
        ++i;
    }
    return pattern.size();
}

class rewriter {
public:
    rewriter(const std::string& pattern, std::vector<std::string>& warnings) : m_in(pattern), m_warnings(warnings)
    {
        m_groups.push_back({0, 0, false});
    }

    std::string run()
    {
        std::size_t i = 0;
        while (i < m_in.size()) {
            const char c = m_in[i];
            switch (c) {
            case '\\':
                if (i + 1 >= m_in.size()) {
                    m_out.push_back(c); // a trailing backslash, refused by both
                    ++i;
                    break;
                }
                if (std::string("<>bB`'").find(m_in[i + 1]) != std::string::npos)
                    begin_item(last_item::word_anchor, false);
                else
                    begin_item(last_item::atom);
                m_out.append(m_in, i, 2);
                i += 2;
                break;
            case '[': {
                const std::size_t end = bracket_end(m_in, i);
                begin_item(last_item::atom);
                m_out.append(m_in, i, end - i);
                i = end;
                break;
            }
            case '(':
                m_groups.push_back({m_out.size(), m_out.size() + 1, false});
                m_out.push_back('(');
                m_last = last_item::none;
                m_at_start = true;
                ++i;
                break;
            case ')':
                if (m_groups.size() == 1) {
                    begin_item(last_item::atom);
                    m_out += "\\)";
                } else {
                    fill_empty_alternative();
                    const std::size_t open = m_groups.back().open_pos;
                    m_groups.pop_back();
                    m_out.push_back(')');
                    m_last = last_item::atom;
                    m_item_start = open;
                    m_repeat = 0;
                    m_at_start = false;
                }
                ++i;
                break;
            case '|':
                fill_empty_alternative(true);
                m_out.push_back('|');
                m_groups.back().has_bar = true;
                m_groups.back().alt_start = m_out.size();
                m_last = last_item::none;
                m_at_start = true;
                ++i;
                break;
            case '^':
            case '$':
                // GNU grep lets a repeat after an anchor still count as one at the start.
                begin_item(last_item::anchor, false);
                m_out.push_back(c);
                ++i;
                break;
            case '*':
            case '+':
            case '?':
                repeat(c, c == '+' ? 1 : 0, std::string(1, c), std::string(1, c));
                ++i;
                break;
            case '{': {
                std::size_t end = 0;
                std::string text;
                unsigned long min_count = 0;
                if (!read_interval(m_in, i, end, text, min_count)) {
                    begin_item(last_item::atom);
                    m_out += "\\{";
                    ++i;
                    break;
                }
                repeat('{', min_count, text, "{...}");
                i = end;
                break;
            }
            case '}': // closes no interval
                begin_item(last_item::atom);
                m_out += "\\}";
                ++i;
                break;
            default: {
                const unsigned char u = static_cast<unsigned char>(c);
                // A UTF-8 continuation byte belongs to the character before it.
                if ((u & 0xc0) != 0x80 || !m_plain_char || m_repeat != 0)
                    begin_item(last_item::atom);
                m_out.push_back(c);
                m_plain_char = true;
                ++i;
                break;
            }
            }
        }
        fill_empty_alternative();
        return m_out;
    }

private:
    void begin_item(last_item kind, bool leaves_start = true)
    {
        m_last = kind;
        m_item_start = m_out.size();
        m_repeat = 0;
        m_plain_char = false;
        if (leaves_start)
            m_at_start = false;
    }

    // An alternative with nothing in it matches the empty string in GNU grep; the library needs
    // something there, and an empty group is that something.
    // Before "|", `before_bar`: the first alternative is empty too.
    void fill_empty_alternative(bool before_bar = false)
    {
        const open_group& g = m_groups.back();
        if ((g.has_bar || before_bar) && m_out.size() == g.alt_start)
            m_out += "()";
    }

    // A repeat `op` ('{' for an interval) of at least `min_count`, `text` as the library reads it.
    void repeat(char op, unsigned long min_count, const std::string& text, const std::string& name)
    {
        m_plain_char = false;
        if (m_at_start && m_last != last_item::atom)
            m_warnings.push_back(name + " at start of expression");
        // Repeated, the empty string and a word edge (so GNU grep reads it) are what they were.
        if (m_last == last_item::none || m_last == last_item::word_anchor)
            return;
        if (m_last == last_item::anchor) {
            // An anchor repeated holds where it held once; repeated perhaps zero times, always.
            if (min_count == 0) {
                m_out.erase(m_item_start);
                m_last = last_item::none;
            }
            return;
        }
        m_at_start = false;
        const bool simple = op != '{';
        if (m_repeat == 0) {
            m_repeat_pos = m_out.size();
            m_out += text;
            m_repeat = op;
        } else if (simple && m_repeat != '{') {
            // Two of * + ? in a row are one: the same twice is itself, any other pair is *.
            const char merged = m_repeat == op ? op : '*';
            m_out[m_repeat_pos] = merged;
            m_repeat = merged;
        } else {
            m_out.insert(m_item_start, 1, '(');
            m_out.push_back(')');
            m_repeat_pos = m_out.size();
            m_out += text;
            m_repeat = op;
        }
    }

    const std::string& m_in;
    std::vector<std::string>& m_warnings;
    std::string m_out;
    std::vector<open_group> m_groups; // the whole pattern, then each group still open
    last_item m_last = last_item::none;
    std::size_t m_item_start = 0; // where the last atom or anchor starts in the output
    char m_repeat = 0;            // the repeat on the last atom: 0, '*', '+', '?' or '{'
    std::size_t m_repeat_pos = 0; // where that repeat starts in the output
    bool m_at_start = true;       // nothing but anchors since the start, "(" or "|"
    bool m_plain_char = false;    // the last atom is an ordinary character without a repeat
};

} // namespace

std::string rewrite_gnu_extended(const std::string& pattern, std::vector<std::string>& warnings)
{
    return rewriter(pattern, warnings).run();
}

std::string gnu_basic_as_extended(const std::string& pattern)
{
    std::string out;
    // At the start of an expression (the pattern's, a group's, an alternative's), where "^" is an
    // anchor and a repeat has nothing to repeat; a leading "^" keeps it so.
    bool at_start = true;
    bool in_interval = false;
    const auto ends_expression = [&](std::size_t at) {
        return at == pattern.size() || pattern.compare(at, 2, "\\)") == 0 || pattern.compare(at, 2, "\\|") == 0;
    };
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 == pattern.size()) {
                out.push_back(c); // a trailing backslash, refused by both
                break;
            }
            const char next = pattern[i + 1];
            i += 2;
            switch (next) {
            case '(':
            case '|':
                out.push_back(next);
                at_start = true;
                continue;
            case ')':
                out.push_back(next);
                break;
            case '{':
                if (at_start) {
                    out += "\\{";
                } else {
                    out.push_back('{');
                    in_interval = true;
                }
                break;
            case '}':
                if (in_interval)
                    out.push_back('}');
                else
                    out += "\\}";
                in_interval = false;
                break;
            case '+':
            case '?':
                if (at_start)
                    out.push_back('\\');
                out.push_back(next);
                break;
            default:
                out.push_back('\\');
                out.push_back(next);
                break;
            }
            at_start = false;
            continue;
        }
        switch (c) {
        case '[': {
            const std::size_t end = bracket_end(pattern, i);
            out.append(pattern, i, end - i);
            i = end;
            at_start = false;
            continue;
        }
        case '*':
            if (at_start)
                out.push_back('\\');
            out.push_back(c);
            break;
        case '^':
            if (at_start) {
                out.push_back(c);
                ++i;
                continue;
            }
            out += "\\^";
            break;
        case '$':
            if (!ends_expression(i + 1))
                out.push_back('\\');
            out.push_back(c);
            break;
        case '(':
        case ')':
        case '{':
        case '}':
        case '|':
        case '+':
        case '?':
            out.push_back('\\');
            out.push_back(c);
            break;
        default:
            out.push_back(c);
            break;
        }
        at_start = false;
        ++i;
    }
    return out;
}

namespace {

// Calls `on_escape(at)` for each backslash escape of `pattern` (at its backslash) and
// `on_open()` for each "(" outside bracket expressions.
template <class OnEscape, class OnOpen>
void walk_extended(const std::string& pattern, OnEscape on_escape, OnOpen on_open)
{
    std::size_t i = 0;
    while (i < pattern.size()) {
        switch (pattern[i]) {
        case '\\':
            on_escape(i);
            i += 2;
            break;
        case '[':
            i = bracket_end(pattern, i);
            break;
        case '(':
            on_open();
            ++i;
            break;
        default:
            ++i;
            break;
        }
    }
}

} // namespace

unsigned count_groups(const std::string& pattern)
{
    unsigned groups = 0;
    walk_extended(pattern, [](std::size_t) {}, [&] { ++groups; });
    return groups;
}

bool shift_back_references(std::string& pattern, unsigned by)
{
    std::vector<std::size_t> digits; // where the digit of each back-reference is
    walk_extended(
        pattern,
        [&](std::size_t at) {
            if (at + 1 < pattern.size() && pattern[at + 1] >= '1' && pattern[at + 1] <= '9')
                digits.push_back(at + 1);
        },
        [] {});
    for (std::size_t at : digits)
        if (static_cast<unsigned>(pattern[at] - '0') + by > 9)
            return false;
    for (std::size_t at : digits)
        pattern[at] = static_cast<char>(pattern[at] + by);
    return true;
}

} // namespace tavix_grep
