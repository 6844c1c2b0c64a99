// SPDX-License-Identifier: MIT
// Engine adapters for the UTF-8 cases: PCRE2 in UTF mode with Unicode properties for \w and the
// POSIX classes (interpreter and JIT), RE2 in UTF-8 mode, and tavix's u8regex. Each counts the
// non-overlapping matches with its own search loop; PCRE2 checks the text's UTF-8 once, on the
// first search of a count, as a caller searching one text many times would.
#include "bench.hpp"

#include "pcre2_engine.hpp"
#include <re2/re2.h>
#if defined(TAVIX_BENCH_HAVE_ENGINE)
#include <tavix/regex.hpp>
#endif

namespace tavix_bench {
namespace {

bool has(const bench_case& c, unsigned f) { return (c.features & f) != 0; }

class re2_utf8_compiled : public compiled {
 public:
  re2_utf8_compiled(const bench_case& c, const RE2::Options& opts) : m_re(c.pattern, opts) {
    if (!m_re.ok()) throw engine_error("RE2: " + m_re.error());
  }
  std::size_t count(const char* first, const char* last) override {
    re2::StringPiece text(first, static_cast<std::size_t>(last - first));
    re2::StringPiece m;
    std::size_t at = 0, n = 0;
    while (at <= text.size() && m_re.Match(text, at, text.size(), RE2::UNANCHORED, &m, 1)) {
      ++n;
      if (m.empty()) throw engine_error("empty match in a UTF-8 case");
      at = static_cast<std::size_t>(m.data() - first) + m.size();
    }
    return n;
  }

 private:
  RE2 m_re;
};

class re2_utf8_engine : public engine {
 public:
  std::string name() const override { return "re2-utf8"; }
  bool supports(const bench_case& c) const override {
    return c.syn == syntax::utf8 && !has(c, feat_backref | feat_lookahead);
  }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    RE2::Options opts;
    opts.set_encoding(RE2::Options::EncodingUTF8);
    opts.set_log_errors(false);
    opts.set_case_sensitive(!has(c, feat_icase));
    opts.set_max_mem(64 << 20);
    return std::make_unique<re2_utf8_compiled>(c, opts);
  }
};

#if defined(TAVIX_BENCH_HAVE_ENGINE)
// u8regex_search in a loop over pointers; a continued search decodes the character before it.
class tavix_u8_compiled : public compiled {
 public:
  explicit tavix_u8_compiled(const bench_case& c) {
    namespace rc = tavix::regex_constants;
    rc::syntax_option_type f = rc::perl | rc::dot_excludes_newline;
    if (has(c, feat_icase)) f |= rc::icase;
    try {
      m_re.assign(c.pattern, f);
    } catch (const std::exception& e) {
      throw engine_error(std::string("tavix-u8: ") + e.what());
    }
  }
  std::size_t count(const char* first, const char* last) override {
    namespace rc = tavix::regex_constants;
    try {
      std::size_t n = 0;
      const char* at = first;
      rc::match_flag_type flags = rc::match_default;
      while (at <= last && tavix::u8regex_search_from(first, at, last, m_match, m_re, flags, {})) {
        ++n;
        if (m_match[0].second == m_match[0].first) throw engine_error("empty match in a UTF-8 case");
        at = m_match[0].second;
        flags = rc::match_prev_avail;
      }
      return n;
    } catch (const engine_error&) {
      throw;
    } catch (const std::exception& e) {
      throw engine_error(std::string("tavix-u8: ") + e.what());
    }
  }

 private:
  tavix::u8regex m_re;
  tavix::u8match m_match;
};

class tavix_u8_engine : public engine {
 public:
  std::string name() const override { return "tavix-u8"; }
  bool supports(const bench_case& c) const override { return c.syn == syntax::utf8; }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    return std::make_unique<tavix_u8_compiled>(c);
  }
};
#endif

}  // namespace

void add_utf8_engines(std::vector<std::unique_ptr<engine>>& v) {
#if defined(TAVIX_BENCH_HAVE_ENGINE)
  v.insert(v.begin(), std::make_unique<tavix_u8_engine>());
#endif
  v.push_back(std::make_unique<pcre2_engine>(false, true));
  v.push_back(std::make_unique<pcre2_engine>(true, true));
  v.push_back(std::make_unique<re2_utf8_engine>());
}

}  // namespace tavix_bench
