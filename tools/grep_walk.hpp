// SPDX-License-Identifier: MIT
// tavix-grep's file walking: turns the operands into the files to search, in order. An operand
// is standard input ("-"), a file, a directory (searched with -r), or a wildcard expanded by the
// library's own matching. Under -r, follows no symbolic link met while walking a tree; -R follows them.
#ifndef TAVIX_GREP_WALK_HPP
#define TAVIX_GREP_WALK_HPP

#include "grep_command.hpp"
#include "grep_options.hpp"

#include <string>
#include <vector>

namespace tavix_grep {

// Whether lines are prefixed with their file name when neither -H nor -h is given: with more
// than one operand, a directory searched with -r, or a wildcard.
bool operands_show_names(const options& opt);

// Hands every file the operands name to `cmd`; with no operand, standard input, or the current
// directory under -r.
void search_operands(grep_command& cmd, const options& opt);

// One step of a walk under -r or -R: appends to `files` the regular files of `dir` and to
// `subdirs` its sub-directories, as paths, each in the order the walk searches them (files
// before sub-directories). `dir` is empty for the current directory given implicitly, whose
// names are shown without "./". Returns 0, or the errno value that kept `dir` from being read.
int list_tree_directory(const options& opt, const std::string& dir, std::vector<std::string>& files,
                        std::vector<std::string>& subdirs);

} // namespace tavix_grep

#endif
