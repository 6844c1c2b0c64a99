// SPDX-License-Identifier: MIT
// tavix-grep's file walking: wildcard operands expanded part by part (directory parts through the
// library's directory iterator), each directory read once and searched in name order, files
// before sub-directories, names matched by the library's wildcard matching. Only lists and stats
// names; reading the files is the command's.
#include "grep_walk.hpp"

#include <tavix/regex/v4/fileiter.hpp> // directory_iterator, iswild: wildcard enumeration

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>   // opendir, readdir: one pass over each directory
#include <fnmatch.h>  // fnmatch: the globs of --include, --exclude and --exclude-dir
#include <fcntl.h>    // AT_SYMLINK_NOFOLLOW
#include <sys/stat.h> // stat, fstatat

namespace tavix_grep {

namespace {

bool has_wildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

bool any_glob_matches(const std::vector<std::string>& globs, const char* name)
{
    for (const std::string& g : globs)
        if (::fnmatch(g.c_str(), name, 0) == 0)
            return true;
    return false;
}

// Whether a file is searched under --include and --exclude, held to them by its base name (and,
// for a name given on the command line, by the whole name too).
bool wanted_file(const options& opt, const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const char* base = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (any_glob_matches(opt.exclude_globs, base) || any_glob_matches(opt.exclude_globs, path.c_str()))
        return false;
    return opt.include_globs.empty() || any_glob_matches(opt.include_globs, base)
           || any_glob_matches(opt.include_globs, path.c_str());
}

bool wanted_directory(const options& opt, const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string::size_type slash = trimmed.rfind('/');
    const char* base = trimmed.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return !any_glob_matches(opt.exclude_dir_globs, base) && !any_glob_matches(opt.exclude_dir_globs, trimmed.c_str());
}

// Lists the regular files of `dir` whose names match `mask` and, when `subdirs` is given, its
// sub-directories, each sorted by name; reads the directory once and asks for an entry's type
// only when the directory does not say it. A symbolic link is followed only with `follow_links`.
// `dir` is empty for the current directory given implicitly (names are then shown without "./").
// Returns 0, or the errno value that kept the directory from being read.
int list_directory(const options& opt, const std::string& dir, const std::string& mask, bool follow_links,
                   std::vector<std::string>& files, std::vector<std::string>* subdirs)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return errno;
    const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool is_dir = e->d_type == DT_DIR;
        bool is_file = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || (e->d_type == DT_LNK && follow_links)) {
            struct stat st;
            if (::fstatat(dfd, name, &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
                continue; // a dangling link, or an entry gone since the listing
            is_dir = S_ISDIR(st.st_mode);
            is_file = S_ISREG(st.st_mode);
        }
        if (is_file && tavix::re_detail::iswild(mask.c_str(), name) && wanted_file(opt, name))
            files.push_back(prefix + name);
        else if (is_dir && subdirs != nullptr && wanted_directory(opt, name))
            subdirs->push_back(prefix + name);
    }
    ::closedir(d);
    std::sort(files.begin(), files.end());
    if (subdirs != nullptr)
        std::sort(subdirs->begin(), subdirs->end());
    return 0;
}

// The directories from the top of a walk down to the one being read, as device and inode, so
// that a link back to one of them (met under -R) is not walked again.
typedef std::vector<std::pair<dev_t, ino_t>> directory_path;

// Searches the files of `dir` matching `mask`, and under -r those of every sub-directory below it.
// Returns the number of files found, or -1 when `dir` could not be read (reported as `shown`).
long walk(grep_command& cmd, const options& opt, const std::string& dir, const std::string& mask, const std::string& shown,
          directory_path& above)
{
    struct stat self;
    bool pushed = false;
    if (opt.dereference_recursive && ::stat(dir.empty() ? "." : dir.c_str(), &self) == 0) {
        for (const std::pair<dev_t, ino_t>& a : above) {
            if (a.first == self.st_dev && a.second == self.st_ino) {
                cmd.report_warning(shown, "recursive directory loop");
                return 0;
            }
        }
        above.emplace_back(self.st_dev, self.st_ino);
        pushed = true;
    }
    std::vector<std::string> files;
    std::vector<std::string> subdirs;
    // Links met inside a tree are followed only under -R; a wildcard's matches are taken as the
    // shell would take them.
    const bool follow_links = opt.dereference_recursive || !opt.recursive;
    const int err = list_directory(opt, dir, mask, follow_links, files, opt.recursive ? &subdirs : nullptr);
    long found = 0;
    if (err != 0) {
        cmd.report_error(shown, std::strerror(err));
        found = -1;
    }
    found += static_cast<long>(files.size());
    for (const std::string& f : files)
        cmd.search_path(f, false);
    for (const std::string& d : subdirs) {
        const long below = walk(cmd, opt, d, mask, d, above);
        found += below > 0 ? below : 0;
    }
    if (pushed)
        above.pop_back();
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

void search_operand(grep_command& cmd, const options& opt, const std::string& arg)
{
    if (arg == "-") {
        cmd.search_stdin();
        return;
    }
    // Outside -r, a name without wildcards and without globs to test is only opened: the open
    // and its fstat tell a missing file and a directory apart, a stat first would add nothing.
    if (!opt.recursive && opt.include_globs.empty() && opt.exclude_globs.empty() && !has_wildcard(arg)) {
        cmd.search_path(arg, true);
        return;
    }
    struct stat st;
    if (::stat(arg.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (opt.recursive) {
                if (!wanted_directory(opt, arg))
                    return;
                std::string dir = arg;
                while (dir.size() > 1 && dir.back() == '/')
                    dir.pop_back();
                if (!cmd.search_tree(dir, dir)) {
                    directory_path above;
                    walk(cmd, opt, dir, "*", dir, above);
                }
            } else {
                cmd.report_error(arg, "Is a directory");
            }
            return;
        }
        if (wanted_file(opt, arg))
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
        long found = 0;
        bool unreadable = false;
        for (const std::string& d : dirs) {
            directory_path above;
            const long in_dir = walk(cmd, opt, d, mask, arg, above);
            unreadable = unreadable || in_dir < 0;
            found += in_dir > 0 ? in_dir : 0;
        }
        if (found == 0 && !unreadable)
            cmd.report_error(arg, "No such file or directory");
        return;
    }
    cmd.search_path(arg, true);
}

} // namespace

int list_tree_directory(const options& opt, const std::string& dir, std::vector<std::string>& files,
                        std::vector<std::string>& subdirs)
{
    return list_directory(opt, dir, "*", opt.dereference_recursive, files, &subdirs);
}

bool operands_show_names(const options& opt)
{
    // With no operand, -r searches "." and names files as it does for "." given.
    const std::vector<std::string> implicit{opt.recursive ? "." : "-"};
    const std::vector<std::string>& operands = opt.operands.empty() ? implicit : opt.operands;
    if (operands.size() > 1)
        return true;
    for (const std::string& arg : operands) {
        // Only a directory under -r, or a wildcard that names no file, shows the names.
        if (!opt.recursive && !has_wildcard(arg))
            continue;
        struct stat st;
        if (arg != "-" && (::stat(arg.c_str(), &st) == 0 ? (opt.recursive && S_ISDIR(st.st_mode)) : has_wildcard(arg)))
            return true;
    }
    return false;
}

void search_operands(grep_command& cmd, const options& opt)
{
    if (opt.operands.empty()) {
        if (opt.recursive) {
            // Names are shown relative to the current directory.
            if (!cmd.search_tree(std::string(), ".")) {
                directory_path above;
                walk(cmd, opt, std::string(), "*", ".", above);
            }
        } else
            cmd.search_stdin();
        return;
    }
    for (const std::string& arg : opt.operands)
        search_operand(cmd, opt, arg);
}

} // namespace tavix_grep
