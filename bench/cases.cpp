// SPDX-License-Identifier: MIT
// The table of benchmark cases. Every pattern is written once and given unchanged to every engine
// of its syntax; a case only lists the features that rule some engine out (back-references,
// look-ahead) or that each engine must switch on its own way (case folding, line anchors).
#include "bench.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace tavix_bench {
namespace {

// The 1000 most frequent words of six letters or more in the prose corpus, as one whole-word
// alternation: a word list of the kind a search for any of many fixed strings is given.
std::string word_list_pattern(std::size_t count) {
  std::map<std::string, std::size_t> seen;
  const std::string& text = get_corpus(corpus_id::prose).text;
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalpha(c)) {
      word += static_cast<char>(c);
      continue;
    }
    if (word.size() >= 6) ++seen[word];
    word.clear();
  }
  std::vector<std::pair<std::string, std::size_t>> ranked(seen.begin(), seen.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string pattern = "\\b(?:";
  for (std::size_t i = 0; i < count && i < ranked.size(); ++i) {
    if (i) pattern += '|';
    pattern += ranked[i].first;
  }
  return pattern + ")\\b";
}

}  // namespace

const std::vector<bench_case>& perl_cases() {
  static const std::vector<bench_case> cases = {
      {"literal", syntax::perl, "Sherlock Holmes", 0, corpus_id::prose},
      {"alternation", syntax::perl, "Sherlock|Holmes|Watson|Irene|Adler", 0, corpus_id::prose},
      {"icase_literal", syntax::perl, "sherlock holmes", feat_icase, corpus_id::prose},
      {"words_100", syntax::perl,
       "toward|horses|itself|course|shouted|standing|reason|answered|daughter|thousand|seeing|"
       "troops|perhaps|believe|turning|remained|Queequeg|during|either|longer|Captain|answer|"
       "regiment|Petersburg|several|impossible|anyone|talking|wished|became|conversation|"
       "brother|returned|husband|yourself|indeed|within|silent|happened|pleasure|orders|wanted|"
       "dinner|sometimes|manner|whales|Anatole|wounded|second|different|action|attention|"
       "therefore|window|afraid|understood|stopped|speaking|followed|everyone|especially|"
       "country|making|happiness|twenty|noticed|around|immediately|hardly|soldier|subject|"
       "reached|beside|movement|Starbuck|captain|hundred|opinion|Wickham|repeated|ground|"
       "towards|trying|merely|living|appeared|across|ladies|terrible|carriage|struck|former|"
       "glanced|return|necessary|thoughts|certainly|important|Collins|society",
       0, corpus_id::prose},
      {"word_list_1000", syntax::perl, word_list_pattern(1000), 0, corpus_id::prose},
      {"words", syntax::perl, "\\w+", 0, corpus_id::prose},
      {"ing_words", syntax::perl, "\\b\\w+ing\\b", 0, corpus_id::prose},
      {"name_pairs", syntax::perl, "\\b[A-Z][a-z]+\\s+[A-Z][a-z]+\\b", 0, corpus_id::prose},
      {"proximity", syntax::perl, "said.{0,30}Holmes", 0, corpus_id::prose},
      {"backref", syntax::perl, "\\b(\\w+)\\s+\\1\\b", feat_backref, corpus_id::prose},
      {"line_include", syntax::perl, "^#[ \\t]*include[ \\t]*<[^>\\n]*>", feat_line_anchor,
       corpus_id::cxx},
      {"lookahead", syntax::perl, "\\b\\w+(?=,)", feat_lookahead, corpus_id::prose},
      {"email", syntax::perl, "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", 0,
       corpus_id::prose},
      {"uri", syntax::perl, "[a-z][a-z0-9+.-]*://[^\\s/?#\"<>]+[^\\s?#\"<>]*", 0, corpus_id::cxx},
      {"ipv4", syntax::perl,
       "\\b(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
       "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\b",
       0, corpus_id::cxx},
      {"date", syntax::perl,
       "\\b(?:January|February|March|April|May|June|July|August|September|October|November|"
       "December) [0-9]{1,2}, [0-9]{4}\\b",
       0, corpus_id::prose},
      {"backtrack", syntax::perl, "(?:\\w+\\s+){2,5}Holmes", 0, corpus_id::prose},
      {"block_comment", syntax::perl, "/\\*[^*]*\\*+(?:[^/*][^*]*\\*+)*/", 0, corpus_id::cxx},
      {"call_name", syntax::perl, "\\b[A-Za-z_][A-Za-z0-9_]*[ \\t]*\\(", 0, corpus_id::cxx},
  };
  return cases;
}

// POSIX extended: leftmost-longest, so only the whole-match boundaries must agree. The patterns
// avoid dot and anchors, whose treatment of newlines differs between POSIX engines.
const std::vector<bench_case>& extended_cases() {
  static const std::vector<bench_case> cases = {
      {"literal", syntax::extended, "Sherlock Holmes", 0, corpus_id::prose},
      {"alternation", syntax::extended, "Sherlock|Holmes|Watson|Irene|Adler", 0, corpus_id::prose},
      {"icase_literal", syntax::extended, "sherlock holmes", feat_icase, corpus_id::prose},
      {"words", syntax::extended, "[[:alnum:]_]+", 0, corpus_id::prose},
      {"name_pairs", syntax::extended, "[A-Z][a-z]+ [A-Z][a-z]+", 0, corpus_id::prose},
      {"email", syntax::extended, "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+[.][A-Za-z]{2,}", 0,
       corpus_id::prose},
      {"ipv4", syntax::extended,
       "((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])[.]){3}"
       "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])",
       0, corpus_id::cxx},
      {"date", syntax::extended,
       "(January|February|March|April|May|June|July|August|September|October|November|"
       "December) [0-9]{1,2}, [0-9]{4}",
       0, corpus_id::prose},
      {"block_comment", syntax::extended, "/[*][^*]*[*]+([^/*][^*]*[*]+)*/", 0, corpus_id::cxx},
  };
  return cases;
}

}  // namespace tavix_bench
