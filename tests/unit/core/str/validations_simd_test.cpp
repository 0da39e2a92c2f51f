// The vector UTF-8 checks at every level this processor has, held to the
// scalar validator's answers (verdict, valid_up_to, error_len) on the same
// inputs: faults at every offset around the 16/32/64-byte block edges,
// sequences straddling blocks, unfinished sequences at the end, and every
// alignment of the buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/str/validations.hpp"
#include "support/prelude.hpp"

namespace {

namespace arch = tarn::core::arch;
using arch::SimdLevel;
using tarn::core::str::run_utf8_validation_at;
using tarn::core::str::utf8_vector_prefix;

std::vector<SimdLevel> vector_levels() {
  std::vector<SimdLevel> out;
  for (SimdLevel l : {SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512})
    if (u8(l) <= u8(arch::simd_level())) out.push_back(l);
  return out;
}

std::string describe(const tarn::core::result::Result<tarn::Unit, tarn::core::str::Utf8Error>& r) {
  if (r.is_ok()) return "ok";
  auto len = r.error().error_len();
  return "err at " + std::to_string(r.error().valid_up_to()) + " len " +
         (len.is_some() ? std::to_string(*len) : std::string("none"));
}

// Every level against the scalar path, at the given alignments.
void check_all(const std::string& text, int alignments = 1) {
  std::vector<u8> buf(text.size() + 64);
  for (int a = 0; a < alignments; ++a) {
    std::copy(text.begin(), text.end(), buf.begin() + a);
    Bytes b(buf.data() + a, text.size());
    std::string want = describe(run_utf8_validation_at(SimdLevel::Scalar, b));
    for (SimdLevel l : vector_levels())
      ASSERT_EQ(describe(run_utf8_validation_at(l, b)), want)
          << "level " << int(l) << " align " << a << " len " << text.size();
  }
}

// Valid text in several scripts, `n` bytes or a few fewer (whole characters).
std::string valid_text(size_t n, unsigned seed) {
  const char* pieces[] = {"a", "the ", "\xC3\xA9", "\xD0\xBC", "\xE6\x97\xA5", "\xE2\x82\xAC",
                          "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\n"};
  std::mt19937 rng(seed);
  std::string s;
  for (;;) {
    const char* p = pieces[rng() % std::size(pieces)];
    if (s.size() + std::char_traits<char>::length(p) > n) break;
    s += p;
  }
  return s;
}

const char* const BAD[] = {
    "\x80",              // lone continuation
    "\xBF\x80",          // two continuations
    "\xC0\x80",          // overlong 2
    "\xC1\xBF",          // overlong 2
    "\xC3",              // lead then ASCII
    "\xC3\xC3\xA9",      // lead then lead
    "\xE0\x80\x80",      // overlong 3
    "\xE0\x9F\xBF",      // overlong 3
    "\xED\xA0\x80",      // surrogate
    "\xED\xBF\xBF",      // surrogate
    "\xE2\x82",          // short 3
    "\xE2\x28\xA1",      // bad second byte
    "\xE2\x82\x28",      // bad third byte
    "\xF0\x80\x80\x80",  // overlong 4
    "\xF0\x8F\xBF\xBF",  // overlong 4
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xF5\x80\x80\x80",  // no such lead
    "\xF8\x88\x80\x80",  // no such lead
    "\xFF",              // no such byte
    "\xF0\x9F\x98",      // short 4
    "\xF0\x9F\x98\x80\x80",  // one continuation too many
    "\xF0\x9F",          // short 4
};

TEST(Utf8Vector, EveryLevelClearsValidTextToItsLastBlock) {
  ASSERT_FALSE(vector_levels().empty()) << "no vector level on this processor";
  for (size_t n : {64u, 65u, 127u, 128u, 200u, 1000u, 4096u}) {
    std::string t = valid_text(n, unsigned(n));
    Bytes b(reinterpret_cast<const u8*>(t.data()), t.size());
    for (SimdLevel l : vector_levels()) EXPECT_EQ(utf8_vector_prefix(l, b), t.size() / 64 * 64) << int(l);
    check_all(t, 64);
  }
}

TEST(Utf8Vector, FaultsAtEveryOffsetAroundBlockEdges) {
  std::string base = valid_text(260, 1);
  std::string ascii(260, 'x');
  for (const char* bad : BAD) {
    for (size_t at = 0; at < 200; ++at) {
      for (const std::string* around : {&base, &ascii}) {
        // Keep the cut on a character boundary of the valid text.
        size_t cut = at;
        while (cut > 0 && (u8((*around)[cut]) & 0xC0) == 0x80) --cut;
        std::string t = around->substr(0, cut) + bad + around->substr(cut);
        check_all(t, at % 7 == 0 ? 8 : 1);
      }
    }
  }
}

TEST(Utf8Vector, UnfinishedSequenceAtTheEndOfEveryLength) {
  for (const char* tail : {"\xC3", "\xE2\x82", "\xE2", "\xF0\x9F\x98", "\xF0\x9F", "\xF0", "\xED\xA0"}) {
    for (size_t n = 60; n < 200; ++n) {
      std::string t = std::string(n, 'a') + tail;
      check_all(t);
      check_all(valid_text(n, unsigned(n)) + tail);
    }
  }
}

TEST(Utf8Vector, RandomBytesAndMutatedText) {
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string t = valid_text(64 + rng() % 400, unsigned(i));
    int edits = int(rng() % 3);
    for (int e = 0; e < edits && !t.empty(); ++e) t[rng() % t.size()] = char(rng());
    check_all(t, 4);
  }
  for (int i = 0; i < 500; ++i) {
    std::string t(64 + rng() % 300, '\0');
    for (char& c : t) c = char(rng() % 4 == 0 ? rng() : rng() % 128);
    check_all(t);
  }
}

