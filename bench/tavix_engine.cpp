// SPDX-License-Identifier: MIT
// The tavix adapter of the benchmark: compiles a case into a narrow expression and counts its
// non-overlapping matches either with a regex_search loop over pointers or with cregex_iterator.
// Perl cases compile with dot_excludes_newline; POSIX cases use the extended syntax and refuse
// line separators per search with match_not_dot_newline.
#include "bench.hpp"

#include <tavix/regex.hpp>
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
#include <tavix/regex/v4/lazy_dfa.hpp>
#endif
#if defined(TAVIX_BENCH_HAVE_ITERATOR)
#include <tavix/regex/v4/regex_iterator.hpp>
#endif

namespace tavix_bench {
namespace {

class tavix_compiled : public compiled {
 public:
  tavix_compiled(const bench_case& c, bool iterate, bool backtrack) : m_iterate(iterate), m_backtrack(backtrack) {
    namespace rc = tavix::regex_constants;
    rc::syntax_option_type f = c.syn != syntax::extended ? rc::perl | rc::dot_excludes_newline
                                                         : rc::extended;
    if (c.features & feat_icase) f |= rc::icase;
    m_flags = c.syn != syntax::extended ? rc::match_default : rc::match_not_dot_newline;
    try {
      m_re.assign(c.pattern.data(), c.pattern.data() + c.pattern.size(), f);
    } catch (const std::exception& e) {
      throw engine_error(std::string("tavix: ") + e.what());
    }
  }

  std::size_t count(const char* first, const char* last) override {
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
    namespace rd = tavix::re_detail;
    // tavix-backtrack: the same library with its automaton switched off.
    const rd::engine_choice old = rd::testing_only_set_engine(m_backtrack ? rd::engine_choice::backtracker
                                                                          : rd::engine_choice::automatic);
    struct restore {
      rd::engine_choice choice;
      ~restore() { rd::testing_only_set_engine(choice); }
    } restore_engine{old};
#endif
    try {
      return m_iterate ? count_iter(first, last) : count_loop(first, last);
    } catch (const std::exception& e) {
      throw engine_error(std::string("tavix: ") + e.what());
    }
  }

 private:
  // The results object is reused across searches: once sized it is not reallocated.
  std::size_t count_loop(const char* first, const char* last) {
    std::size_t n = 0;
    const char* at = first;
    tavix::regex_constants::match_flag_type flags = m_flags;
    while (at <= last && tavix::regex_search(at, last, m_match, m_re, flags)) {
      ++n;
      at = m_match[0].second == m_match[0].first ? m_match[0].second + 1 : m_match[0].second;
      flags = m_flags | tavix::regex_constants::match_prev_avail;
    }
    return n;
  }

  std::size_t count_iter(const char* first, const char* last) {
#if defined(TAVIX_BENCH_HAVE_ITERATOR)
    std::size_t n = 0;
    for (tavix::cregex_iterator i(first, last, m_re, m_flags), end; i != end; ++i) ++n;
    return n;
#else
    (void)first;
    (void)last;
    throw engine_error("tavix: regex_iterator is not built");
#endif
  }

  tavix::regex m_re;
  tavix::cmatch m_match;
  tavix::regex_constants::match_flag_type m_flags;
  bool m_iterate;
  bool m_backtrack;
};

class tavix_engine : public engine {
 public:
  tavix_engine(bool iterate, bool backtrack) : m_iterate(iterate), m_backtrack(backtrack) {}
  std::string name() const override { return m_backtrack ? "tavix-backtrack" : m_iterate ? "tavix-iter" : "tavix"; }
  // UTF-8 cases only where pattern and text are ASCII, as the narrow baseline of tavix-u8.
  bool supports(const bench_case& c) const override {
    return c.syn != syntax::utf8 || (c.features & feat_ascii) != 0;
  }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    return std::make_unique<tavix_compiled>(c, m_iterate, m_backtrack);
  }

 private:
  bool m_iterate;
  bool m_backtrack;
};

}  // namespace

std::unique_ptr<engine> make_tavix_engine(bool iterate, bool backtrack) {
  return std::make_unique<tavix_engine>(iterate, backtrack);
}

}  // namespace tavix_bench
