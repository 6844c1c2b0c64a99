// SPDX-License-Identifier: MIT
// Steady-state searching allocates nothing: with every global operator new replaced by a counting
// one, a regex_search after the first (which sizes the results and warms the block cache) must
// not allocate, whether it matches, fails, captures, backtracks or needs several stack blocks.
// Covers Perl rules only; the counter is read on the test thread alone.
#include <tavix/regex.hpp>
#include <tavix/regex/v4/span_groups.hpp>

#include <gtest/gtest.h>

#include "counting_new.hpp"

#include <string>
#include <utility>
#include <vector>

namespace {

namespace rc = tavix::regex_constants;

// Prose-like text with words, captures for the patterns below and a few line breaks.
std::string sample_text() {
  std::string s;
  const char* words[] = {"the", "quick", "Holmes", "said", "running", "to", "watson@baker.com",
                         "the", "the", "Baker", "Street", "192.168.0.1", "and", "1891-05-04"};
  for (int i = 0; i < 400; ++i) {
    s += words[i % 14];
    s += i % 9 == 8 ? '\n' : ' ';
  }
  return s;
}

struct search_case {
  const char* name;
  const char* pattern;
  rc::syntax_option_type options;
  const char* miss;  // a text the pattern does not match
};

const search_case cases[] = {
    {"literal", "Holmes", rc::perl, "nothing here"},
    {"icase_literal", "holmes said", rc::perl | rc::icase, "watson"},
    {"word_repeat", "\\w+ing\\b", rc::perl, "a b c"},
    {"captures", "(\\w+)@(\\w+)\\.(com|org)", rc::perl, "no at sign"},
    {"alternation_backtracking", "(a|ab)(c|bcd)(d*)|Street", rc::perl, "abx"},
    {"backref", "\\b(\\w+) \\1\\b", rc::perl, "one two"},
    {"lookahead", "\\w+(?=@)", rc::perl, "no mail"},
    {"line_anchor", "^\\w+ \\w+\\b", rc::perl, " a"},
    {"bounded_dot", "Holmes.{0,10}running", rc::perl | rc::dot_excludes_newline, "Holmes\nrunning"},
    {"date_and_ip", "(\\d+)-(\\d+)-(\\d+)|(\\d{1,3}\\.){3}\\d{1,3}", rc::perl, "12-ab"},
};

void PrintTo(const search_case& c, std::ostream* os) { *os << c.name << " " << c.pattern; }

class alloc_count_test : public ::testing::TestWithParam<search_case> {};

// After one warm-up search, single searches (hits and misses) and a loop counting every
// match over the text allocate nothing.
TEST_P(alloc_count_test, steady_state_search_allocates_nothing) {
  const search_case& c = GetParam();
  tavix::regex re(c.pattern, c.options);
  const std::string text = sample_text();
  const char* first = text.data();
  const char* last = first + text.size();
  tavix::cmatch m;
  ASSERT_TRUE(tavix::regex_search(first, last, m, re));

  std::size_t matches = 0;
  bool hit = false, miss = true;
  long allocations;
  {
    allocation_window w;
    hit = tavix::regex_search(first, last, m, re);
    miss = tavix::regex_search(c.miss, m, re);
    const char* at = first;
    rc::match_flag_type flags = rc::match_default;
    while (at < last && tavix::regex_search(at, last, m, re, flags)) {
      ++matches;
      at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
      flags = rc::match_prev_avail;
    }
    allocations = w.count();
  }
  EXPECT_TRUE(hit);
  EXPECT_FALSE(miss);
  EXPECT_GT(matches, 0u);
  EXPECT_EQ(allocations, 0) << c.pattern;
}

// The group finder over the spans of every match in the text, once its per-thread scratch is
// warm, allocates nothing either.
TEST_P(alloc_count_test, steady_state_group_finding_allocates_nothing) {
  const search_case& c = GetParam();
  tavix::regex re(c.pattern, c.options);
  const std::string text = sample_text();
  const char* first = text.data();
  const char* last = first + text.size();
  std::vector<std::pair<const char*, const char*>> spans;
  tavix::cmatch m;
  for (const char* at = first; at < last && tavix::regex_search(at, last, m, re);)
    spans.emplace_back(m[0].first, m[0].second), at = m[0].second == m[0].first ? m[0].second + 1 : m[0].second;
  ASSERT_FALSE(spans.empty());
  m.set_size(re.mark_count(), first, last);
  auto find_all = [&] {
    bool all = true;
    for (const auto& s : spans)
      all = tavix::re_detail::find_groups_in_span(first, last, s.first, s.second, m, re, rc::match_default) && all;
    return all;
  };
  // Back-references and look-ahead stay with the backtracker: nothing to count.
  const bool regular = std::string(c.name) != "backref" && std::string(c.name) != "lookahead";
  if (!regular) {
    EXPECT_FALSE(find_all());
    return;
  }
  ASSERT_TRUE(find_all());
  long allocations;
  bool all;
  {
    allocation_window w;
    all = find_all();
    allocations = w.count();
  }
  EXPECT_TRUE(all);
  EXPECT_EQ(allocations, 0) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(perl_rules, alloc_count_test, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<search_case>& i) { return i.param.name; });

// A search whose backtracking fills several stack blocks takes them from the block cache once
// warm: the blocks counted by the library grow on the first search only.
TEST(alloc_count_blocks_test, multi_block_search_reuses_cached_blocks) {
  tavix::regex re("(?:(a)|b)*c");
  std::string text;
  for (int i = 0; i < 150; ++i) text += "ab";
  text += 'c';
  const char* first = text.data();
  const char* last = first + text.size();
  tavix::cmatch m;
  std::size_t before = tavix::re_detail::testing_only_allocated_blocks();
  ASSERT_TRUE(tavix::regex_search(first, last, m, re));
  std::size_t after_first = tavix::re_detail::testing_only_allocated_blocks();
  ASSERT_GT(after_first, before + 1) << "the case no longer needs more than one stack block";
  ASSERT_LE(after_first, before + TAVIX_REGEX_MAX_CACHE_BLOCKS);

  long allocations;
  {
    allocation_window w;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tavix::regex_search(first, last, m, re));
    allocations = w.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(tavix::re_detail::testing_only_allocated_blocks(), after_first);
  EXPECT_EQ(m.length(0), static_cast<std::ptrdiff_t>(text.size()));
}

// The counter itself must see allocations, or every zero above would be vacuous.
TEST(alloc_count_blocks_test, counter_sees_allocations) {
  long allocations;
  {
    allocation_window w;
    void* volatile p = ::operator new(64);
    ::operator delete(p);
    allocations = w.count();
  }
  EXPECT_GE(allocations, 1);
}

}  // namespace
