// SPDX-License-Identifier: MIT
// Example: regex_replace with format strings: numbered groups, the whole match, case
// conversion, the sed grammar, conditionals, and replacing only the first match.
#include <tavix/regex.hpp>

#include <iostream>
#include <string>

int main()
{
    namespace rc = tavix::regex_constants;
    const std::string text = "born 1999-03-07, moved 2004-11-30";
    const tavix::regex date("(\\d{4})-(\\d{2})-(\\d{2})");

    // Perl grammar: $1..$99 are groups, $& the whole match.
    std::cout << tavix::regex_replace(text, date, "$3.$2.$1") << '\n';
    std::cout << tavix::regex_replace(text, date, "[$&]") << '\n';
    // Only the first match, and only the replacement text itself.
    std::cout << tavix::regex_replace(text, date, "$1", rc::format_first_only | rc::format_no_copy) << '\n';

    // sed grammar: & is the whole match and \1 a group.
    const tavix::regex word("\\b(\\w)(\\w*)");
    std::cout << tavix::regex_replace(std::string("hello big world"), word, "<&>", rc::format_sed) << '\n';
    // Case conversion: \u raises the next character.
    std::cout << tavix::regex_replace(std::string("hello big world"), word, "\\u$1$2") << '\n';

    // format_all: a conditional on whether group 2 took part.
    const tavix::regex amount("(\\d+)(\\.\\d+)?");
    std::cout << tavix::regex_replace(std::string("3 and 4.50"), amount, "(?2decimal:whole)", rc::format_all)
              << '\n';
    return 0;
}
