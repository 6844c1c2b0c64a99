// SPDX-License-Identifier: MIT
// PCRE2, interpreter or JIT: the adapter both the byte tables and the UTF-8 table use. In UTF
// mode (with Unicode properties for \w and the POSIX classes) the text's UTF-8 is checked once, on
// the first search of a count, as a caller searching one text many times would, and an empty
// match is refused: no UTF-8 case has one, so stepping past it by a code point is never needed.
#ifndef TAVIX_BENCH_PCRE2_ENGINE_HPP
#define TAVIX_BENCH_PCRE2_ENGINE_HPP

#include "bench.hpp"

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <memory>
#include <string>

namespace tavix_bench {

class pcre2_compiled : public compiled {
 public:
  pcre2_compiled(const bench_case& c, bool jit, bool utf) : m_utf(utf) {
    uint32_t opts = PCRE2_MULTILINE;  // ^ at line starts, like the other engines' line mode
    if (utf) opts |= PCRE2_UTF | PCRE2_UCP;
    if ((c.features & feat_icase) != 0) opts |= PCRE2_CASELESS;
    int err = 0;
    PCRE2_SIZE off = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.pattern.data()), c.pattern.size(), opts,
                           &err, &off, nullptr);
    if (!m_code) throw engine_error("pcre2_compile: " + message(err));
    if (jit) {
      int rc = pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
      if (rc != 0) {
        pcre2_code_free(m_code);
        throw engine_error("pcre2_jit_compile: " + message(rc));
      }
      // The default 32 KiB JIT stack is too small for the longer repeats of the corpus.
      m_stack = pcre2_jit_stack_create(64 * 1024, 8 * 1024 * 1024, nullptr);
      m_context = pcre2_match_context_create(nullptr);
      pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
  }
  ~pcre2_compiled() override {
    pcre2_match_data_free(m_data);
    pcre2_match_context_free(m_context);
    pcre2_jit_stack_free(m_stack);
    pcre2_code_free(m_code);
  }
  pcre2_compiled(const pcre2_compiled&) = delete;
  pcre2_compiled& operator=(const pcre2_compiled&) = delete;

  std::size_t count(const char* first, const char* last) override {
    auto subject = reinterpret_cast<PCRE2_SPTR>(first);
    PCRE2_SIZE len = static_cast<PCRE2_SIZE>(last - first);
    PCRE2_SIZE at = 0;
    std::size_t n = 0;
    uint32_t check = 0;  // in UTF mode the first search validates the whole text
    while (at <= len) {
      int rc = pcre2_match(m_code, subject, len, at, check, m_data, m_context);
      if (rc == PCRE2_ERROR_NOMATCH) break;
      if (rc < 0) throw engine_error("pcre2_match: " + message(rc));
      if (m_utf) check = PCRE2_NO_UTF_CHECK;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_data);
      ++n;
      if (ov[1] == ov[0] && m_utf) throw engine_error("empty match in a UTF-8 case");
      at = ov[1] == ov[0] ? ov[1] + 1 : ov[1];
    }
    return n;
  }

 private:
  static std::string message(int code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(code, buf, sizeof buf);
    return reinterpret_cast<const char*>(buf);
  }
  bool m_utf;
  pcre2_code* m_code = nullptr;
  pcre2_match_data* m_data = nullptr;
  pcre2_match_context* m_context = nullptr;  // JIT only: carries the larger JIT stack
  pcre2_jit_stack* m_stack = nullptr;
};

// The PCRE2 columns: "pcre2" and "pcre2-jit" run the Perl-syntax cases, "pcre2-utf" and
// "pcre2-jit-utf" the UTF-8 ones.
class pcre2_engine : public engine {
 public:
  pcre2_engine(bool jit, bool utf) : m_jit(jit), m_utf(utf) {}
  std::string name() const override {
    return std::string(m_jit ? "pcre2-jit" : "pcre2") + (m_utf ? "-utf" : "");
  }
  bool supports(const bench_case& c) const override {
    return c.syn == (m_utf ? syntax::utf8 : syntax::perl);
  }
  std::unique_ptr<compiled> compile(const bench_case& c) const override {
    return std::make_unique<pcre2_compiled>(c, m_jit, m_utf);
  }

 private:
  bool m_jit;
  bool m_utf;
};

}  // namespace tavix_bench

#endif
