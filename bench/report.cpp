// SPDX-License-Identifier: MIT
// Renders the collected cells as tables: throughput (or compile time) per engine and case, the
// subject engine's ratio to every peer, and geometric means and minima of both. The first engine
// of a table is the subject. Only formats numbers it is given; it never times anything itself.
#include "bench.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavix_bench {
namespace {

// The length test runs first, so the subtraction cannot wrap on a short name; a bare "-iter" does
// not count.
bool is_iter(const std::string& e) { return e.size() > 5 && e.compare(e.size() - 5, 5, "-iter") == 0; }

std::string fmt(double v) {
  char buf[32];
  if (v >= 100)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (v >= 10)
    std::snprintf(buf, sizeof buf, "%.1f", v);
  else if (v >= 1)
    std::snprintf(buf, sizeof buf, "%.2f", v);
  else
    std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// The value of a timed cell, oriented so that larger is better for ratios: throughput for
// searches, compiles per microsecond for compile times.
bool value(const table& t, const std::string& c, const std::string& e, double& v) {
  auto it = t.cells.find({c, e});
  if (it == t.cells.end() || !it->second.timed) return false;
  // For compile times this is microseconds per operation, where smaller is better; ratio() swaps
  // its operands to make up for that.
  v = t.compile_times ? it->second.us_per_op : it->second.mb_per_s;
  // Zero and negative values are refused because callers divide by v and take its logarithm. Read
  // v only after a true result.
  return v > 0;
}

// The order of the tests decides which word wins: a cell that both failed and disagreed shows
// "error". A cell absent from the map reads the same as an unsupported one.
std::string shown(const table& t, const std::string& c, const std::string& e) {
  auto it = t.cells.find({c, e});
  if (it == t.cells.end() || !it->second.supported) return "n/a";
  const cell& x = it->second;
  if (x.failed) return "error";
  if (!x.agrees) return "differs";
  if (!x.timed) return "-";
  return fmt(t.compile_times ? x.us_per_op : x.mb_per_s);
}

struct ratio_col {
  std::string subject, peer;
};

// Pairs like with like: a plain peer is compared with the subject, an "-iter" peer with the
// subject's own "-iter" engine. With engines a, a-iter, b, b-iter the columns are a/b and
// a-iter/b-iter.
std::vector<ratio_col> ratio_columns(const table& t) {
  std::vector<ratio_col> cols;
  if (t.engines.empty()) return cols;
  const std::string& subject = t.engines.front();
  std::string subject_iter = subject + "-iter";
  for (const std::string& e : t.engines) {
    if (e == subject || e == subject_iter) continue;
    if (is_iter(e)) {
      bool have_iter = false;
      for (const std::string& x : t.engines) have_iter |= x == subject_iter;
      // Without a subject "-iter" engine, or in a compile-time table, the "-iter" peer gets no
      // ratio column at all.
      if (have_iter && !t.compile_times) cols.push_back({subject_iter, e});
    } else {
      cols.push_back({subject, e});
    }
  }
  return cols;
}

// subject/peer for throughput; peer/subject for compile time: above 1 the subject is faster.
bool ratio(const table& t, const std::string& c, const ratio_col& r, double& out) {
  double s, p;
  if (!value(t, c, r.subject, s) || !value(t, c, r.peer, p)) return false;
  // Compile times of 2 for the subject and 6 for the peer give 3, as do throughputs of 6 and 2.
  out = t.compile_times ? p / s : s / p;
  return true;
}

void emit_row(std::ostringstream& o, const std::vector<std::string>& row,
              const std::vector<std::size_t>& width, bool markdown) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (markdown) {
      o << "| " << row[i] << ' ';
    } else {
      // The comparison keeps the unsigned subtraction from wrapping. Widths count bytes, not
      // displayed characters.
      std::string pad(width[i] > row[i].size() ? width[i] - row[i].size() : 0, ' ');
      o << (i == 0 ? row[i] + pad : pad + row[i]) << "  ";
    }
  }
  o << (markdown ? "|\n" : "\n");
}

