// SPDX-License-Identifier: MIT
// A program built against an installed copy of the library: it must find the headers and link.
#include <tavix/regex.hpp>

#include <cstring>
#include <iostream>

int main()
{
    tavix::regex_error e(tavix::regex_constants::error_brack);
    if (std::strcmp(e.what(), "Unmatched [ or [^") != 0 || e.code() != tavix::regex_constants::error_brack)
        return 1;
    std::cout << "consumer ok\n";
    return 0;
}
