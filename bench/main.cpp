// SPDX-License-Identifier: MIT
// Benchmark driver. First compiles every case with every engine and counts its matches once;
// an engine whose count differs from the reference engine's is reported and never timed. Then
// registers and runs the timed searches and compiles with Google Benchmark, and prints the
// throughput and ratio tables (optionally also as Markdown and as data for the bar chart).
#include "bench.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

namespace tavix_bench {
namespace {

// Optional --cases= and --engines= lists (comma separated, exact names) narrow the whole run,
// the count checks included; useful for profiling one engine on one case.
struct selection {
  std::vector<std::string> cases, engines;
  // An empty list admits every name, which is how a run without the option covers everything.
  static bool admits(const std::vector<std::string>& list, const std::string& name) {
    if (list.empty()) return true;
    for (const std::string& x : list)
      if (x == name) return true;
    return false;
  }
};
// Filled by main before any case is checked; the checks and the registrations read it, so a later
// change would leave them out of step.
selection g_selection;

// Splits at commas and drops empty items: "words,,uri" gives "words" from offset 0, nothing at
// offset 6 and "uri" from offset 7. An empty string or a lone comma gives an empty list, which
// admits everything.
std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  std::string::size_type at = 0;
  while (at <= s.size() && !s.empty()) {
    auto comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    if (comma > at) out.push_back(s.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

bool selected(const engine& e, const bench_case& c) {
  return e.supports(c) && selection::admits(g_selection.engines, e.name()) &&
         selection::admits(g_selection.cases, c.name);
}

struct timed_cell {
  // Points into the vector of tables in main, which therefore must not grow once benchmarks are
  // registered.
  table* t;
  std::string case_name, engine_name;
  std::size_t bytes;  // bytes searched per iteration; 0 for a compile
};

// Keeps Google Benchmark's console output and records each finished run into its cell.
class collector : public benchmark::ConsoleReporter {
 public:
  explicit collector(std::map<std::string, timed_cell>& index) : m_index(index) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Aggregates such as mean and median, runs stopped by an error and runs without iterations
      // carry no usable time for a cell.
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      // The lookup needs the exact registered name. Settings such as MinTime or Repetitions on a
      // single benchmark add a suffix to its name, and its times would then no longer reach the
      // table.
      auto it = m_index.find(r.benchmark_name());
      if (it == m_index.end()) continue;
      timed_cell& tc = it->second;
      cell& c = tc.t->cells[{tc.case_name, tc.engine_name}];
      // CPU time: the machine may be shared, and every engine runs on this one thread.
      double per_op = r.cpu_accumulated_time / static_cast<double>(r.iterations);  // seconds
      if (per_op <= 0) continue;
      // For example, 3,000,000 bytes in 0.003 s per pass give 1000 MB/s and 3000 microseconds.
      // Compiles have bytes 0, so their throughput is 0 and only the microseconds matter.
      double mb = static_cast<double>(tc.bytes) / per_op / 1e6;
      double us = per_op * 1e6;
      // With --benchmark_repetitions the best repetition is kept.
      if (!c.timed || mb > c.mb_per_s) c.mb_per_s = mb;
      // The timed test is needed because us_per_op starts at 0, which no measured time could
      // undercut. The flag is set only after both comparisons.
      if (!c.timed || us < c.us_per_op) c.us_per_op = us;
      c.timed = true;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::map<std::string, timed_cell>& m_index;
};

// Replaces colons only, so "std::regex" becomes "std__regex". The result serves in benchmark
// names; cells are still keyed by the engine's own name, which timed_cell carries.
std::string lower_name(std::string s) {
  for (char& ch : s)
    if (ch == ':') ch = '_';
  return s;
}

// Compiled objects stay alive until every benchmark has run.
std::vector<std::unique_ptr<compiled>>& keep_alive() {
  // Benchmarks hold raw pointers to these objects. Growth of the vector moves the unique_ptrs but
  // not the objects, so the pointers stay valid.
  static std::vector<std::unique_ptr<compiled>> v;
  return v;
}

// Checks one table's cases: compiles each with each engine, counts, and compares with the
// reference engine (or, when the reference could not run the case, with the most common
// count). Returns the compiled objects of the agreeing cells by (case, engine).
std::map<std::pair<std::string, std::string>, compiled*> check(
    table& t, const std::vector<bench_case>& cases, const std::string& reference) {
  std::map<std::pair<std::string, std::string>, compiled*> ready;
  // An engine gets a column only if it takes part in at least one selected case. Following the
  // order of all_engines() keeps the subject of the ratios in front.
  for (const auto& e : all_engines()) {
    bool used = false;
    for (const bench_case& c : cases) used |= selected(*e, c);
    if (used) t.engines.push_back(e->name());
  }
  for (const bench_case& c : cases) {
    if (!selection::admits(g_selection.cases, c.name)) continue;
    const corpus& text = get_corpus(c.where);
    const char* first = text.text.data();
    const char* last = first + text.text.size();
    std::map<std::string, std::unique_ptr<compiled>> objects;
    for (const auto& e : all_engines()) {
      if (!selected(*e, c)) continue;
      cell& x = t.cells[{c.name, e->name()}];
      // Set before the attempt, so that an engine that throws shows as failed and not as lacking a
      // feature.
      x.supported = true;
      try {
        auto obj = e->compile(c);
        x.matches = obj->count(first, last);
        // Reached only if both the compile and the count succeeded, so objects holds no engine
        // that failed; after an exception the compiled object is simply destroyed.
        objects[e->name()] = std::move(obj);
      } catch (const std::exception& ex) {
        x.failed = true;
        x.problem = ex.what();
      }
    }
    bool have_ref = false;
    std::size_t ref = 0;
    // Uses find, since operator[] would add an empty cell for a reference engine that was not
    // selected or does not support the case.
    auto r = t.cells.find({c.name, reference});
    if (r != t.cells.end() && r->second.supported && !r->second.failed) {
      ref = r->second.matches;
      have_ref = true;
    } else {
      // Each engine that counted has one vote. The map runs in ascending order and only a strictly
      // larger vote wins, so with counts 10, 10, 12 and 12 the reference becomes 10. If no engine
      // counted, have_ref stays false and the note shows "?".
      std::map<std::size_t, int> votes;
      for (const auto& kv : objects) ++votes[t.cells[{c.name, kv.first}].matches];
      int best = 0;
      for (const auto& v : votes)
        if (v.second > best) {
          best = v.second;
          ref = v.first;
          have_ref = true;
        }
    }
    t.cases.push_back(c.name);
    t.case_notes.push_back(text.name + ", " + (have_ref ? std::to_string(ref) : "?") + " matches");
    for (auto& kv : objects) {
      cell& x = t.cells[{c.name, kv.first}];
      x.agrees = have_ref && x.matches == ref;
      if (!x.agrees) {
        x.problem = "counted " + std::to_string(x.matches) + " matches, reference " +
                    std::to_string(ref);
        std::cerr << "DISAGREEMENT " << t.title << " / " << c.name << " / " << kv.first << ": "
                  << x.problem << " (pattern " << c.pattern << ")\n";
        // Without an entry in ready, no search benchmark is registered for this pair; its object
        // is freed along with objects.
        continue;
      }
      // The raw pointer is taken before the move empties kv.second; the object itself keeps its
      // address.
      ready[{c.name, kv.first}] = kv.second.get();
      keep_alive().push_back(std::move(kv.second));
    }
  }
  return ready;
}

void register_searches(table& t, const std::vector<bench_case>& cases, const std::string& group,
                       const std::map<std::pair<std::string, std::string>, compiled*>& ready,
                       std::map<std::string, timed_cell>& index) {
  for (const bench_case& c : cases) {
    const corpus& text = get_corpus(c.where);
    for (const std::string& e : t.engines) {
      auto it = ready.find({c.name, e});
      // A missing entry covers every reason not to time the pair: not selected, not supported,
      // failed or in disagreement.
      if (it == ready.end()) continue;
      compiled* obj = it->second;
      // The group keeps equal case names of different tables apart, as in "search/literal/re2" and
      // "posix/literal/re2"; without it the second would replace the first in index.
      std::string name = group + "/" + c.name + "/" + lower_name(e);
      index[name] = {&t, c.name, e, text.text.size()};
      // The lambda runs long after this function has returned. It copies the object pointer, and
      // the corpus it refers to lives in the static map of get_corpus().
      benchmark::RegisterBenchmark(name.c_str(), [obj, &text](benchmark::State& st) {
        const char* first = text.text.data();
        const char* last = first + text.text.size();
        std::size_t n = 0;
        try {
          for (auto _ : st) {
            n = obj->count(first, last);
            benchmark::DoNotOptimize(n);
          }
        } catch (const std::exception& ex) {
          // The error marks the run, and the collector then leaves the cell untimed. The other
          // benchmarks go on.
          st.SkipWithError(ex.what());
          return;
        }
        // This feeds the console's rate only; the table's figure is worked out by the collector
        // from timed_cell::bytes.
        st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) *
                             static_cast<int64_t>(text.text.size()));
        st.counters["matches"] = static_cast<double>(n);
      })->Unit(benchmark::kMillisecond);
    }
  }
}

// Needs the searches table already filled by check(), from which it takes the engines, the cases
// and the failures. The case vector must outlive the benchmark run, since pointers to its elements
// are kept.
void register_compiles(table& t, const table& searches, const std::vector<bench_case>& cases,
                       std::map<std::string, timed_cell>& index) {
  for (const std::string& e : searches.engines)
    if (e.find("-iter") == std::string::npos) t.engines.push_back(e);
  t.cases = searches.cases;
  for (const bench_case& c : cases) {
    if (!selection::admits(g_selection.cases, c.name)) continue;
    // Cases pass the same filter in the same order as in check(), so the notes line up with the
    // copied case names.
    t.case_notes.push_back(std::to_string(c.pattern.size()) + " chars");
    for (const auto& e : all_engines()) {
      auto sc = searches.cells.find({c.name, e->name()});
      if (sc == searches.cells.end() || !sc->second.supported) continue;
      if (e->name().find("-iter") != std::string::npos) continue;
      cell& x = t.cells[{c.name, e->name()}];
      x.supported = true;
      // There is no count to compare here, so an engine whose search count differs from the
      // reference still has its compiles timed.
      x.agrees = true;
      if (sc->second.failed) {
        x.failed = true;
        x.problem = sc->second.problem;
        continue;
      }
      std::string name = "compile/" + c.name + "/" + lower_name(e->name());
      index[name] = {&t, c.name, e->name(), 0};
      const engine* eng = e.get();
      const bench_case* bc = &c;
      benchmark::RegisterBenchmark(name.c_str(), [eng, bc](benchmark::State& st) {
        try {
          for (auto _ : st) {
            // The object is destroyed at the end of each iteration, so the measured time includes
            // freeing it.
            auto obj = eng->compile(*bc);
            benchmark::DoNotOptimize(obj.get());
          }
        } catch (const std::exception& ex) {
          st.SkipWithError(ex.what());
        }
      })->Unit(benchmark::kMicrosecond);
    }
  }
}

// Removes the option it finds, because Google Benchmark would otherwise report it as unrecognized.
// Only the first occurrence is taken, so a repeated option ends the program with status 2. An
// absent option and an empty value both give an empty string.
std::string take_option(std::vector<char*>& args, const char* key) {
  std::string prefix = std::string("--") + key + "=";
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (std::strncmp(*it, prefix.c_str(), prefix.size()) == 0) {
      // The value is copied before the erase, which invalidates the iterator.
      std::string v = *it + prefix.size();
      args.erase(it);
      return v;
    }
  }
  return {};
}

}  // namespace
}  // namespace tavix_bench

