// SPDX-License-Identifier: MIT
// Build configuration of tavix regex: version, symbol export and the resource limits.
// Every limit is a macro guarded by #ifndef, so a build can override it with -D; the library and
// every program using its headers must be built with the same values.
#ifndef TAVIX_REGEX_CONFIG_HPP
#define TAVIX_REGEX_CONFIG_HPP

// The headers use C++17 throughout; say so before the first construct an older compiler rejects.
#if defined(__cplusplus) && __cplusplus < 201703L
#error "tavix regex needs C++17: compile with -std=c++17 or later"
#endif

// The one place the version is written: the build reads these three numbers for the shared
// library's version and the package files.
#define TAVIX_REGEX_VERSION_MAJOR 0
#define TAVIX_REGEX_VERSION_MINOR 1
#define TAVIX_REGEX_VERSION_PATCH 0
#define TAVIX_REGEX_STRINGIZE_IMPL(x) #x
#define TAVIX_REGEX_STRINGIZE(x) TAVIX_REGEX_STRINGIZE_IMPL(x)
#define TAVIX_REGEX_VERSION_STRING                 \
    TAVIX_REGEX_STRINGIZE(TAVIX_REGEX_VERSION_MAJOR) "." \
    TAVIX_REGEX_STRINGIZE(TAVIX_REGEX_VERSION_MINOR) "." \
    TAVIX_REGEX_STRINGIZE(TAVIX_REGEX_VERSION_PATCH)

// The shared library is built with hidden visibility; only declarations marked with this macro
// are exported. Applied to non-template functions and classes and to the class templates that
// the library instantiates ahead of time.
#if defined(__GNUC__)
#define TAVIX_REGEX_DECL __attribute__((visibility("default")))
#else
#define TAVIX_REGEX_DECL
#endif

// TAVIX_REGEX_TESTING_HOOKS is defined by the build only while the library is built with its
// tests. It declares and compiles the testing_only_* functions and the block cache's global, which
// let tests observe and replace internals; an installed library has none of them.

// TAVIX_REGEX_VECTOR_SCANS is set where the compiler targets SSE2 (every x86-64): the start-byte
// and literal scans then compare 16 bytes at a time. TAVIX_REGEX_NO_SIMD (CMake option
// TAVIX_REGEX_SIMD=OFF) leaves only the portable loops.
#if defined(__SSE2__) && !defined(TAVIX_REGEX_NO_SIMD)
#define TAVIX_REGEX_VECTOR_SCANS 1
#endif

// Bytes in one block of the matcher's backtrack stack. Saved-state records are pushed into
// blocks of this size; a search takes its first block from the process-wide block cache and
// grows by whole blocks. Must be large enough for the biggest saved-state record.
#ifndef TAVIX_REGEX_BLOCKSIZE
#define TAVIX_REGEX_BLOCKSIZE 4096
#endif

// Extra backtrack-stack blocks one match or search call may add beyond its first block. It caps
// the memory of one search at about TAVIX_REGEX_BLOCKSIZE * (TAVIX_REGEX_MAX_BLOCKS + 1) bytes;
// a search that needs more stops with std::runtime_error "Regular expression too big".
#ifndef TAVIX_REGEX_MAX_BLOCKS
#define TAVIX_REGEX_MAX_BLOCKS 1024
#endif

// Free backtrack-stack blocks the process-wide block cache keeps for reuse; blocks returned
// while the cache is full are freed at once.
#ifndef TAVIX_REGEX_MAX_CACHE_BLOCKS
#define TAVIX_REGEX_MAX_CACHE_BLOCKS 16
#endif

// Work budget of one search over text whose iterators are not random access (the length of
// the text cannot be measured cheaply), in units of work (see TAVIX_REGEX_WORK_FLOOR). Past it
// the search stops with tavix::regex_limit_error, a std::runtime_error, "Memory exhausted".
// Random-access searches compute their budget from pattern and text length instead.
#ifndef TAVIX_REGEX_MAX_STATE_COUNT
#define TAVIX_REGEX_MAX_STATE_COUNT 100000000
#endif

// The default work budget of one search over random-access text is
//     TAVIX_REGEX_WORK_FLOOR + TAVIX_REGEX_WORK_FACTOR * pattern length * text length
// units of work, lengths in characters, saturating at the largest std::ptrdiff_t. A unit is one
// state executed, one character a repeat scans or gives back, or one character a literal or a
// back-reference compares, so the count follows time: a unit costs from under a nanosecond (a
// scanned character) to about ten (a state). The floor is the work any search may do, whatever
// its text: about 20 ms in an optimised build (a second under the sanitizers for the fuzz
// targets' dozens of searches per input), so a runaway over a short text stops within that.
// Past the budget the search throws tavix::regex_limit_error (a std::runtime_error, bound()
// work_budget, text "Memory exhausted"). A caller may set another budget per search with
// tavix::match_limits (match_limits.hpp); a build may change the rule with -D, library and
// programs alike.
#ifndef TAVIX_REGEX_WORK_FLOOR
#define TAVIX_REGEX_WORK_FLOOR 2000000
#endif

