// SPDX-License-Identifier: MIT
// File access: mapfile reads a file in 4096-byte pages on demand and mapfile_iterator walks its
// bytes with random access; file_iterator and directory_iterator list the entries of one
// directory that match a wildcard. Nothing here is synchronised: a mapfile with its iterators, and
// a directory search with its iterator copies, belong to one thread. Nothing here writes a file.
#ifndef TAVIX_REGEX_V4_FILEITER_HPP
#define TAVIX_REGEX_V4_FILEITER_HPP

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <list>

#include <dirent.h> // DIR, the directory stream behind a search

#include <tavix/regex/config.hpp>

namespace tavix {
namespace re_detail {

// ---------------------------------------------------------------------------------------------
// The C-library calls behind mapfile and the directory search. Tests replace them to make
// opening, measuring, reading or directory opening fail, or to count page loads; the library
// itself never changes them. fclose, readdir and closedir are called directly.
struct file_access_calls {
    std::FILE* (*open_file)(const char* name, const char* mode);
    int (*seek_file)(std::FILE* f, long offset, int origin);
    long (*tell_file)(std::FILE* f);
    std::size_t (*read_file)(void* buffer, std::size_t size, std::size_t count, std::FILE* f);
    DIR* (*open_dir)(const char* name);
};

#ifdef TAVIX_REGEX_TESTING_HOOKS
// Installs calls and returns the set that was in force. Not synchronised: call it only while no
// other thread opens, reads or enumerates files.
TAVIX_REGEX_DECL file_access_calls testing_only_set_file_access_calls(const file_access_calls& calls);
// fopen, fseek, ftell, fread and opendir: what the library uses unless a test replaced them.
TAVIX_REGEX_DECL file_access_calls testing_only_default_file_access_calls();
#endif

// ---------------------------------------------------------------------------------------------
// Paged file reader.

class mapfile_iterator;

// Read-only view of a file in pages of page_size bytes. A page is read the first time an
// iterator points into it, stays while any iterator refers to it, and then becomes a spare whose
// buffer is revived when an iterator comes back or handed to the next page that must be loaded,
// the longest-unreferenced spare first. So the number of buffers is the largest number of pages
// referenced at once, and buffers are freed only by close().
//
// A file that cannot be opened, measured (seek or tell fails), that is a directory, or that
// would need more page slots than the table may hold behaves as an empty file. Bytes that a
// short or failed read did not deliver (the file shrank while open, a seek failed) read as '\0':
// the length measured at open stays the file's length, so iterators already handed out, end()
// included, stay valid, and no page ever shows memory the read did not fill.
class TAVIX_REGEX_DECL mapfile {
public:
    static constexpr long page_size = 4096;

    // One page buffer: the count of iterators on the page, then its bytes.
    struct page_buffer {
        std::int32_t count;    // iterators referring to the page; 0 while it is a spare
        char data[page_size];  // the page's bytes; past the end of the file, zero
    };
    typedef page_buffer* pointer;

    typedef mapfile_iterator iterator;
    typedef long size_type;

    explicit mapfile(const char* file);
    ~mapfile();
    mapfile(const mapfile&) = delete;
    mapfile& operator=(const mapfile&) = delete;

    // Opens file (closing whatever was open) and builds an empty page table. Failures leave the
    // object closed and are not reported; only running out of memory for the table throws,
    // after close().
    void open(const char* file);
    // Frees every page buffer and the table and closes the stream. No iterator may remain.
    void close();

    iterator begin() const;
    iterator end() const;
    size_type size() const { return _size; }
    bool is_open() const { return hfile != nullptr; }

    // Take and drop one reference on the page of node, which must lie in [_first, _last];
    // _last itself (the end of a file whose length is a multiple of page_size) is ignored.
    // They change the cache although the object is const; a page buffer allocation may throw.
    void lock(pointer* node) const;
    void unlock(pointer* node) const;

private:
    friend class mapfile_iterator;

