// SPDX-License-Identifier: MIT
// Corpora of the benchmark: the committed public-domain prose, and C++ source text gathered at run
// time from the installed compiler's library headers so that a fresh clone needs nothing else.
// Each corpus is read once and kept for the life of the process; nothing is ever written.
#include "bench.hpp"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>  // opendir/readdir: the header directory is listed, not globbed by a shell
#include <fstream>
#include <map>
#include <sstream>

namespace tavix_bench {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> list_dir(const std::string& dir, bool dirs_only) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    if (dirs_only == is_dir) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Picks the highest numbered /usr/include/c++/N that has a bits/ directory.
std::string cxx_bits_dir() {
  const std::string root = "/usr/include/c++";
  std::string best;
  int best_version = -1;
  for (const std::string& v : list_dir(root, true)) {
    int num = std::atoi(v.c_str());
    if (num > best_version && !list_dir(root + "/" + v + "/bits", false).empty()) {
      best_version = num;
      best = root + "/" + v + "/bits";
    }
  }
  if (best.empty()) throw std::runtime_error("no C++ headers under " + root + "/*/bits");
  return best;
}

corpus load(corpus_id id) {
  switch (id) {
    case corpus_id::prose:
      return {id, "prose", read_file(TAVIX_BENCH_DATA_DIR "/prose.txt")};
    case corpus_id::ascii: {
      std::string text = read_file(TAVIX_BENCH_DATA_DIR "/prose.txt");
      text.erase(std::remove_if(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                 text.end());
      return {id, "ascii", std::move(text)};
    }
    case corpus_id::utf8_accents:
      return {id, "accents", read_file(TAVIX_BENCH_DATA_DIR "/utf8_accents.txt")};
    case corpus_id::utf8_cyrillic:
      return {id, "cyrillic", read_file(TAVIX_BENCH_DATA_DIR "/utf8_cyrillic.txt")};
    case corpus_id::utf8_cjk:
      return {id, "cjk", read_file(TAVIX_BENCH_DATA_DIR "/utf8_cjk.txt")};
    case corpus_id::utf8_mixed:
      return {id, "mixed", read_file(TAVIX_BENCH_DATA_DIR "/utf8_mixed.txt")};
    case corpus_id::cxx:
      break;
  }
  std::string dir = cxx_bits_dir();
  std::string text;
  for (const std::string& f : list_dir(dir, false)) text += read_file(dir + "/" + f);
  return {id, "cxx", std::move(text)};
}

}  // namespace

// Each corpus is read on first use only.
const corpus& get_corpus(corpus_id id) {
  static std::map<corpus_id, corpus> loaded;
  auto it = loaded.find(id);
  if (it == loaded.end()) it = loaded.emplace(id, load(id)).first;
  return it->second;
}

}  // namespace tavix_bench
