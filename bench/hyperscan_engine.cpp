// SPDX-License-Identifier: MIT
// Hyperscan as a counts-only peer. It reports every end offset at which the pattern matches,
// with (HS_FLAG_SOM_LEFTMOST) the leftmost start for that end; it has no notion of the
// non-overlapping matches the other engines count. The adapter rebuilds them from the reports:
// among reports that start at or after the last counted match, it keeps the one that starts
// first and, for that start, ends last, and counts it once a later report starts past its end.
// That is the leftmost-longest reading, right for literals and word lists but not for every
// pattern; where the rebuilt count differs from the reference the harness shows "differs" and
// times nothing, as for any engine.
#include "bench.hpp"

#include <hs.h>

namespace tavix_bench {
namespace {

bool has(const bench_case& c, unsigned f) { return (c.features & f) != 0; }

class hyperscan_compiled : public compiled {
 public:
  explicit hyperscan_compiled(const bench_case& c) {
    unsigned flags = HS_FLAG_SOM_LEFTMOST;
    if (has(c, feat_icase)) flags |= HS_FLAG_CASELESS;
    if (has(c, feat_line_anchor)) flags |= HS_FLAG_MULTILINE;
    hs_compile_error_t* err = nullptr;
    if (hs_compile(c.pattern.c_str(), flags, HS_MODE_BLOCK, nullptr, &m_db,
                   &err) != HS_SUCCESS) {
      std::string what = err && err->message ? err->message : "failed";
      hs_free_compile_error(err);
      throw engine_error("hs_compile: " + what);
    }
    if (hs_alloc_scratch(m_db, &m_scratch) != HS_SUCCESS) {
      hs_free_database(m_db);
      throw engine_error("hs_alloc_scratch failed");
    }
  }
  ~hyperscan_compiled() override {
    hs_free_scratch(m_scratch);
    hs_free_database(m_db);
  }
  hyperscan_compiled(const hyperscan_compiled&) = delete;
  hyperscan_compiled& operator=(const hyperscan_compiled&) = delete;

  std::size_t count(const char* first, const char* last) override {
    tally t;
    if (hs_scan(m_db, first, static_cast<unsigned>(last - first), 0, m_scratch, &on_match, &t) !=
        HS_SUCCESS)
      throw engine_error("hs_scan failed");
    t.settle();
    return t.matches;
  }

 private:
  // Reports arrive in order of end offset.
  struct tally {
    std::size_t matches = 0;
    unsigned long long counted_end = 0;  // end of the last counted match
    bool pending = false;
    unsigned long long from = 0, to = 0;  // the match held until a report starts past it

    void settle() {
      if (!pending) return;
      ++matches;
      counted_end = to;
      pending = false;
    }
    void report(unsigned long long f, unsigned long long t) {
      if (f < counted_end) return;
      if (pending && f > from && f < to) return;  // starts inside the held match
      if (pending && f >= to) settle();
      if (!pending || f <= from) {
        pending = true;
        from = f;
        to = t;
      }
    }
  };

  static int on_match(unsigned /*id*/, unsigned long long from, unsigned long long to,
                      unsigned /*flags*/, void* context) {
    static_cast<tally*>(context)->report(from, to);
    return 0;
  }

  hs_database_t* m_db = nullptr;
  hs_scratch_t* m_scratch = nullptr;
};

class hyperscan_engine : public engine {
 public:
  std::string name() const override { return "hyperscan"; }
  bool supports(const bench_case& c) const override {
    return c.syn != syntax::utf8 && !has(c, feat_backref | feat_lookahead);
  }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    return std::make_unique<hyperscan_compiled>(c);
  }
};

}  // namespace

std::unique_ptr<engine> make_hyperscan_engine() { return std::make_unique<hyperscan_engine>(); }

}  // namespace tavix_bench