    void load(pointer* node) const;

    std::FILE* hfile;    // the open stream, null when closed
    long _size;          // length in bytes measured at open; 0 when closed
    pointer* _first;     // page table, one slot per page, null slot = page not loaded
    pointer* _last;      // one past the last slot; both null when closed
    // Slots of loaded pages whose count is 0, the longest unreferenced at the front. Each such
    // slot is listed exactly once; a referenced page is never listed.
    mutable std::list<pointer*> condemed;
};

// Random-access iterator over the bytes of a mapfile. Every copy that points into a page holds a
// reference on it, taken before the old one is dropped whenever the iterator crosses pages, so the
// page under an iterator is always loaded. It must not outlive its mapfile.
class mapfile_iterator {
public:
    typedef std::random_access_iterator_tag iterator_category;
    typedef char value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const char* pointer;
    typedef char reference; // bytes are returned by value: a page may be recycled under a reference

    mapfile_iterator() : node(nullptr), file(nullptr), offset(0) {}

    mapfile_iterator(const mapfile* f, long position) : node(nullptr), file(f), offset(0)
    {
        if (f == nullptr)
            return;
        assert(position >= 0 && position <= f->_size);
        if (f->_first != nullptr) {
            node = f->_first + position / mapfile::page_size;
            offset = static_cast<unsigned long>(position % mapfile::page_size);
        }
        f->lock(node);
    }

    mapfile_iterator(const mapfile_iterator& i) : node(i.node), file(i.file), offset(i.offset)
    {
        if (file != nullptr)
            file->lock(node);
    }

    ~mapfile_iterator()
    {
        if (file != nullptr && node != nullptr)
            file->unlock(node);
    }

    // The new page is referenced before the old one is released, so assigning an iterator to
    // itself or to another on the same page never turns the page into a spare.
    mapfile_iterator& operator=(const mapfile_iterator& i)
    {
        if (i.file != nullptr)
            i.file->lock(i.node);
        if (file != nullptr && node != nullptr)
            file->unlock(node);
        node = i.node;
        file = i.file;
        offset = i.offset;
        return *this;
    }

    char operator*() const
    {
        assert(file != nullptr);
        assert(node >= file->_first && node < file->_last);
        assert(position() < file->_size);
        return (*node)->data[offset];
    }

    char operator[](difference_type n) const { return *(*this + n); }

    mapfile_iterator& operator++()
    {
        if (file != nullptr && offset + 1 == static_cast<unsigned long>(mapfile::page_size))
            move_to(node + 1, 0);
        else
            ++offset;
        return *this;
    }
    mapfile_iterator operator++(int)
    {
        mapfile_iterator old(*this);
        ++*this;
        return old;
    }

    mapfile_iterator& operator--()
    {
        if (file != nullptr && offset == 0)
            move_to(node - 1, mapfile::page_size - 1);
        else
            --offset;
        return *this;
    }
    mapfile_iterator operator--(int)
    {
        mapfile_iterator old(*this);
        --*this;
        return old;
    }

    long position() const
    {
        if (file == nullptr)
            return 0;
        return static_cast<long>(node - file->_first) * mapfile::page_size
               + static_cast<long>(offset);
    }

    // Moves to byte pos of the file, which must lie in [0, size()].
    void position(long pos)
    {
        if (file == nullptr)
            return;
        assert(pos >= 0 && pos <= file->_size);
        if (file->_first == nullptr)
            return; // a closed file has the single position 0
        move_to(file->_first + pos / mapfile::page_size, pos % mapfile::page_size);
    }

    mapfile_iterator& operator+=(difference_type n)
    {
        position(position() + n);
        return *this;
    }
    mapfile_iterator& operator-=(difference_type n)
    {
        position(position() - n);
        return *this;
    }