std::string render_one(const table& t, bool markdown) {
  std::vector<ratio_col> rcols = ratio_columns(t);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head{"case", "notes"};
  for (const std::string& e : t.engines) head.push_back(e);
  for (const ratio_col& r : rcols) {
    std::string s = r.subject == t.engines.front() ? "" : r.subject + " ";
    head.push_back(s + "vs " + r.peer);
  }
  rows.push_back(head);

  // One index space serves both kinds of column: engines come first, then ratio column ri at
  // engines.size() + ri. The counts in n share it.
  std::vector<double> log_sum(t.engines.size() + rcols.size(), 0);
  std::vector<int> n(log_sum.size(), 0);
  std::vector<double> minimum(rcols.size(), INFINITY);
  for (std::size_t ci = 0; ci < t.cases.size(); ++ci) {
    const std::string& c = t.cases[ci];
    // case_notes runs parallel to cases, so it needs at least as many entries.
    std::vector<std::string> row{c, t.case_notes[ci]};
    for (std::size_t ei = 0; ei < t.engines.size(); ++ei) {
      row.push_back(shown(t, c, t.engines[ei]));
      double v;
      if (value(t, c, t.engines[ei], v)) {
        log_sum[ei] += std::log(v);
        ++n[ei];
      }
    }
    for (std::size_t ri = 0; ri < rcols.size(); ++ri) {
      double r;
      if (ratio(t, c, rcols[ri], r)) {
        row.push_back(fmt(r) + "x");
        std::size_t k = t.engines.size() + ri;
        log_sum[k] += std::log(r);
        ++n[k];
        minimum[ri] = std::min(minimum[ri], r);
      } else {
        row.push_back("-");
      }
    }
    rows.push_back(row);
  }
  std::vector<std::string> geo{"geometric mean", ""};
  std::vector<std::string> low{"minimum ratio", ""};
  for (std::size_t k = 0; k < log_sum.size(); ++k) {
    // Averaging logarithms gives the geometric mean: 2 and 8 yield 4. Each column averages just
    // the cases that had a value, so two engines' means may cover different cases.
    std::string g = n[k] ? fmt(std::exp(log_sum[k] / n[k])) : "-";
    bool is_ratio = k >= t.engines.size();
    geo.push_back(is_ratio && n[k] ? g + "x" : g);
    if (!is_ratio)
      low.push_back("");
    else
      low.push_back(n[k] ? fmt(minimum[k - t.engines.size()]) + "x" : "-");
  }
  rows.push_back(geo);
  if (!rcols.empty()) rows.push_back(low);

  // Each row must have as many fields as the header, since width is sized from it and indexed by
  // field.
  std::vector<std::size_t> width(head.size(), 0);
  for (const auto& r : rows)
    for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());

  std::ostringstream o;
  o << (markdown ? "## " : "== ") << t.title << (markdown ? "\n\n" : "\n");
  emit_row(o, rows[0], width, markdown);
  if (markdown) {
    o << "|---|---|";
    for (std::size_t i = 2; i < head.size(); ++i) o << "---:|";
    o << '\n';
  }
  for (std::size_t i = 1; i < rows.size(); ++i) emit_row(o, rows[i], width, markdown);

  // Anything that kept a cell from being timed is spelled out under the table.
  std::ostringstream problems;
  // Whether the cell was timed is not consulted here: a non-empty problem text is enough to list
  // it.
  for (const auto& kv : t.cells)
    if (!kv.second.problem.empty())
      problems << (markdown ? "- " : "  ") << kv.first.first << " / " << kv.first.second << ": "
               << kv.second.problem << '\n';
  if (!problems.str().empty()) o << '\n' << (markdown ? "" : "not timed:\n") << problems.str();
  o << '\n';
  return o.str();
}

}  // namespace

std::string render(const std::vector<table>& tables, bool markdown) {
  std::string out;
  for (const table& t : tables) out += render_one(t, markdown);
  return out;
}

// Writes space-separated columns with raw values rather than fmt() text, and "-" where value() has
// none. A space inside a case or engine name would shift the columns.
void write_chart_data(const table& t, const std::string& path) {
  std::ofstream f(path);
  if (!f) throw std::runtime_error("cannot write " + path);
  f << "case";
  for (const std::string& e : t.engines) f << ' ' << e;
  f << '\n';
  for (const std::string& c : t.cases) {
    f << c;
    for (const std::string& e : t.engines) {
      double v;
      f << ' ';
      if (value(t, c, e, v))
        f << v;
      else
        f << '-';
    }
    f << '\n';
  }
}

}  // namespace tavix_bench
