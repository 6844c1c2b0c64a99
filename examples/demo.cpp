// SPDX-License-Identifier: MIT
// A tour of what the library offers so far: its build report and its error vocabulary.
#include <tavix/regex.hpp>

#include <iostream>

int main()
{
    std::cout << "tavix regex build report\n";
    tavix::print_regex_library_info();

    std::cout << "\nerror codes and their messages\n";
    for (int code = 0; code < tavix::regex_constants::error_count; ++code) {
        tavix::regex_error e(static_cast<tavix::regex_constants::error_type>(code));
        std::cout << "  " << code << ": " << e.what() << '\n';
    }
    return 0;
}
