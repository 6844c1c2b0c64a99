// SPDX-License-Identifier: MIT
// Example: the RegEx convenience class: a string search with its position and groups, then a
// search of the files named by a wildcard (default "*.cpp", optionally through sub-directories),
// printing each match with its file and offset.
#include <tavix/cregex.hpp>

#include <cstdio>
#include <string>

static bool print_match(const char* file, const tavix::RegEx& e)
{
    std::printf("%s: offset %zu: %s\n", file, e.Position(), e.What().c_str());
    return true; // keep going
}

static bool print_file(const char* file)
{
    std::printf("  %s\n", file);
    return true;
}

int main(int argc, char** argv)
{
    const char* files = argc > 1 ? argv[1] : "*.cpp";
    const bool recurse = argc > 2;

    tavix::RegEx key("(\\w+)\\s*=\\s*(\\d+)");
    if (key.Search("timeout = 30")) {
        std::printf("%s is %s (at %zu)\n", key.What(1).c_str(), key.What(2).c_str(), key.Position(0));
    }

    tavix::RegEx include("^#include\\s*<tavix/[^>]+>");
    const unsigned matches = include.GrepFiles(print_match, files, recurse);
    std::printf("%u matches in %s\n", matches, files);

    std::printf("files using regex_search:\n");
    tavix::RegEx uses("regex_search");
    const unsigned found = uses.FindFiles(print_file, files, recurse);
    std::printf("%u files\n", found);

    // A bad pattern is a code, not an exception.
    tavix::RegEx broken;
    const unsigned code = broken.SetExpression("(unclosed");
    std::printf("bad pattern code: %u\n", code);
    return matches > 0 ? 0 : 1;
}
