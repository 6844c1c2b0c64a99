// SPDX-License-Identifier: MIT
// A program built against an installed copy of the library: it must find the headers, link, and
// run a search through the ready-built matcher. Built with CONSUMER_STD, it also proves that the
// package's flags left the language standard to the program; with PACKAGE_VERSION_STRING, that
// the package files and the headers give the same version.
#include <tavix/regex.hpp>

#include <iostream>
#include <string>

#ifdef CONSUMER_STD
static_assert(__cplusplus == CONSUMER_STD, "the package's compile flags changed the language standard");
#endif

int main()
{
    const tavix::regex e("(\\w+)@(\\w+)\\.org");
    tavix::cmatch m;
    if (!tavix::regex_search("mail alice@example.org today", m, e) || m.str(1) != "alice" || m.str(2) != "example")
        return 1;
#if __cplusplus >= 202002L
    if (!m.str(0).starts_with("alice@"))
        return 1;
#endif
    try {
        tavix::regex bad("[a");
        return 1;
    } catch (const tavix::regex_error& err) {
        if (err.code() != tavix::regex_constants::error_brack)
            return 1;
    }
#ifdef PACKAGE_VERSION_STRING
    if (std::string(PACKAGE_VERSION_STRING) != TAVIX_REGEX_VERSION_STRING) {
        std::cerr << "package version " << PACKAGE_VERSION_STRING << ", headers "
                  << TAVIX_REGEX_VERSION_STRING << '\n';
        return 1;
    }
#endif
    std::cout << "consumer ok: " << m.str(0) << '\n';
    return 0;
}
