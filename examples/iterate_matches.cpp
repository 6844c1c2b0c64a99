// SPDX-License-Identifier: MIT
// Example: step over every match in a text with regex_iterator, reading each match's text,
// offset and groups. An empty match is reported once and the iterator moves on past it.
#include <tavix/regex.hpp>

#include <cstring>
#include <iostream>
#include <string>

int main()
{
    const char* text = "width=640 height=480 depth=24";
    const tavix::regex setting("(\\w+)=(\\d+)");

    int count = 0;
    for (tavix::regex_iterator<const char*> it(text, text + std::strlen(text), setting), end; it != end; ++it) {
        const tavix::match_results<const char*>& m = *it;
        std::cout << m.str(1) << " is " << m.str(2) << " (offset " << m.position(0) << ")\n";
        ++count;
    }
    std::cout << count << " settings\n";

    // Over a std::string the iterator walks string iterators.
    const std::string words = "to be or not to be";
    const tavix::regex two_letters("\\b\\w{2}\\b");
    std::cout << "two-letter words:";
    for (tavix::regex_iterator<std::string::const_iterator> it(words.begin(), words.end(), two_letters), end;
         it != end; ++it)
        std::cout << ' ' << it->str(0);
    std::cout << '\n';
    return count == 3 ? 0 : 1;
}