    friend mapfile_iterator operator+(const mapfile_iterator& i, difference_type n)
    {
        mapfile_iterator r(i);
        r += n;
        return r;
    }
    friend mapfile_iterator operator+(difference_type n, const mapfile_iterator& i) { return i + n; }
    friend mapfile_iterator operator-(const mapfile_iterator& i, difference_type n)
    {
        mapfile_iterator r(i);
        r -= n;
        return r;
    }
    friend difference_type operator-(const mapfile_iterator& a, const mapfile_iterator& b)
    {
        return a.position() - b.position();
    }

    friend bool operator==(const mapfile_iterator& a, const mapfile_iterator& b)
    {
        return a.file == b.file && a.node == b.node && a.offset == b.offset;
    }
    friend bool operator!=(const mapfile_iterator& a, const mapfile_iterator& b) { return !(a == b); }
    // Ordering compares positions and is meaningful for iterators over the same file only.
    friend bool operator<(const mapfile_iterator& a, const mapfile_iterator& b)
    {
        return a.position() < b.position();
    }
    friend bool operator>(const mapfile_iterator& a, const mapfile_iterator& b) { return b < a; }
    friend bool operator<=(const mapfile_iterator& a, const mapfile_iterator& b) { return !(b < a); }
    friend bool operator>=(const mapfile_iterator& a, const mapfile_iterator& b) { return !(a < b); }

private:
    // Points the iterator at slot n, byte o. A page change references the new page before
    // releasing the old one; if loading the new page throws, the iterator is unchanged.
    void move_to(mapfile::pointer* n, long o)
    {
        if (n != node) {
            file->lock(n);
            file->unlock(node);
            node = n;
        }
        offset = static_cast<unsigned long>(o);
    }

    mapfile::pointer* node; // the page slot pointed into; _last at the end of a whole-page file
    const mapfile* file;    // null for a default-constructed iterator
    unsigned long offset;   // byte within the page, 0 to page_size - 1
};

inline mapfile::iterator mapfile::begin() const { return mapfile_iterator(this, 0); }
inline mapfile::iterator mapfile::end() const { return mapfile_iterator(this, _size); }

// ---------------------------------------------------------------------------------------------
// Wildcard enumeration of one directory.

// Path separators. Both point to "/"; a character is a separator when it equals the first
// character of either.
TAVIX_REGEX_DECL extern const char* const _fi_sep;
TAVIX_REGEX_DECL extern const char* const _fi_sep_alt;

// Size in characters, terminator included, of every path and name buffer of the enumeration.
constexpr std::size_t _fi_max_path = 256;

// One directory entry.
struct _fi_find_data {
    std::uint32_t dwFileAttributes; // bit 0 (value 1): the entry opens as a directory
    char cFileName[_fi_max_path];   // entry name, zero-terminated
};

// An open search: the directory and mask of a wildcard and the directory stream.
struct TAVIX_REGEX_DECL _fi_priv_data {
    // Splits wildcard into directory and mask: "dir/mask" gives "dir" and "mask", "/mask" gives
    // "/" and "mask", "mask" gives "." and "mask". Throws std::overflow_error "String buffer too
    // small" when the wildcard, or the mask behind an implied one-character directory, does not
    // fit the buffer.
    explicit _fi_priv_data(const char* wildcard);
    _fi_priv_data(const _fi_priv_data&) = delete;
    _fi_priv_data& operator=(const _fi_priv_data&) = delete;

