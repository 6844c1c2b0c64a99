// SPDX-License-Identifier: MIT
// Shared declarations of the benchmark harness: the corpora, the table of search cases, the
// engine adapters that compile a case and count its non-overlapping matches, and the collector
// that turns timed runs into the throughput and ratio tables. Nothing here is part of the library.
#ifndef TAVIX_BENCH_BENCH_HPP
#define TAVIX_BENCH_BENCH_HPP

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavix_bench {

// ---- corpora --------------------------------------------------------------------------------

enum class corpus_id {
  prose,
  cxx,
  ascii,          // the prose with every byte beyond ASCII removed
  utf8_accents,   // generated UTF-8 corpora (bench/data/gen_utf8.py): Latin letters with accents,
  utf8_cyrillic,  // Russian words,
  utf8_cjk,       // Chinese and Japanese characters,
  utf8_mixed,     // all of these with ASCII and emoji
};

struct corpus {
  corpus_id id;
  std::string name;  // short label used in benchmark names and tables
  std::string text;  // whole corpus; engines search [data(), data() + size())
};

// Loads the committed prose and the C++ headers of the installed compiler. Throws
// std::runtime_error naming the path when a corpus cannot be read.
const corpus& get_corpus(corpus_id id);

// ---- cases ----------------------------------------------------------------------------------

// utf8: Perl syntax, pattern and text UTF-8, matched by character (PCRE2 in UTF mode, RE2 in
// UTF-8 mode, tavix's u8regex).
enum class syntax { perl, extended, utf8 };

// Feature bits a case needs; an engine that lacks one is listed as "n/a" for that case.
enum feature : unsigned {
  feat_icase = 1u << 0,
  feat_backref = 1u << 1,
  feat_lookahead = 1u << 2,
  feat_line_anchor = 1u << 3,  // ^ or $ must match at every line, not only at the text ends
  feat_ascii = 1u << 4,        // a UTF-8 case whose pattern and text are ASCII: byte engines join
};

struct bench_case {
  std::string name;
  syntax syn;
  std::string pattern;  // the same text for every engine of this syntax
  unsigned features;
  corpus_id where;
};

const std::vector<bench_case>& perl_cases();
const std::vector<bench_case>& extended_cases();
const std::vector<bench_case>& utf8_cases();

// ---- engines --------------------------------------------------------------------------------

class engine_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One compiled pattern of one engine. count() runs the engine's own loop over the whole text,
// counting non-overlapping matches (after an empty match the next search starts one byte on);
// failures other than "no match" throw engine_error. Not thread safe: adapters keep scratch
// match data inside.
class compiled {
 public:
  virtual ~compiled() = default;
  virtual std::size_t count(const char* first, const char* last) = 0;
};

class engine {
 public:
  virtual ~engine() = default;
  virtual std::string name() const = 0;
  // Whether the engine takes part in cases of this syntax with these features.
  virtual bool supports(const bench_case& c) const = 0;
  // Compiles the case's pattern with the engine's options for its semantics (dot excludes
  // newline, ASCII classes, anchors as the case states). Throws engine_error on refusal.
  virtual std::unique_ptr<compiled> compile(const bench_case& c) const = 0;
};

// All engines available in this build, in table order. The first one named "tavix" (if the
// engine is built) is the subject whose ratios to the others are reported.
const std::vector<std::unique_ptr<engine>>& all_engines();

// ---- report ---------------------------------------------------------------------------------

// What the harness knows about one (group, case, engine) cell before and after timing.
struct cell {
  bool supported = false;
  bool failed = false;   // the engine refused the pattern or failed while counting
  bool agrees = false;   // its count equals the reference count
  std::size_t matches = 0;
  std::string problem;       // compile refusal, runtime error or count disagreement
  double mb_per_s = 0;       // search tables: decimal megabytes per second
  double us_per_op = 0;      // compile table: microseconds per compile
  bool timed = false;
};

struct table {
  std::string title;
  bool compile_times = false;  // cells carry us_per_op instead of mb_per_s
  std::vector<std::string> cases;
  std::vector<std::string> case_notes;  // corpus and reference count, one per case
  std::vector<std::string> engines;
  std::map<std::pair<std::string, std::string>, cell> cells;  // (case, engine)
};

// Renders the tables as aligned text (for the console) or as Markdown.
std::string render(const std::vector<table>& tables, bool markdown);
// Writes one whitespace-separated data file per chart (search throughput by case and engine),
// "-" marking a missing value, for the gnuplot script.
void write_chart_data(const table& t, const std::string& path);

// ---- hostile searches -------------------------------------------------------------------------

// Times runaway searches of tavix to their bound (hostile.cpp) and returns the table, as text or
// as Markdown; each cell is the worst of `runs` searches. Empty when the engine is not built.
std::string run_hostile_cases(bool markdown, int runs);

}  // namespace tavix_bench

#endif
