// SPDX-License-Identifier: MIT
// Fuzz target: the C interface, narrow and wide. Compiles with arbitrary flags (with and without
// an explicit pattern end), executes with arbitrary flags and REG_BOUNDED ranges (valid, reversed
// or negative), describes codes into buffers of every small size (exactly sized, so that a write
// past the end is caught), looks names up, and frees twice. Every call returns a code; none may
// crash, read outside the text or write outside a buffer.
// Input: 2 bytes compile flags, 1 byte exec flags, 2 bytes pattern length, 2+2 bytes bounds,
// 1 byte match count, 1 byte buffer size, 2 bytes error code, then pattern and text.
#include <tavix/cregex.hpp>

#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.hpp"

namespace {

using tavix_fuzz::fail;

struct narrow_api {
    typedef char char_type;
    typedef tavix::regex_tA record;
    static int comp(record* e, const char* p, int f) { return tavix::regcompA(e, p, f); }
    static int exec(const record* e, const char* b, tavix::regsize_t n, tavix::regmatch_t* a, int f)
    {
        return tavix::regexecA(e, b, n, a, f);
    }
    static tavix::regsize_t error(int c, const record* e, char* b, tavix::regsize_t n)
    {
        return tavix::regerrorA(c, e, b, n);
    }
    static void free(record* e) { tavix::regfreeA(e); }
    static std::size_t length(const char* s) { return std::strlen(s); }
};

struct wide_api {
    typedef wchar_t char_type;
    typedef tavix::regex_tW record;
    static int comp(record* e, const wchar_t* p, int f) { return tavix::regcompW(e, p, f); }
    static int exec(const record* e, const wchar_t* b, tavix::regsize_t n, tavix::regmatch_t* a, int f)
    {
        return tavix::regexecW(e, b, n, a, f);
    }
    static tavix::regsize_t error(int c, const record* e, wchar_t* b, tavix::regsize_t n)
    {
        return tavix::regerrorW(c, e, b, n);
    }
    static void free(record* e) { tavix::regfreeW(e); }
    static std::size_t length(const wchar_t* s) { return std::wcslen(s); }
};

// Describes `code` into a buffer of exactly `size` characters and checks the answer.
template <class api>
void describe(int code, const typename api::record* e, std::size_t size)
{
    typedef typename api::char_type charT;
    const tavix::regsize_t needed = api::error(code, e, nullptr, 0);
    std::unique_ptr<charT[]> buf(size ? new charT[size] : nullptr);
    if (size)
        std::fill(buf.get(), buf.get() + size, charT('#'));
    const tavix::regsize_t got = api::error(code, e, buf.get(), size);
    if (got != needed)
        fail("regerror answers differ between a null and a real buffer");
    if (got != 0 && got <= size && api::length(buf.get()) + 1 != got)
        fail("regerror answer does not match its reported size");
}

template <class api>
void run(const std::basic_string<typename api::char_type>& pattern,
         const std::basic_string<typename api::char_type>& text, int cflags, int eflags, long so, long eo,
         std::size_t nmatch, std::size_t bufsize, int code)
{
    typedef typename api::char_type charT;
    typename api::record e;
    std::memset(&e, 0, sizeof e);
    e.re_endp = pattern.data() + pattern.size();
    int rc = api::comp(&e, pattern.c_str(), cflags);
    if (rc != 0) {
        if (rc < 0 || rc > 20)
            fail("regcomp returned a code out of range");
        if (e.re_magic != 0)
            fail("failed regcomp left the record compiled");
        describe<api>(rc, &e, bufsize);
        describe<api>(rc | tavix::REG_CODENAME, &e, bufsize);
        api::free(&e);
        return;
    }
    if (cflags & tavix::REG_NOSUB) {
        if (e.re_nsub != 0)
            fail("REG_NOSUB record has sub-expressions");
    }

    // Execute, bounded or not. Bounds past the text are clamped: they would be the caller
    // promising characters that are not there.
    const long len = long(text.size());
    std::vector<tavix::regmatch_t> m(nmatch + 1);
    if (eflags & tavix::REG_BOUNDED) {
        if (eo > len)
            eo = len;
        m[0].rm_so = so;
        m[0].rm_eo = eo;
    }
    rc = api::exec(&e, text.c_str(), nmatch, nmatch ? m.data() : nullptr, eflags);
    const bool bad_range = (eflags & tavix::REG_BOUNDED) && (so < 0 || so > eo || nmatch == 0);
    if (bad_range && rc != tavix::REG_BADPAT)
        fail("regexec accepted an unusable REG_BOUNDED range");
    if (rc == 0) {
        const long lo = (eflags & tavix::REG_BOUNDED) ? so : 0;
        const long hi = (eflags & tavix::REG_BOUNDED) ? eo : long(api::length(text.c_str()));
        for (std::size_t i = 0; i < nmatch; ++i) {
            const auto& r = m[i];
            if (r.rm_so == -1 && r.rm_eo == -1)
                continue;
            if (r.rm_so < lo || r.rm_eo < r.rm_so || r.rm_eo > hi)
                fail("regexec reported a match outside the searched range");
        }
        if (nmatch && m[0].rm_so == -1)
            fail("regexec succeeded without a whole match");
    } else if (rc != tavix::REG_NOMATCH && rc != tavix::REG_E_UNKNOWN && rc != tavix::REG_BADPAT) {
        fail("regexec returned an unexpected code");
    }

    describe<api>(code, &e, bufsize);
    describe<api>(code | tavix::REG_CODENAME, &e, bufsize);
    // REG_NAMECODE reads a zero-terminated name at re_endp.
    const std::basic_string<charT> name = text.substr(0, 16);
    e.re_endp = name.c_str();
    describe<api>(tavix::REG_NAMECODE, &e, bufsize);

    // Recompiling in place, then freeing twice.
    rc = api::comp(&e, pattern.c_str(), cflags & ~tavix::REG_USEENDP);
    if (rc != 0 && e.re_magic != 0)
        fail("failed recompile left the record compiled");
    api::free(&e);
    api::free(&e);
    if (e.re_magic != 0)
        fail("regfree left the record compiled");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavix_fuzz::reader in(data, size);
    const int cflags = in.u16() & 0xFFF;
    const int eflags = in.byte() & 0x7;
    std::size_t plen = in.u16();
    const long so = long(std::int16_t(in.u16()));
    const long eo = long(std::int16_t(in.u16()));
    const std::size_t nmatch = in.byte() % 12;
    const std::size_t bufsize = in.byte();
    const int code = int(std::int16_t(in.u16()));
    plen %= in.remaining() + 1;
    std::string pattern = in.take(plen);
    std::string text = in.rest();
    const std::size_t limit = tavix_fuzz::text_limit(pattern.size());
    if (text.size() > limit)
        text.resize(limit);
    // The compile flags map onto these syntax options; the skip list speaks in those.
    std::uint32_t options = (cflags & tavix::REG_PERLSYNTAX) ? 0u : (cflags & tavix::REG_EXTENDED) ? 0x210300u : 0x210001u;
    if (cflags & tavix::REG_ICASE)
        options |= 0x100000u;
    if (tavix_fuzz::known_finding(pattern, options))
        return 0;
    run<narrow_api>(pattern, text, cflags, eflags, so, eo, nmatch, bufsize, code);
    run<wide_api>(tavix_fuzz::widen(pattern), tavix_fuzz::widen(text), cflags, eflags, so, eo, nmatch, bufsize, code);
    return 0;
}
