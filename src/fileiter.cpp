// SPDX-License-Identifier: MIT
// The paged file reader and the wildcard enumeration of directories, on top of fopen/fread and
// opendir/readdir. Neither ever writes to the file system, keeps anything between objects (except
// the replaceable C-library calls) or lets a path outgrow its fixed buffer.
#include <tavix/regex/v4/fileiter.hpp>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include <sys/stat.h> // fstat: a directory opened as a stream is refused

#include <tavix/regex/v4/regex_workaround.hpp>

namespace tavix {
namespace re_detail {

// ---------------------------------------------------------------------------------------------
// Replaceable C-library calls.

namespace {

std::FILE* default_open_file(const char* name, const char* mode) { return std::fopen(name, mode); }
int default_seek_file(std::FILE* f, long offset, int origin) { return std::fseek(f, offset, origin); }
long default_tell_file(std::FILE* f) { return std::ftell(f); }
std::size_t default_read_file(void* buffer, std::size_t size, std::size_t count, std::FILE* f)
{
    return std::fread(buffer, size, count, f);
}
DIR* default_open_dir(const char* name) { return ::opendir(name); }

// Constant-initialised, so it is usable from any static initialiser.
file_access_calls current_calls = {default_open_file, default_seek_file, default_tell_file,
                                   default_read_file, default_open_dir};

} // namespace

#ifdef TAVIX_REGEX_TESTING_HOOKS
file_access_calls testing_only_default_file_access_calls()
{
    return {default_open_file, default_seek_file, default_tell_file, default_read_file,
            default_open_dir};
}

file_access_calls testing_only_set_file_access_calls(const file_access_calls& calls)
{
    const file_access_calls old = current_calls;
    current_calls = calls;
    return old;
}
#endif

// ---------------------------------------------------------------------------------------------
// mapfile

static_assert(sizeof(mapfile::page_buffer) == 4 + mapfile::page_size,
              "a page buffer is a 4-byte count followed by the page's bytes");

mapfile::mapfile(const char* file) : hfile(nullptr), _size(0), _first(nullptr), _last(nullptr)
{
    open(file);
}

mapfile::~mapfile() { close(); }

namespace {

// Length of the open stream f, or -1 when it cannot be measured. Leaves f at its start.
long get_file_length(std::FILE* f)
{
    if (current_calls.seek_file(f, 0, SEEK_END) != 0)
        return -1;
    const long size = current_calls.tell_file(f);
    if (size < 0)
        return -1;
    if (current_calls.seek_file(f, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

bool is_directory(std::FILE* f)
{
    struct stat st;
    return ::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void mapfile::open(const char* file)
{
    close();
    hfile = current_calls.open_file(file, "rb");
    if (hfile == nullptr)
        return;
    // A directory can be opened as a stream on some systems, but reading it fails: its
    // "length" would be whatever the file system reports for a seek to its end.
    const long size = is_directory(hfile) ? -1 : get_file_length(hfile);
    const unsigned long pages = size < 0 ? 0
                                         : static_cast<unsigned long>(size / page_size)
                                               + (size % page_size != 0 ? 1 : 0);
    if (size < 0 || pages > static_cast<unsigned long>(INT_MAX) / sizeof(pointer)) {
        std::fclose(hfile);
        hfile = nullptr;
        return;
    }
    _size = size;
    try {
        _first = new pointer[pages];
    } catch (...) {
        close();
        throw;
    }
    _last = _first + pages;
    for (pointer* p = _first; p != _last; ++p)
        *p = nullptr;
}

void mapfile::close()
{
    if (hfile == nullptr)
        return;
    for (pointer* p = _first; p != _last; ++p)
        delete *p;
    delete[] _first;
    _size = 0;
    _first = _last = nullptr;
    std::fclose(hfile);
    hfile = nullptr;
    condemed.clear();
}

// Fills the page of node from the file. Whatever the seek and the read do not deliver, up to the
// end of the buffer, is zeroed: a recycled buffer would otherwise still show its previous page.
void mapfile::load(pointer* node) const
{
    const long index = static_cast<long>(node - _first);
    const long remaining = _size - index * page_size;
    const std::size_t wanted = static_cast<std::size_t>(remaining < page_size ? remaining : page_size);
    std::size_t got = 0;
    if (current_calls.seek_file(hfile, index * page_size, SEEK_SET) == 0)
        got = current_calls.read_file((*node)->data, 1, wanted, hfile);
    if (got > wanted)
        got = wanted; // a misbehaving read cannot make us trust more than we asked for
    if (got < wanted)
        std::clearerr(hfile);
    std::memset((*node)->data + got, 0, static_cast<std::size_t>(page_size) - got);
}

namespace {

// Whether node, which must lie in [first, last], is a page slot rather than the end of the table.
bool is_page_slot(const mapfile::pointer* node, const mapfile::pointer* first, const mapfile::pointer* last)
{
    assert(node >= first);
    assert(node <= last);
    (void)first; // read by the assertion only
    return node != last;
}

} // namespace

void mapfile::lock(pointer* node) const
{
    if (!is_page_slot(node, _first, _last))
        return;
    page_buffer* page = *node;
    if (page == nullptr) {
        if (condemed.empty()) {
            page = new page_buffer;
        } else {
            pointer* victim = condemed.front();
            condemed.pop_front();
            page = *victim;
            *victim = nullptr;
        }
        page->count = 1;
        *node = page;
        load(node);
    } else if (page->count == 0) {
        page->count = 1;
        for (auto i = condemed.begin(); i != condemed.end(); ++i) {
            if (*i == node) {
                condemed.erase(i);
                break;
            }
        }
    } else {
        ++page->count;
    }
}

void mapfile::unlock(pointer* node) const
{
    if (!is_page_slot(node, _first, _last))
        return;
    page_buffer* page = *node;
    assert(page != nullptr);
    assert(page->count > 0);
    if (--page->count == 0)
        condemed.push_back(node);
}

// ---------------------------------------------------------------------------------------------
// The directory layer.

namespace {

const char separator_text[] = "/";

bool is_separator(char c) { return c == *_fi_sep || c == *_fi_sep_alt; }

// Index of the last separator in s, or -1.
std::ptrdiff_t last_separator(const char* s)
{
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t i = 0; s[i] != '\0'; ++i)
        if (is_separator(s[i]))
            found = i;
    return found;
}

} // namespace

const char* const _fi_sep = separator_text;
const char* const _fi_sep_alt = separator_text;

_fi_priv_data::_fi_priv_data(const char* wildcard) : mask(nullptr), d(nullptr)
{
    overflow_error_if_not_zero(strcpy_s(root, sizeof(root), wildcard));
    const std::ptrdiff_t sep = last_separator(root);
    if (sep > 0) {
        root[sep] = '\0';
        mask = root + sep + 1;
        return;
    }
    // The directory is one character ("/" or "."), so the mask moves to just behind its
    // terminator; it may have to move right, past what the wildcard itself occupied.
    const char* old_mask = sep == 0 ? root + 1 : root;
    char moved[_fi_max_path];
    overflow_error_if_not_zero(strcpy_s(moved, sizeof(moved) - 2, old_mask));
    root[0] = sep == 0 ? *_fi_sep : '.';
    root[1] = '\0';
    mask = root + 2;
    overflow_error_if_not_zero(strcpy_s(mask, sizeof(root) - 2, moved));
}

unsigned _fi_attributes(const char* root, const char* name)
{
    char buf[_fi_max_path];
    const bool bare_root = is_separator(root[0]) && root[1] == '\0';
    const int n = bare_root ? std::snprintf(buf, sizeof(buf), "%s%s", root, name)
                            : std::snprintf(buf, sizeof(buf), "%s%s%s", root, _fi_sep, name);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof(buf))
        overflow_error_if_not_zero(1);
    DIR* d = current_calls.open_dir(buf);
    if (d == nullptr)
        return 0;
    ::closedir(d);
    return 1;
}

bool _fi_FindNextFile(_fi_find_handle handle, _fi_find_data* data)
{
    assert(handle != nullptr);
    assert(handle->d != nullptr);
    while (const dirent* entry = ::readdir(handle->d)) {
        if (!iswild(handle->mask, entry->d_name))
            continue;
        overflow_error_if_not_zero(strcpy_s(data->cFileName, sizeof(data->cFileName), entry->d_name));
        data->dwFileAttributes = _fi_attributes(handle->root, entry->d_name);
        return true;
    }
    return false;
}

void _fi_FindClose(_fi_find_handle handle)
{
    if (handle == nullptr)
        return;
    if (handle->d != nullptr)
        ::closedir(handle->d);
    delete handle;
}

_fi_find_handle _fi_FindFirstFile(const char* wildcard, _fi_find_data* data)
{
    std::unique_ptr<_fi_priv_data> search(new _fi_priv_data(wildcard));
    search->d = current_calls.open_dir(search->root);
    if (search->d == nullptr)
        return nullptr;
    bool found;
    try {
        found = _fi_FindNextFile(search.get(), data);
    } catch (...) {
        ::closedir(search->d);
        throw;
    }
    if (!found) {
        ::closedir(search->d);
        return nullptr;
    }
    return search.release();
}

// Iterative form of the wildcard match: after a "*" the rest of the mask is tried at every later
// position of the name, but only the latest "*" is ever retried, because a later "*" can absorb
// whatever an earlier one would have taken. A "*" that ends the mask takes the (non-empty) rest
// of the name; reaching the end of the name with any mask left, stars included, fails.
bool iswild(const char* mask, const char* name)
{
    const char* star_rest = nullptr; // mask just after the latest "*"
    const char* star_name = nullptr; // name position the rest was last tried at
    while (*name != '\0') {
        if (*mask == '*') {
            ++mask;
            if (*mask == '\0')
                return true;
            star_rest = mask;
            star_name = name;
        } else if (*mask != '\0' && (*mask == '?' || *mask == *name)) {
            ++mask;
            ++name;
        } else if (star_rest != nullptr) {
            mask = star_rest;
            name = ++star_name;
        } else {
            return false;
        }
    }
    return *mask == '\0';
}

// ---------------------------------------------------------------------------------------------
// The wildcard iterators.

namespace {

bool wanted(wildcard_entries kept, const _fi_find_data& data)
{
    const bool is_dir = (data.dwFileAttributes & 1u) != 0;
    switch (kept) {
    case wildcard_entries::files:
        return !is_dir;
    case wildcard_entries::directories:
        return is_dir && std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0;
    }
    assert(!"a wildcard_entries value");
    return false;
}

void release(file_iterator_ref* ref)
{
    if (--ref->count == 0) {
        _fi_FindClose(ref->hf);
        delete ref;
    }
}

// Reads on to the next kept entry and writes its name at name, inside the _fi_max_path
// characters of path; at the end of the directory closes the search and empties path.
void advance(file_iterator_ref* ref, char* path, char*& name, wildcard_entries kept)
{
    if (ref->hf == nullptr)
        return;
    for (;;) {
        if (!_fi_FindNextFile(ref->hf, &ref->_data)) {
            _fi_FindClose(ref->hf);
            ref->hf = nullptr;
            path[0] = '\0';
            name = path;
            return;
        }
        if (wanted(kept, ref->_data))
            break;
    }
    const std::size_t space_left = _fi_max_path - static_cast<std::size_t>(name - path);
    overflow_error_if_not_zero(strcpy_s(name, space_left, ref->_data.cFileName));
}

} // namespace

template <class Derived, wildcard_entries kept>
wildcard_iterator<Derived, kept>::wildcard_iterator()
{
    std::unique_ptr<char[]> root(new char[_fi_max_path]);
    std::unique_ptr<char[]> path(new char[_fi_max_path]);
    ref = new file_iterator_ref;
    ref->hf = nullptr;
    ref->count = 1;
    root[0] = path[0] = '\0';
    _root = root.release();
    _path = path.release();
    ptr = _path;
}

template <class Derived, wildcard_entries kept>
wildcard_iterator<Derived, kept>::wildcard_iterator(const char* wildcard)
{
    std::unique_ptr<char[]> root(new char[_fi_max_path]);
    std::unique_ptr<char[]> path(new char[_fi_max_path]);
    overflow_error_if_not_zero(strcpy_s(root.get(), _fi_max_path, wildcard));
    const std::ptrdiff_t sep = last_separator(root.get());
    if (sep == 0) {
        root[1] = '\0';
        overflow_error_if_not_zero(strcpy_s(path.get(), _fi_max_path, root.get()));
    } else {
        root[sep < 0 ? 0 : sep] = '\0';
        overflow_error_if_not_zero(strcpy_s(path.get(), _fi_max_path, root.get()));
        if (path[0] == '\0')
            overflow_error_if_not_zero(strcpy_s(path.get(), _fi_max_path, "."));
        overflow_error_if_not_zero(strcat_s(path.get(), _fi_max_path, _fi_sep));
    }
    std::unique_ptr<file_iterator_ref> search(new file_iterator_ref);
    search->hf = nullptr;
    search->count = 1;
    char* name = path.get() + std::strlen(path.get());

    search->hf = _fi_FindFirstFile(wildcard, &search->_data);
    try {
        if (search->hf == nullptr) {
            path[0] = '\0';
            name = path.get();
        } else {
            overflow_error_if_not_zero(strcpy_s(name, _fi_max_path - static_cast<std::size_t>(name - path.get()),
                                                search->_data.cFileName));
            if (!wanted(kept, search->_data))
                advance(search.get(), path.get(), name, kept);
        }
    } catch (...) {
        _fi_FindClose(search->hf);
        throw;
    }
    _root = root.release();
    _path = path.release();
    ptr = name;
    ref = search.release();
}

template <class Derived, wildcard_entries kept>
wildcard_iterator<Derived, kept>::wildcard_iterator(const wildcard_iterator& other)
{
    std::unique_ptr<char[]> root(new char[_fi_max_path]);
    std::unique_ptr<char[]> path(new char[_fi_max_path]);
    overflow_error_if_not_zero(strcpy_s(root.get(), _fi_max_path, other._root));
    overflow_error_if_not_zero(strcpy_s(path.get(), _fi_max_path, other._path));
    _root = root.release();
    _path = path.release();
    ptr = _path + (other.ptr - other._path);
    ref = other.ref;
    ++ref->count;
}

template <class Derived, wildcard_entries kept>
wildcard_iterator<Derived, kept>& wildcard_iterator<Derived, kept>::operator=(const wildcard_iterator& other)
{
    if (_path == other._path)
        return *this;
    overflow_error_if_not_zero(strcpy_s(_root, _fi_max_path, other._root));
    overflow_error_if_not_zero(strcpy_s(_path, _fi_max_path, other._path));
    ptr = _path + (other.ptr - other._path);
    ++other.ref->count;
    release(ref);
    ref = other.ref;
    return *this;
}

template <class Derived, wildcard_entries kept>
wildcard_iterator<Derived, kept>::~wildcard_iterator()
{
    delete[] _root;
    delete[] _path;
    release(ref);
}

template <class Derived, wildcard_entries kept>
void wildcard_iterator<Derived, kept>::next()
{
    advance(ref, _path, ptr, kept);
}

template class wildcard_iterator<file_iterator, wildcard_entries::files>;
template class wildcard_iterator<directory_iterator, wildcard_entries::directories>;

} // namespace re_detail
} // namespace tavix
