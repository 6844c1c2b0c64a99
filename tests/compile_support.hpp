// SPDX-License-Identifier: MIT
// Helpers shared by the compiler tests: compiling narrow and wide patterns, and turning a program
// dump into a summary without byte offsets (links become state numbers), so that expected
// programs read as tables and a wide program can be compared with its narrow twin.
#ifndef TAVIX_TESTS_COMPILE_SUPPORT_HPP
#define TAVIX_TESTS_COMPILE_SUPPORT_HPP

#include <gtest/gtest.h>

#include <tavix/regex.hpp>
#include <tavix/regex/v4/program_dump.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace compile_support {

inline std::wstring widen(const std::string& s)
{
    std::wstring w;
    for (char c : s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

// The dump's header line, unchanged.
inline std::string header_of(const std::string& dump) { return dump.substr(0, dump.find('\n')); }

// One state per element: "kind fields", with every "alt=<offset>" replaced by "alt=#<state>".
inline std::vector<std::string> states_of(const std::string& dump)
{
    std::vector<std::string> lines;
    std::istringstream in(dump);
    std::string line;
    std::getline(in, line); // header
    std::streampos states_begin = in.tellg();
    if (std::getline(in, line) && line.rfind("engine: ", 0) != 0)
        in.seekg(states_begin); // not an engine line: the states start there
    std::map<std::string, int> index;
    std::vector<std::string> rest;
    while (std::getline(in, line)) {
        const std::size_t sp = line.find(' ');
        index[line.substr(0, sp)] = static_cast<int>(rest.size());
        rest.push_back(line.substr(sp + 1));
    }
    for (std::string s : rest) {
        std::size_t pos = 0;
        while ((pos = s.find(" alt=", pos)) != std::string::npos) {
            const std::size_t b = pos + 5;
            std::size_t e = b;
            while (e < s.size() && s[e] != ' ')
                ++e;
            const auto it = index.find(s.substr(b, e - b));
            const std::string target = it == index.end() ? "?" : "#" + std::to_string(it->second);
            s.replace(b, e - b, target);
            pos = b;
        }
        lines.push_back(s);
    }
    return lines;
}

inline std::string join(const std::vector<std::string>& v, const char* sep = " | ")
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i)
            out += sep;
        out += v[i];
    }
    return out;
}

template <class charT>
std::string summary(const tavix::basic_regex<charT>& e)
{
    return join(states_of(tavix::re_detail::dump_program(e.get_data())));
}

template <class charT>
std::string header(const tavix::basic_regex<charT>& e)
{
    return header_of(tavix::re_detail::dump_program(e.get_data()));
}

// Compiles and returns (code, position), or (0, -1) when the pattern compiles. The same compile
// under no_throw must record that code as its status, so every error table checks both modes.
template <class charT>
std::pair<int, long> compile_error(const std::basic_string<charT>& pattern, tavix::regex_constants::syntax_option_type f)
{
    std::pair<int, long> thrown(0, -1);
    try {
        tavix::basic_regex<charT> e(pattern, f);
    } catch (const tavix::regex_error& x) {
        thrown = {x.code(), static_cast<long>(x.position())};
    }
    tavix::basic_regex<charT> quiet;
    quiet.assign(pattern, f | tavix::regex_constants::no_throw);
    EXPECT_EQ(quiet.status(), thrown.first) << "the no_throw status differs from the thrown code";
    return thrown;
}

} // namespace compile_support

#endif
