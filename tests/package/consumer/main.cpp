// SPDX-License-Identifier: MIT
// A program built against an installed copy of the library: it must find the headers, link, and
// run a search through the ready-built matcher.
#include <tavix/regex.hpp>

#include <iostream>

int main()
{
    const tavix::regex e("(\\w+)@(\\w+)\\.org");
    tavix::cmatch m;
    if (!tavix::regex_search("mail alice@example.org today", m, e) || m.str(1) != "alice" || m.str(2) != "example")
        return 1;
    try {
        tavix::regex bad("[a");
        return 1;
    } catch (const tavix::regex_error& err) {
        if (err.code() != tavix::regex_constants::error_brack)
            return 1;
    }
    std::cout << "consumer ok: " << m.str(0) << '\n';
    return 0;
}
