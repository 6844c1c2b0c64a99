// SPDX-License-Identifier: MIT
// Time to bound: runaway searches (atomic repeats, back-references, nested and long patterns)
// timed one regex_search over const char* each, at several text sizes, with the answer each one
// gave: no match, a match, or the limit error that stopped it. The worst time of a few runs is
// reported per size, and the worst over all sizes per case.
#include "bench.hpp"

#include <chrono>
#include <cstdio>
#include <sstream>

#if defined(TAVIX_BENCH_HAVE_ENGINE)
#include <tavix/regex.hpp>
#endif

namespace tavix_bench {
namespace {

struct hostile_case {
  std::string name;
  std::string pattern;
  std::vector<std::size_t> sizes;  // characters of 'a'
};

std::string repeated(const std::string& s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

std::vector<hostile_case> hostile_cases() {
  const std::vector<std::size_t> up_to_million = {1000, 10000, 100000, 1000000};
  const std::vector<std::size_t> long_pattern = {1000, 10000};
  return {
      {"atomic_char_repeat", "(?>a+)b", up_to_million},
      {"atomic_set_repeat", "(?>a+)[bc]", up_to_million},
      {"backref_doubles", "(a+)\\1b", up_to_million},
      {"nested_backref", "((a+)\\2)+b", up_to_million},
      {"star_star", "(a*)*b", {1000, 1000000, 100000000}},
      {"star_star_long_pattern", "(a*)*b|" + std::string(5000, 'z'), long_pattern},
      {"thousand_optionals", repeated("(a?)", 1000) + "b", long_pattern},
      // Regular: the automaton answers these in time linear in the text (ns per char flat).
      {"alt_star_no_match", "(a|aa)*c", up_to_million},
      {"plus_plus_no_match", "(a+)+b", up_to_million},
      {"anchored_alt_match", "^(?:a|a?)+$", up_to_million},
      {"word_space_star", "(?:\\w+\\s?)*$", up_to_million},
  };
}

}  // namespace

std::string run_hostile_cases(bool markdown, int runs) {
  std::ostringstream out;
#if defined(TAVIX_BENCH_HAVE_ENGINE)
  const char* sep = markdown ? " | " : "  ";
  out << (markdown ? "## " : "") << "Time to bound: one tavix regex_search over const char*, worst of "
      << runs << " runs\n\n";
  if (markdown)
    out << "| case | pattern chars | text chars | worst s | ns per char | answer |\n|---|---|---|---|---|---|\n";
  for (const hostile_case& c : hostile_cases()) {
    const tavix::regex e(c.pattern);
    double case_worst = 0;
    for (std::size_t n : c.sizes) {
      const std::string text(n, 'a');
      const char* first = text.data();
      double worst = 0;
      std::string answer;
      for (int r = 0; r < runs; ++r) {
        tavix::cmatch m;
        const auto start = std::chrono::steady_clock::now();
        try {
          answer = tavix::regex_search(first, first + n, m, e) ? "match" : "no match";
        } catch (const tavix::regex_limit_error& err) {
          answer = std::string("limit: ") + err.what();
        }
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (secs > worst) worst = secs;
      }
      if (worst > case_worst) case_worst = worst;
      char line[256];
      std::snprintf(line, sizeof line, "%s%-24s%s%6zu%s%10zu%s%8.3f%s%8.2f%s%s%s\n", markdown ? "| " : "",
                    c.name.c_str(), sep, c.pattern.size(), sep, n, sep, worst, sep, worst * 1e9 / double(n), sep,
                    answer.c_str(), markdown ? " |" : "");
      out << line;
    }
    if (!markdown) {
      char line[128];
      std::snprintf(line, sizeof line, "  worst for %s: %.3f s\n", c.name.c_str(), case_worst);
      out << line;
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
