// SPDX-License-Identifier: MIT
// The UTF-8 benchmark cases: patterns matched by character over the generated UTF-8 corpora, and
// ASCII patterns over the ASCII-only prose, where the byte engines join so that a UTF-8 search can
// be held to the narrow search of the same text. No case can match the empty string, so every
// engine's count loop steps from match end to match end.
#include "bench.hpp"

namespace tavix_bench {

const std::vector<bench_case>& utf8_cases() {
  static const std::vector<bench_case> cases = {
      // ASCII text and patterns: the cost of decoding where nothing needs it.
      {"ascii_literal", syntax::utf8, "Sherlock Holmes", feat_ascii, corpus_id::ascii},
      {"ascii_words", syntax::utf8, "\\w+", feat_ascii, corpus_id::ascii},
      {"ascii_icase", syntax::utf8, "sherlock holmes", feat_ascii | feat_icase, corpus_id::ascii},
      {"ascii_proximity", syntax::utf8, "said.{0,30}Holmes", feat_ascii, corpus_id::ascii},
      {"ascii_class", syntax::utf8, "[A-Z][a-z]+ [A-Z][a-z]+", feat_ascii, corpus_id::ascii},
      // Prose with accents.
      {"accents_literal", syntax::utf8, "café", 0, corpus_id::utf8_accents},
      {"accents_range", syntax::utf8, "[à-ÿ]+", 0, corpus_id::utf8_accents},
      {"accents_icase", syntax::utf8, "ÉTÉ|GARÇON", feat_icase, corpus_id::utf8_accents},
      {"accents_letters", syntax::utf8, "\\p{L}+", 0, corpus_id::utf8_accents},
      {"accents_dot", syntax::utf8, "ü.{2,6}e", 0, corpus_id::utf8_accents},
      // Cyrillic.
      {"cyrillic_literal", syntax::utf8, "жук", 0, corpus_id::utf8_cyrillic},
      {"cyrillic_range", syntax::utf8, "[а-яё]{6,}", 0, corpus_id::utf8_cyrillic},
      {"cyrillic_icase", syntax::utf8, "москва|щука", feat_icase, corpus_id::utf8_cyrillic},
      // Chinese and Japanese.
      {"cjk_literal", syntax::utf8, "东京", 0, corpus_id::utf8_cjk},
      // A range rather than \p{Han}: PCRE2 takes a script to mean its script extensions, which
      // add the CJK punctuation; RE2 and tavix take the Script property itself.
      {"cjk_han", syntax::utf8, "[一-龥]{4}", 0, corpus_id::utf8_cjk},
      {"cjk_dot", syntax::utf8, "的.{1,3}是", 0, corpus_id::utf8_cjk},
      // Everything at once.
      {"mixed_letters", syntax::utf8, "\\p{L}+", 0, corpus_id::utf8_mixed},
      {"mixed_emoji", syntax::utf8, "[\\x{1F300}-\\x{1F6FF}]", 0, corpus_id::utf8_mixed},
      {"mixed_not_space", syntax::utf8, "[^ \\n]{8}", 0, corpus_id::utf8_mixed},
  };
  return cases;
}

}  // namespace tavix_bench
