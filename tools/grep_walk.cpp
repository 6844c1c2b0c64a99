// SPDX-License-Identifier: MIT
// tavix-grep's file walking: wildcard operands expanded part by part, directories listed through
// the library's file and directory iterators and searched in name order, files before
// sub-directories. Only lists and stats names; reading the files is the command's.
#include "grep_walk.hpp"

#include <tavix/regex/v4/fileiter.hpp> // file_iterator, directory_iterator: wildcard enumeration

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h> // stat, lstat

namespace tavix_grep {

namespace {

bool has_wildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

// Lists the regular entries and the sub-directories of `dir` that match `mask`, sorted by name.
// `dir` is empty for the current directory given implicitly (names are then shown without "./").
void list_directory(const std::string& dir, const std::string& mask, std::vector<std::string>& files,
                    std::vector<std::string>* subdirs)
{
    const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    const std::string wild = (dir.empty() ? std::string() : prefix) + mask;
    const std::string::size_type cut = dir.empty() ? 2 : 0; // "./" of the implicit directory
    for (tavix::re_detail::file_iterator it(wild.c_str()), end; it != end; ++it)
        files.push_back(std::string(*it).substr(cut));
    if (subdirs != nullptr) {
        const std::string all = (dir.empty() ? std::string() : prefix) + "*";
        for (tavix::re_detail::directory_iterator it(all.c_str()), end; it != end; ++it) {
            const std::string path = std::string(*it).substr(cut);
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                subdirs->push_back(path);
        }
        std::sort(subdirs->begin(), subdirs->end());
    }
    std::sort(files.begin(), files.end());
}

// Searches the files of `dir` matching `mask`, and with `recursive` those of every
// sub-directory below it; returns the number of files found.
unsigned long walk(grep_command& cmd, const std::string& dir, const std::string& mask, bool recursive)
{
    std::vector<std::string> files;
    std::vector<std::string> subdirs;
    try {
        list_directory(dir, mask, files, recursive ? &subdirs : nullptr);
    } catch (const std::overflow_error& e) {
        cmd.report_error(dir.empty() ? mask : dir + "/" + mask, e.what());
        return 0;
    }
    unsigned long found = files.size();
    for (const std::string& f : files)
        cmd.search_path(f, false);
    for (const std::string& d : subdirs)
        found += walk(cmd, d, mask, recursive);
    return found;
}

// The directories named by `dir`, whose parts may hold wildcards ("src/*/impl"), sorted; the
// empty string stands for the current directory.
std::vector<std::string> expand_directories(const std::string& dir)
{
    std::vector<std::string> found{dir.empty() || dir[0] != '/' ? std::string() : std::string("/")};
    std::string::size_type pos = found[0].size();
    while (pos < dir.size()) {
        std::string::size_type slash = dir.find('/', pos);
        if (slash == std::string::npos)
            slash = dir.size();
        const std::string part = dir.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        std::vector<std::string> next;
        for (const std::string& base : found) {
            const std::string prefix = base.empty() ? std::string() : (base == "/" ? base : base + "/");
            if (!has_wildcard(part)) {
                next.push_back(prefix + part);
                continue;
            }
            const std::string wild = (base.empty() ? std::string("./") : prefix) + part;
            for (tavix::re_detail::directory_iterator it(wild.c_str()), end; it != end; ++it)
                next.push_back(base.empty() ? std::string(*it).substr(2) : std::string(*it));
        }
        std::sort(next.begin(), next.end());
        found.swap(next);
    }
    return found;
}

void search_operand(grep_command& cmd, const std::string& arg, bool recursive)
{
    if (arg == "-") {
        cmd.search_stdin();
        return;
    }
    struct stat st;
    if (::stat(arg.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (recursive) {
                std::string dir = arg;
                while (dir.size() > 1 && dir.back() == '/')
                    dir.pop_back();
                walk(cmd, dir, "*", true);
            } else {
                cmd.report_error(arg, "Is a directory");
            }
            return;
        }
        cmd.search_path(arg, true);
        return;
    }
    if (has_wildcard(arg)) {
        const std::string::size_type slash = arg.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : (slash == 0 ? "/" : arg.substr(0, slash));
        const std::string mask = slash == std::string::npos ? arg : arg.substr(slash + 1);
        std::vector<std::string> dirs;
        try {
            dirs = expand_directories(dir);
        } catch (const std::overflow_error& e) {
            cmd.report_error(arg, e.what());
            return;
        }
        unsigned long found = 0;
        for (const std::string& d : dirs)
            found += walk(cmd, d, mask, recursive);
        if (found == 0)
            cmd.report_error(arg, "No such file or directory");
        return;
    }
    cmd.search_path(arg, true);
}

} // namespace

bool operands_show_names(const options& opt)
{
    // With no operand, -r searches "." and names files as it does for "." given.
    const std::vector<std::string> implicit{opt.recursive ? "." : "-"};
    const std::vector<std::string>& operands = opt.operands.empty() ? implicit : opt.operands;
    bool show_names = operands.size() > 1;
    for (const std::string& arg : operands) {
        struct stat st;
        if (arg != "-" && (::stat(arg.c_str(), &st) == 0 ? (opt.recursive && S_ISDIR(st.st_mode)) : has_wildcard(arg)))
            show_names = true;
    }
    return show_names;
}

void search_operands(grep_command& cmd, const options& opt)
{
    if (opt.operands.empty()) {
        if (opt.recursive)
            walk(cmd, std::string(), "*", true); // names are shown relative to the current directory
        else
            cmd.search_stdin();
        return;
    }
    for (const std::string& arg : opt.operands)
        search_operand(cmd, arg, opt.recursive);
}

} // namespace tavix_grep
