// SPDX-License-Identifier: MIT
// Engine adapters: each compiles a case's pattern with options giving the shared semantics (dot
// excludes newline, ASCII classes, byte-oriented text, anchors as stated) and counts the
// non-overlapping matches with that engine's own search loop. The peers are used only as
// baselines and oracles; no adapter changes a pattern's text.
#include "bench.hpp"

#include <regex>

#include "pcre2_engine.hpp"
#include <re2/re2.h>
#include <regex.h>  // the C library's POSIX regcomp/regexec

#if defined(TAVIX_BENCH_HAVE_ENGINE)
#include <tavix/regex.hpp>
#endif

namespace tavix_bench {
namespace {

// True when at least one bit of f is set, so a mask such as feat_backref | feat_lookahead asks
// whether the case needs either of them.
bool has(const bench_case& c, unsigned f) { return (c.features & f) != 0; }

// ---- RE2 ----------------------------------------------------------------------------------------

class re2_compiled : public compiled {
 public:
  // RE2 takes line anchoring as an inline flag in Perl syntax, so "^#" is compiled as "(?m)^#"
  // when the case asks for it; other patterns go in as written.
  re2_compiled(const bench_case& c, const RE2::Options& opts)
      : m_re(has(c, feat_line_anchor) && c.syn == syntax::perl ? "(?m)" + c.pattern : c.pattern,
             opts) {
    // RE2 reports a bad pattern through ok() instead of throwing, so the refusal is turned into an
    // engine_error here, before count() could use the object.
    if (!m_re.ok()) throw engine_error("RE2: " + m_re.error());
  }
  std::size_t count(const char* first, const char* last) override {
    re2::StringPiece text(first, static_cast<std::size_t>(last - first));
    re2::StringPiece m;
    std::size_t at = 0, n = 0;
    // The whole text is passed with a start offset rather than a shortened piece, so \b at the
    // start of a continued search still sees the byte before it. The <= lets an empty match at the
    // very end be counted.
    while (at <= text.size() && m_re.Match(text, at, text.size(), RE2::UNANCHORED, &m, 1)) {
      ++n;
      std::size_t end = static_cast<std::size_t>(m.data() - first) + m.size();
      // An empty match must push the offset on or the loop would find it forever. In a 3-byte
      // text, an empty match at offset 3 sets at to 4, which ends the loop.
      at = m.empty() ? end + 1 : end;
    }
    return n;
  }

 private:
  RE2 m_re;
};

class re2_engine : public engine {
 public:
  std::string name() const override { return "re2"; }
  bool supports(const bench_case& c) const override {
    // RE2 implements neither back-references nor look-ahead, so such cases are turned down here
    // instead of failing in compile().
    return c.syn != syntax::utf8 && !has(c, feat_backref | feat_lookahead);
  }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    RE2::Options opts;
    opts.set_encoding(RE2::Options::EncodingLatin1);  // bytes, as every other engine sees them
    opts.set_log_errors(false);
    opts.set_case_sensitive(!has(c, feat_icase));
    // 64 << 20 is 67,108,864 bytes, the budget RE2 shares between the compiled program and its
    // automaton caches; a large word list needs more of it than a short literal.
    opts.set_max_mem(64 << 20);
    if (c.syn == syntax::extended) {
      // Both options are needed for the extended cases: the first selects the grammar, the second
      // the leftmost-longest rule by which the reference counts. On "ab", the pattern a|ab then
      // matches both bytes instead of one.
      opts.set_posix_syntax(true);
      opts.set_longest_match(true);
    }
    return std::make_unique<re2_compiled>(c, opts);
  }
};

// ---- std::regex -------------------------------------------------------------------------------

class std_compiled : public compiled {
 public:
  std_compiled(const bench_case& c, bool iterate) : m_iterate(iterate) {
    auto f = c.syn == syntax::perl ? std::regex::ECMAScript : std::regex::extended;
    // Set for every Perl case, not just those with feat_line_anchor. This changes only what ^ and
    // $ mean, and the one Perl pattern with such an anchor, line_include, carries that feature.
    if (c.syn == syntax::perl) f |= std::regex::multiline;
    if (has(c, feat_icase)) f |= std::regex::icase;
    try {
      m_re.assign(c.pattern, f);
    } catch (const std::regex_error& e) {
      throw engine_error(std::string("std::regex: ") + e.what());
    }
  }
  std::size_t count(const char* first, const char* last) override {
    try {
      // Walking the iterator to its end performs all the searches, and the iterator's own rule for
      // going on after an empty match applies, not the one in the loop below.
      if (m_iterate)
        return static_cast<std::size_t>(
            std::distance(std::cregex_iterator(first, last, m_re), std::cregex_iterator()));
      std::cmatch m;
      auto flags = std::regex_constants::match_default;
      const char* at = first;
      std::size_t n = 0;
      while (at <= last && std::regex_search(at, last, m, m_re, flags)) {
        ++n;
        at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
        // From the second search on there is a byte before at, and this flag lets \b and ^ look at
        // it. The first search must run without it, since nothing precedes first.
        flags = std::regex_constants::match_prev_avail;
      }
      return n;
    } catch (const std::regex_error& e) {
      throw engine_error(std::string("std::regex: ") + e.what());
    }
  }