// Units of work a search may spend per pattern character per text character, beyond the floor.
// A benign search does a few units per pattern character at each text position: a state and a
// compared character each, more where a repeat reaches ahead and gives back (the benchmark's
// costliest, (?:\w+\s+){2,5}Holmes over prose without a match, needs 2.2). With 3 every such
// search answers, while a runaway over a long text stops after about three times the time of a
// linear search of that text by a pattern of the same length. Must be at least 1; raise it with
// -D for patterns that legitimately backtrack more.
#ifndef TAVIX_REGEX_WORK_FACTOR
#define TAVIX_REGEX_WORK_FACTOR 3
#endif

// Units of work one attempt (the matcher's run from one start position) may spend per character
// of pattern and text, beyond the floor: by default an attempt over random-access text stops at
//     TAVIX_REGEX_WORK_FLOOR + TAVIX_REGEX_ATTEMPT_FACTOR * (pattern length + text length)
// units, or where the search's budget above runs out if that comes first. The search's budget
// lets every start position touch the whole pattern, so a single runaway attempt, which is how an
// exponential search spends its time, would have the product of both lengths; bounded by their
// sum it stops in time linear in the text whatever the pattern's length (a 5,000-character
// pattern over a megabyte in well under a second, not after minutes). A benign attempt does a
// few units per character it reads, and its general repeats iterate at most as often as the
// backtrack stack holds records, which the floor pays for. A caller's match_limits replaces both
// bounds with its one figure.
#ifndef TAVIX_REGEX_ATTEMPT_FACTOR
#define TAVIX_REGEX_ATTEMPT_FACTOR 4
#endif

// Deepest nesting of groups (and of the analyses that walk them) the compiler accepts. The
// parser and the start-map analysis recurse once per level, so the limit keeps compiling a
// hostile pattern such as 100000 opening parentheses inside a small thread stack; deeper
// patterns fail with regex_error error_stack ("Out of stack space"). Measured for the costliest
// kinds of group, narrow and wide, a level takes at most about 240 bytes of stack in an
// optimised build, 320 under AddressSanitizer and 480 at -O0, so 200 levels stay below 96 KiB
// in every build and well over half of a 256 KiB thread stack is left to the caller.
#ifndef TAVIX_REGEX_MAX_NESTING_DEPTH
#define TAVIX_REGEX_MAX_NESTING_DEPTH 200
#endif

// Deepest nesting of "(" groups and "?" conditionals the format-string interpreter follows
// under format_all. It recurses once per level, so the bound keeps formatting a hostile format
// string (say 100000 opening parentheses) inside a small thread stack. Past the bound the rest
// of the format string is written as ordinary text; nothing is thrown. Measured, a level takes
// about 80 bytes of stack in an optimised build, 130 at -O0 and 350 under AddressSanitizer, so
// 200 levels stay below 70 KiB in every build.
#ifndef TAVIX_REGEX_MAX_FORMAT_NESTING
#define TAVIX_REGEX_MAX_FORMAT_NESTING 200
#endif

// Bytes the group finder (v4/span_groups.hpp) may use for one match: one bit per configuration
// (state, position in the match, case mode, the repeat counts that can still matter) plus the
// choices it keeps open, which grow with the match length. Filling in the groups of a match
// the linear engine located then costs time and memory linear in the match length times the
// program size; a match that would need more (a long match of a pattern with large counted
// repeats) is left to the backtracker, which answers as it would without the linear engine.
#ifndef TAVIX_REGEX_SPAN_GROUPS_MAX_MEMORY
#define TAVIX_REGEX_SPAN_GROUPS_MAX_MEMORY (64u * 1024u * 1024u)
#endif

// Most nodes the automaton of one expression may have. Regular narrow expressions (no
// back-reference, look-around, independent sub-expression, conditional, \Z or multi-character
// set element) are searched by a lazily built DFA over their automaton, in time linear in the
// text; counted repeats expand into copies of their body, so (?:a{1000}){1000} would need a
// million nodes. Past the bound the expression is searched by the backtracker alone, under the
// two bounds above. A node takes 16 bytes.
#ifndef TAVIX_REGEX_MAX_AUTOMATON_NODES
#define TAVIX_REGEX_MAX_AUTOMATON_NODES 250000
#endif

// Bytes the lazily built DFA states of one search may occupy (their node lists and transition
// rows), reserved when the cache is made. Each expression keeps one cache per thread that has
// searched with it at the same time as another, in a small pool, and a search allocates nothing
// once its cache exists. A full cache is cleared and rebuilt from the state the scan is in; a
// search that clears it TAVIX_REGEX_DFA_MAX_CLEARS times while advancing less than one character
// per state built goes on without storing states: still linear, several times slower, and never
// an error.
#ifndef TAVIX_REGEX_DFA_CACHE_BYTES
#define TAVIX_REGEX_DFA_CACHE_BYTES (2u << 20)
#endif

#ifndef TAVIX_REGEX_DFA_MAX_CLEARS
#define TAVIX_REGEX_DFA_MAX_CLEARS 8
#endif

#endif
