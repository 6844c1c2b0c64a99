// SPDX-License-Identifier: MIT
// Example: compile a pattern with groups, search a text, and read the whole match, each group,
// the prefix and the suffix. A pattern error is caught and shown with its code and offset.
#include <tavix/regex.hpp>

#include <iostream>
#include <string>

int main()
{
    const std::string text = "released 2026-12-20 after review";
    const tavix::regex date("(\\d{4})-(\\d{2})-(\\d{2})");

    tavix::match_results<std::string::const_iterator> m;
    if (!tavix::regex_search(text, m, date)) {
        std::cout << "no date found\n";
        return 1;
    }
    std::cout << "match:  " << m.str(0) << " at offset " << m.position(0) << '\n';
    std::cout << "year:   " << m.str(1) << '\n';
    std::cout << "month:  " << m.str(2) << '\n';
    std::cout << "day:    " << m.str(3) << '\n';
    std::cout << "prefix: '" << m.prefix().str() << "'\n";
    std::cout << "suffix: '" << m.suffix().str() << "'\n";

    // An optional group that took no part in the match is unmatched, not an empty capture.
    const tavix::regex version("v(\\d+)(?:\\.(\\d+))?");
    tavix::match_results<const char*> v;
    if (tavix::regex_search("tag v7", v, version))
        std::cout << "major " << v.str(1) << ", minor " << (v[2].matched ? v.str(2) : "(none)") << '\n';

    try {
        tavix::regex broken("(\\d+");
    } catch (const tavix::regex_error& e) {
        std::cout << "bad pattern: " << e.what() << " (code " << e.code() << ", offset " << e.position() << ")\n";
    }
    return 0;
}