int main(int argc, char** argv) {
  using namespace tavix_bench;
  std::vector<char*> args(argv, argv + argc);
  std::string markdown = take_option(args, "markdown");
  std::string chart = take_option(args, "chart_data");
  g_selection.cases = split_list(take_option(args, "cases"));
  g_selection.engines = split_list(take_option(args, "engines"));
  // A short default keeps the whole run within a few minutes; a slow engine still gets one full
  // pass over the corpus per benchmark.
  static char min_time[] = "--benchmark_min_time=0.1";
  bool has_min_time = false;
  for (char* a : args) has_min_time |= std::strncmp(a, "--benchmark_min_time", 20) == 0;
  // Goes in right after the program name, and only if the user gave no minimum time; the
  // comparison above covers the 20 characters of the flag's name, whatever value follows.
  if (!has_min_time) args.insert(args.begin() + 1, min_time);
  int n = static_cast<int>(args.size());
  // Keeps the convention that argv ends in a null pointer; n was taken before, so it is not
  // counted as an argument.
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;

  // Sized once: the references below and the table pointers in index would dangle if the vector
  // were reallocated.
  std::vector<table> tables(4);
  table& perl = tables[0];
  table& posix = tables[1];
  table& compile = tables[2];
  table& utf8 = tables[3];
  perl.title = "Search, Perl syntax: MB/s counting all non-overlapping matches";
  posix.title = "Search, POSIX extended syntax (leftmost-longest): MB/s";
  compile.title = "Compile, Perl syntax: microseconds per pattern";
  compile.compile_times = true;
  utf8.title = "Search, UTF-8 text matched by character: MB/s";

  std::map<std::string, timed_cell> index;
  try {
    // Reading these two first makes a missing file or header directory end the run before any
    // pattern is compiled. The UTF-8 corpora are read when their cases are checked.
    for (corpus_id id : {corpus_id::prose, corpus_id::cxx}) {
      const corpus& c = get_corpus(id);
      std::cout << "corpus " << c.name << ": " << c.text.size() << " bytes\n";
    }
    auto perl_ready = check(perl, perl_cases(), "pcre2");
    auto posix_ready = check(posix, extended_cases(), "glibc");
    register_searches(perl, perl_cases(), "search", perl_ready, index);
    register_searches(posix, extended_cases(), "posix", posix_ready, index);
    // Must follow the check of the Perl table, whose cells decide which compiles are registered.
    register_compiles(compile, perl, perl_cases(), index);
    auto utf8_ready = check(utf8, utf8_cases(), "pcre2-utf");
    register_searches(utf8, utf8_cases(), "utf8", utf8_ready, index);
  } catch (const std::exception& ex) {
    std::cerr << "tavix_bench: " << ex.what() << '\n';
    return 1;
  }

  // Holds a reference to index, which was declared earlier and so outlives it.
  collector reporter(index);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::size_t disagreements = 0;
  // Compile tables are left out because their cells are not compared, and failed engines because
  // they gave no count.
  for (const table& t : tables)
    for (const auto& kv : t.cells)
      if (kv.second.supported && !kv.second.failed && !kv.second.agrees && !t.compile_times)
        ++disagreements;
  std::cout << '\n' << render(tables, false)
            << (disagreements ? "count check: " + std::to_string(disagreements) +
                                    " (case, engine) pairs disagree with the reference; not timed\n"
                              : std::string("count check: every engine agrees on every case\n"));
  // The hostile table is part of a full run, or of a run whose --cases names "hostile".
  const bool hostile = selection::admits(g_selection.cases, "hostile");
  const int hostile_runs = 3;
  if (hostile) std::cout << '\n' << run_hostile_cases(false, hostile_runs);
  if (!markdown.empty()) {
    std::ofstream md(markdown);
    md << "# Benchmark results\n\n"
       << "Generated by `make bench-report` on " << std::thread::hardware_concurrency()
       << " hardware threads. Corpora: prose " << get_corpus(corpus_id::prose).text.size()
       << " bytes (bench/data/prose.txt), cxx " << get_corpus(corpus_id::cxx).text.size()
       << " bytes (the compiler's bits/ headers). Each cell is the best of the run; ratios above "
          "1 mean the first engine of the table is faster. A case whose count differs from the "
          "reference engine's is not timed for that engine (\"differs\").\n\n"
       << "![Search throughput](results.svg)\n\n"
       << render(tables, true);
    // Runs the hostile searches anew rather than reformatting the console table, so the two sets
    // of times can differ.
    if (hostile) md << '\n' << run_hostile_cases(true, hostile_runs);
    // If the file could not be opened, the insertions above did nothing and the stream still
    // reports the error here.
    if (!md) {
      std::cerr << "tavix_bench: cannot write " << markdown << '\n';
      return 1;
    }
  }
  // The chart covers the Perl search table only.
  if (!chart.empty()) write_chart_data(perl, chart);
  return 0;
}