 private:
  std::regex m_re;
  bool m_iterate;
};

class std_engine : public engine {
 public:
  explicit std_engine(bool iterate) : m_iterate(iterate) {}
  // The "-iter" suffix is more than a label: the compile table leaves out engines whose name
  // contains it, because both variants compile a pattern in the same way.
  std::string name() const override { return m_iterate ? "std::regex-iter" : "std::regex"; }
  bool supports(const bench_case& c) const override { return c.syn != syntax::utf8; }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    return std::make_unique<std_compiled>(c, m_iterate);
  }

 private:
  bool m_iterate;
};

// ---- the C library's POSIX regex (extended syntax only) --------------------------------------

class posix_compiled : public compiled {
 public:
  explicit posix_compiled(const bench_case& c) {
    // REG_NEWLINE is left out on purpose of the semantics: with it, [^*] would refuse a newline
    // and block_comment would miss comments that span lines.
    int flags = REG_EXTENDED;
    if (has(c, feat_icase)) flags |= REG_ICASE;
    int rc = regcomp(&m_re, c.pattern.c_str(), flags);
    if (rc != 0) {
      char buf[256];
      regerror(rc, &m_re, buf, sizeof buf);
      // Throwing from the constructor keeps the destructor from running, so regfree is applied
      // only to a pattern that regcomp accepted.
      throw engine_error(std::string("regcomp: ") + buf);
    }
  }
  ~posix_compiled() override { regfree(&m_re); }
  // The regex_t owns memory that the destructor frees, so a copy would free it twice.
  posix_compiled(const posix_compiled&) = delete;
  posix_compiled& operator=(const posix_compiled&) = delete;

  std::size_t count(const char* first, const char* last) override {
    // REG_STARTEND searches [rm_so, rm_eo) without a terminating NUL and keeps the text before
    // rm_so as context, so a continued search sees the previous character.
    regoff_t len = static_cast<regoff_t>(last - first);
    regoff_t at = 0;
    std::size_t n = 0;
    while (at <= len) {
      regmatch_t m[1];
      // regexec overwrites m with the match it found, so both bounds are set again before each
      // call. The offsets it returns count from first, not from rm_so, and can be assigned to at
      // directly.
      m[0].rm_so = at;
      m[0].rm_eo = len;
      int rc = regexec(&m_re, first, 1, m, REG_STARTEND);
      if (rc == REG_NOMATCH) break;
      if (rc != 0) throw engine_error("regexec failed");
      ++n;
      at = m[0].rm_eo == m[0].rm_so ? m[0].rm_eo + 1 : m[0].rm_eo;
    }
    return n;
  }

 private:
  regex_t m_re;
};

class posix_engine : public engine {
 public:
  // The driver names this engine as the reference of the extended table, so the string must stay
  // equal to the one passed to check().
  std::string name() const override { return "glibc"; }
  bool supports(const bench_case& c) const override { return c.syn == syntax::extended; }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    return std::make_unique<posix_compiled>(c);
  }
};

}  // namespace

#if defined(TAVIX_BENCH_HAVE_ENGINE)
std::unique_ptr<engine> make_tavix_engine(bool iterate, bool backtrack);
#endif
void add_utf8_engines(std::vector<std::unique_ptr<engine>>& v);  // utf8_engines.cpp
#if defined(TAVIX_BENCH_HAVE_HYPERSCAN)
std::unique_ptr<engine> make_hyperscan_engine();  // hyperscan_engine.cpp
#endif

const std::vector<std::unique_ptr<engine>>& all_engines() {
  // Built on the first call and kept until the process ends, so pointers to the engines stay valid
  // for the registered benchmarks. The order of the push_back calls is the column order of the
  // tables.
  static const std::vector<std::unique_ptr<engine>> engines = [] {
    std::vector<std::unique_ptr<engine>> v;
#if defined(TAVIX_BENCH_HAVE_ENGINE)
    v.push_back(make_tavix_engine(false, false));
#if defined(TAVIX_BENCH_HAVE_ITERATOR)
    v.push_back(make_tavix_engine(true, false));
#endif
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
    v.push_back(make_tavix_engine(false, true));
#endif
#endif
    v.push_back(std::make_unique<pcre2_engine>(false, false));
    v.push_back(std::make_unique<pcre2_engine>(true, false));
    v.push_back(std::make_unique<re2_engine>());
    v.push_back(std::make_unique<std_engine>(false));
    v.push_back(std::make_unique<std_engine>(true));
    v.push_back(std::make_unique<posix_engine>());
#if defined(TAVIX_BENCH_HAVE_HYPERSCAN)
    v.push_back(make_hyperscan_engine());
#endif
    add_utf8_engines(v);
    return v;
  }();
  return engines;
}

}  // namespace tavix_bench
