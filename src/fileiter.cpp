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

void mapfile::lock(pointer* node) const
{
    assert(node >= _first);
    assert(node <= _last);
    if (node == _last)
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
    assert(node >= _first);
    assert(node <= _last);
    if (node == _last)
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
// file_iterator and directory_iterator share their layout and logic; only the entries they keep
// differ.

namespace {

enum class wanted_kind { files, directories };

bool wanted(wanted_kind kind, const _fi_find_data& data)
{
    const bool is_dir = (data.dwFileAttributes & 1u) != 0;
    if (kind == wanted_kind::files)
        return !is_dir;
    return is_dir && std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0;
}

// The fields of either iterator, worked on in place.
struct iterator_fields {
    char*& root;
    char*& path;
    char*& ptr;
    file_iterator_ref*& ref;
};

std::size_t space_left(const iterator_fields& f)
{
    return _fi_max_path - static_cast<std::size_t>(f.ptr - f.path);
}

void release(file_iterator_ref* ref)
{
    if (--ref->count == 0) {
        _fi_FindClose(ref->hf);
        delete ref;
    }
}

void construct_end(iterator_fields f)
{
    std::unique_ptr<char[]> root(new char[_fi_max_path]);
    std::unique_ptr<char[]> path(new char[_fi_max_path]);
    f.ref = new file_iterator_ref;
    f.ref->hf = nullptr;
    f.ref->count = 1;
    root[0] = path[0] = '\0';
    f.root = root.release();
    f.path = path.release();
    f.ptr = f.path;
}

void advance(iterator_fields f, wanted_kind kind)
{
    file_iterator_ref* ref = f.ref;
    if (ref->hf == nullptr)
        return;
    for (;;) {
        if (!_fi_FindNextFile(ref->hf, &ref->_data)) {
            _fi_FindClose(ref->hf);
            ref->hf = nullptr;
            f.path[0] = '\0';
            f.ptr = f.path;
            return;
        }
        if (wanted(kind, ref->_data))
            break;
    }
    overflow_error_if_not_zero(strcpy_s(f.ptr, space_left(f), ref->_data.cFileName));
}

void construct(iterator_fields f, const char* wildcard, wanted_kind kind)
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
    std::unique_ptr<file_iterator_ref> ref(new file_iterator_ref);
    ref->hf = nullptr;
    ref->count = 1;
    char* name = path.get() + std::strlen(path.get());

    ref->hf = _fi_FindFirstFile(wildcard, &ref->_data);
    try {
        if (ref->hf == nullptr) {
            path[0] = '\0';
            name = path.get();
        } else {
            overflow_error_if_not_zero(strcpy_s(name, _fi_max_path - static_cast<std::size_t>(name - path.get()),
                                                ref->_data.cFileName));
            if (!wanted(kind, ref->_data)) {
                char* path_p = path.get();
                char* root_p = root.get();
                file_iterator_ref* ref_p = ref.get();
                advance(iterator_fields{root_p, path_p, name, ref_p}, kind);
            }
        }
    } catch (...) {
        _fi_FindClose(ref->hf);
        throw;
    }
    f.root = root.release();
    f.path = path.release();
    f.ptr = name;
    f.ref = ref.release();
}

void copy_construct(iterator_fields f, const char* root, const char* path, const char* ptr,
                    file_iterator_ref* ref)
{
    std::unique_ptr<char[]> new_root(new char[_fi_max_path]);
    std::unique_ptr<char[]> new_path(new char[_fi_max_path]);
    overflow_error_if_not_zero(strcpy_s(new_root.get(), _fi_max_path, root));
    overflow_error_if_not_zero(strcpy_s(new_path.get(), _fi_max_path, path));
    f.root = new_root.release();
    f.path = new_path.release();
    f.ptr = f.path + (ptr - path);
    f.ref = ref;
    ++ref->count;
}

void assign(iterator_fields f, const char* root, const char* path, const char* ptr,
            file_iterator_ref* ref)
{
    if (f.path == path)
        return;
    overflow_error_if_not_zero(strcpy_s(f.root, _fi_max_path, root));
    overflow_error_if_not_zero(strcpy_s(f.path, _fi_max_path, path));
    f.ptr = f.path + (ptr - path);
    ++ref->count;
    release(f.ref);
    f.ref = ref;
}

void destroy(iterator_fields f)
{
    delete[] f.root;
    delete[] f.path;
    release(f.ref);
}

} // namespace

file_iterator::file_iterator() { construct_end({_root, _path, ptr, ref}); }

file_iterator::file_iterator(const char* wildcard)
{
    construct({_root, _path, ptr, ref}, wildcard, wanted_kind::files);
}

file_iterator::file_iterator(const file_iterator& other)
{
    copy_construct({_root, _path, ptr, ref}, other._root, other._path, other.ptr, other.ref);
}

file_iterator& file_iterator::operator=(const file_iterator& other)
{
    assign({_root, _path, ptr, ref}, other._root, other._path, other.ptr, other.ref);
    return *this;
}

file_iterator::~file_iterator() { destroy({_root, _path, ptr, ref}); }

file_iterator file_iterator::operator++(int)
{
    file_iterator old(*this);
    next();
    return old;
}

void file_iterator::next() { advance({_root, _path, ptr, ref}, wanted_kind::files); }

directory_iterator::directory_iterator() { construct_end({_root, _path, ptr, ref}); }

directory_iterator::directory_iterator(const char* wildcard)
{
    construct({_root, _path, ptr, ref}, wildcard, wanted_kind::directories);
}

directory_iterator::directory_iterator(const directory_iterator& other)
{
    copy_construct({_root, _path, ptr, ref}, other._root, other._path, other.ptr, other.ref);
}

directory_iterator& directory_iterator::operator=(const directory_iterator& other)
{
    assign({_root, _path, ptr, ref}, other._root, other._path, other.ptr, other.ref);
    return *this;
}

directory_iterator::~directory_iterator() { destroy({_root, _path, ptr, ref}); }

directory_iterator directory_iterator::operator++(int)
{
    directory_iterator old(*this);
    next();
    return old;
}

void directory_iterator::next() { advance({_root, _path, ptr, ref}, wanted_kind::directories); }

} // namespace re_detail
} // namespace tavix