TEST(Utf8Vector, DetectionIsStable) {
  // Cached and fresh answers agree, and the level is one the build knows.
  EXPECT_EQ(arch::simd_level(), arch::detect_simd_level());
  EXPECT_LE(u8(arch::simd_level()), u8(SimdLevel::Avx512));
}

}  // namespace

namespace {

// memchr and a byte loop: the answer the one-pass scan must give.
usize reference_find(const std::vector<u8>& v, usize from, usize n, u8 delim, bool* high) {
  usize end = n;
  for (usize i = 0; i < n; ++i)
    if (v[from + i] == delim) {
      end = i;
      break;
    }
  for (usize i = 0; i < end; ++i)
    if (v[from + i] & 0x80) *high = true;
  return end;
}

}  // namespace

// The delimiter and a high byte at every place around the 32/64-byte block
// edges, before, at and after each other; the flag is only ever set.
TEST(FindNotingNonAscii, MatchesReference) {
  const bool avx2 = u8(arch::simd_level()) >= u8(SimdLevel::Avx2);
  const usize NONE = ~usize(0);
  std::vector<u8> buf(300);
  for (usize n : {usize(0), usize(1), usize(31), usize(32), usize(63), usize(64), usize(65), usize(130), usize(200)}) {
    for (usize delim_at : {NONE, usize(0), usize(5), usize(31), usize(32), usize(63), usize(64), usize(100), usize(199)}) {
      for (usize high_at : {NONE, usize(0), usize(6), usize(31), usize(33), usize(63), usize(64), usize(99), usize(101)}) {
        for (usize align : {usize(0), usize(3)}) {
          std::fill(buf.begin(), buf.end(), u8('a'));
          if (delim_at != NONE && delim_at < n) buf[align + delim_at] = '\n';
          if (high_at != NONE && high_at < n) buf[align + high_at] = 0xC3;
          bool want_high = false;
          usize want = reference_find(buf, align, n, '\n', &want_high);
          bool got_high = false;
          EXPECT_EQ(tarn::core::str::find_noting_non_ascii(Bytes(buf.data() + align, n), '\n', &got_high), want)
              << n << " " << delim_at << " " << high_at;
          EXPECT_EQ(got_high, want_high) << n << " " << delim_at << " " << high_at;
          for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Avx2}) {
            if (level == SimdLevel::Avx2 && !avx2) continue;
            bool k_high = false;
            EXPECT_EQ(tarn::core::str::find_noting_non_ascii_at(level, Bytes(buf.data() + align, n), '\n', &k_high),
                      want);
            EXPECT_EQ(k_high, want_high);
          }
          bool stays = true;
          (void)tarn::core::str::find_noting_non_ascii(Bytes(buf.data() + align, n), '\n', &stays);
          EXPECT_TRUE(stays);
        }
      }
    }
  }
}