    char root[_fi_max_path]; // the directory, zero-terminated; the mask is stored behind it
    char* mask;              // the mask, inside root
    DIR* d;                  // the open directory stream, null until opened
};

typedef _fi_priv_data* _fi_find_handle; // null: no search

// Starts a search on wildcard. Returns the handle with the first matching entry in data, or
// null when the directory cannot be opened or holds no matching entry.
TAVIX_REGEX_DECL _fi_find_handle _fi_FindFirstFile(const char* wildcard, _fi_find_data* data);
// Next matching entry, in the order the directory is read; false once the directory is exhausted.
TAVIX_REGEX_DECL bool _fi_FindNextFile(_fi_find_handle handle, _fi_find_data* data);
// Closes the directory stream and frees the search; a null handle is ignored.
TAVIX_REGEX_DECL void _fi_FindClose(_fi_find_handle handle);
// 1 when name inside directory root opens as a directory, else 0. Throws std::overflow_error
// "String buffer too small" when the joined path does not fit _fi_max_path characters.
TAVIX_REGEX_DECL unsigned _fi_attributes(const char* root, const char* name);

// Whether name matches mask, case-sensitively: "?" is any one character, "*" any run of
// characters, except that a "*" ending the mask needs at least one ("abc*" does not match "abc").
// Runs in time proportional to the product of the lengths and never recurses.
TAVIX_REGEX_DECL bool iswild(const char* mask, const char* name);

// The search shared by the copies of one iterator: advancing any copy advances it for all.
struct file_iterator_ref {
    _fi_find_handle hf; // the open search; null once the directory is exhausted
    _fi_find_data _data; // the entry last read
    long count;          // iterator copies sharing this state
};

// Which entries of a directory a wildcard iterator yields.
enum class wildcard_entries {
    files,      // everything that does not open as a directory
    directories // the sub-directories, never "." or ".."
};

// The state, search and operators of file_iterator and directory_iterator, which differ only in
// the entries they keep. An input iterator yielding the full path of each kept entry
// ("dir/name", "./name" for a wildcard without a directory, "/name" in the root directory).
// Every path lives in a buffer of _fi_max_path characters; one that does not fit throws
// std::overflow_error "String buffer too small". Derived is the iterator class itself, so that
// steps and comparisons keep its type.
template <class Derived, wildcard_entries kept>
class TAVIX_REGEX_DECL wildcard_iterator {
public:
    typedef std::input_iterator_tag iterator_category;
    typedef const char* value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const char** pointer;
    typedef const char* reference;

    wildcard_iterator(); // the end iterator
    explicit wildcard_iterator(const char* wildcard);
    wildcard_iterator(const wildcard_iterator& other);
    wildcard_iterator& operator=(const wildcard_iterator& other);
    ~wildcard_iterator();

    const char* operator*() const { return _path; }
    const char* path() const { return _path; }

    Derived& operator++()
    {
        next();
        return static_cast<Derived&>(*this);
    }
    Derived operator++(int)
    {
        Derived old(static_cast<const Derived&>(*this));
        next();
        return old;
    }

    // Equal exactly when both are at the end: an iterator not at the end equals nothing, not
    // even itself.
    friend bool operator==(const Derived& a, const Derived& b)
    {
        return a.ref->hf == nullptr && b.ref->hf == nullptr;
    }
    friend bool operator!=(const Derived& a, const Derived& b) { return !(a == b); }

protected:
    char* _root; // _fi_max_path characters: directory part of the wildcard
    char* _path; // _fi_max_path characters: full path of the current entry, "" at the end

private:
    void next();

    char* ptr;              // where the entry name starts inside _path
    file_iterator_ref* ref; // shared search state
};

// The entries of a wildcard's directory that do not open as directories.
class TAVIX_REGEX_DECL file_iterator : public wildcard_iterator<file_iterator, wildcard_entries::files> {
public:
    using wildcard_iterator::wildcard_iterator;

    // The directory part of the wildcard as given: "" when it has none, "/" for the root.
    const char* root() const { return _root; }
};

// The sub-directories of a wildcard's directory, never "." or "..".
class TAVIX_REGEX_DECL directory_iterator
    : public wildcard_iterator<directory_iterator, wildcard_entries::directories> {
public:
    using wildcard_iterator::wildcard_iterator;

    static const char* separator() { return _fi_sep; }
};

// Both compiled once, into the library.
extern template class wildcard_iterator<file_iterator, wildcard_entries::files>;
extern template class wildcard_iterator<directory_iterator, wildcard_entries::directories>;

} // namespace re_detail
} // namespace tavix

#endif
