// SPDX-License-Identifier: MIT
// Time to bound: runaway searches (atomic repeats, back-references, nested and long patterns)
// timed one regex_search over const char* each, at several text sizes, with the answer each one
// gave: no match, a match, or the limit error that stopped it. The worst time of a few runs is
// reported per size, and the worst over all sizes per case. A regular case is timed twice: as
// the library searches it (by its automaton) and with the backtracker alone, whose work bound
// is what ends it then.
#include "bench.hpp"

#include <chrono>
#include <cstdio>
#include <sstream>

#if defined(TAVIX_BENCH_HAVE_ENGINE)
#include <tavix/regex.hpp>
#endif
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
#include <tavix/regex/v4/lazy_dfa.hpp>
#endif

namespace tavix_bench {
namespace {

struct hostile_case {
  std::string name;
  std::string pattern;
  std::vector<std::size_t> sizes;  // characters of 'a'
  bool regular;                    // the automaton answers it: also timed with the backtracker alone
};

std::string repeated(const std::string& s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

std::vector<hostile_case> hostile_cases() {
  const std::vector<std::size_t> up_to_million = {1000, 10000, 100000, 1000000};
  return {
      {"atomic_char_repeat", "(?>a+)b", up_to_million, false},
      {"atomic_set_repeat", "(?>a+)[bc]", up_to_million, false},
      {"backref_doubles", "(a+)\\1b", up_to_million, false},
      {"nested_backref", "((a+)\\2)+b", up_to_million, false},
      {"star_star", "(a*)*b", {1000, 1000000, 100000000}, true},
      {"star_star_long_pattern", "(a*)*b|" + std::string(5000, 'z'), up_to_million, true},
      {"star_star_long_look_ahead", "(a*)*b(?=c)|" + std::string(5000, 'z'), up_to_million, false},
      {"thousand_optionals", repeated("(a?)", 1000) + "b", up_to_million, true},
      // Regular: the automaton answers these in time linear in the text (ns per char flat).
      {"alt_star_no_match", "(a|aa)*c", up_to_million, true},
      {"plus_plus_no_match", "(a+)+b", up_to_million, true},
      {"anchored_alt_match", "^(?:a|a?)+$", up_to_million, true},
      {"word_space_star", "(?:\\w+\\s?)*$", up_to_million, true},
  };
}

#if defined(TAVIX_BENCH_HAVE_ENGINE)
// One search, worst of runs, with the answer it gave.
double time_search(const tavix::regex& e, const std::string& text, int runs, std::string& answer) {
  const char* first = text.data();
  double worst = 0;
  for (int r = 0; r < runs; ++r) {
    tavix::cmatch m;
    const auto start = std::chrono::steady_clock::now();
    try {
      answer = tavix::regex_search(first, first + text.size(), m, e) ? "match" : "no match";
    } catch (const tavix::regex_limit_error& err) {
      answer = std::string("limit: ") + err.what();
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (secs > worst) worst = secs;
  }
  return worst;
}
#endif

}  // namespace

std::string run_hostile_cases(bool markdown, int runs) {
  std::ostringstream out;
#if defined(TAVIX_BENCH_HAVE_ENGINE)
  const char* sep = markdown ? " | " : "  ";
  out << (markdown ? "## " : "") << "Time to bound: one tavix regex_search over const char*, worst of "
      << runs << " runs\n\n";
  if (markdown)
    out << "| case | engine | pattern chars | text chars | worst s | ns per char | answer |\n"
           "|---|---|---|---|---|---|---|\n";
  std::vector<const char*> engines = {"tavix"};
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
  engines.push_back("tavix-backtrack");
#endif
  for (const hostile_case& c : hostile_cases()) {
    const tavix::regex e(c.pattern);
    for (std::size_t k = 0; k < engines.size(); ++k) {
      const char* engine = engines[k];
      const bool backtrack = k > 0;
      if (backtrack && !c.regular) continue;  // the backtracker answers it either way
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
      namespace rd = tavix::re_detail;
      const rd::engine_choice old =
          rd::testing_only_set_engine(backtrack ? rd::engine_choice::backtracker : rd::engine_choice::automatic);
#endif
      double case_worst = 0;
      for (std::size_t n : c.sizes) {
        std::string answer;
        const double worst = time_search(e, std::string(n, 'a'), runs, answer);
        if (worst > case_worst) case_worst = worst;
        char line[256];
        std::snprintf(line, sizeof line, "%s%-26s%s%-15s%s%6zu%s%10zu%s%8.3f%s%8.2f%s%s%s\n", markdown ? "| " : "",
                      c.name.c_str(), sep, engine, sep, c.pattern.size(), sep, n, sep, worst, sep,
                      worst * 1e9 / double(n), sep, answer.c_str(), markdown ? " |" : "");
        out << line;
      }
#if defined(TAVIX_BENCH_HAVE_ENGINE_SWITCH)
      rd::testing_only_set_engine(old);
#endif
      if (!markdown) {
        char line[160];
        std::snprintf(line, sizeof line, "  worst for %s (%s): %.3f s\n", c.name.c_str(), engine, case_worst);
        out << line;
      }
    }
  }
  out << '\n';
#else
  (void)markdown;
  (void)runs;
#endif
  return out.str();
}

}  // namespace tavix_bench
