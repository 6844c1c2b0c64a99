// SPDX-License-Identifier: MIT
// Example: regex_split cuts a string into fields at each match of a separator pattern; groups
// in the pattern are written as fields instead, and a limit stops early, leaving the rest.
#include <tavix/regex.hpp>

#include <iostream>
#include <iterator>
#include <string>
#include <vector>

static void show(const char* title, const std::vector<std::string>& fields, const std::string& rest)
{
    std::cout << title << ':';
    for (const std::string& f : fields)
        std::cout << " [" << f << ']';
    std::cout << "  rest: \"" << rest << "\"\n";
}

int main()
{
    // Fields between separators; the consumed text is removed from the string.
    std::string csv = "alpha, beta,gamma ,  delta";
    std::vector<std::string> fields;
    tavix::regex_split(std::back_inserter(fields), csv, tavix::regex("\\s*,\\s*"));
    show("fields", fields, csv);

    // With groups, the groups of each match become the fields.
    std::string config = "name=demo; size=3; mode=fast";
    std::vector<std::string> pairs;
    tavix::regex_split(std::back_inserter(pairs), config, tavix::regex("(\\w+)=(\\w+)"));
    show("pairs", pairs, config);

    // At most two fields; the rest of the text stays in the string.
    std::string words = "one two three four";
    std::vector<std::string> first_two;
    tavix::regex_split(std::back_inserter(first_two), words, tavix::regex("\\s+"),
                       tavix::regex_constants::match_default, 2);
    show("first two", first_two, words);
    return fields.size() == 4 ? 0 : 1;
}
