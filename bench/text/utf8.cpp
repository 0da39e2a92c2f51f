// UTF-8 validation of 1 MiB buffers: all ASCII, and mixed scripts. Peers:
// utf8proc's decoding loop, ICU's preflighting conversion, and glibc memchr
// for an absent byte as the speed of simply reading the buffer.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#include <utf8proc.h>

#include <cstring>
#include <random>
#include <string>

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/str/validations.hpp"
#include "tarn/core.hpp"

namespace {

constexpr size_t kSize = 1 << 20;

// Built once, on the first call, and shared by every benchmark that asks for it. The fixed seed
// gives all peers, and every run, the same bytes.
const std::string& ascii_text() {
  static const std::string s = [] {
    std::string t;
    const char* words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "a ", "lazy ", "dog.\n"};
    std::mt19937 rng(1);
    while (t.size() < kSize) t += words[rng() % 9];
    // The loop overshoots by at most 5 bytes, the longest word being 6. Cutting to the exact size
    // may split a word but never a character, since each is one byte.
    t.resize(kSize);
    return t;
  }();
  return s;
}

// Runs of text in one script at a time, as in a multilingual document:
// sentences of Latin with accents, Cyrillic, Greek, CJK, Hebrew and emoji.
const std::string& mixed_text() {
  static const std::string s = [] {
    const char* words[][4] = {
        {"caf\xC3\xA9 ", "na\xC3\xAFve ", "the ", "\xC3\xA0 "},
        {"\xD0\xBC\xD0\xB8\xD1\x80 ", "\xD0\xB4\xD0\xBE\xD0\xBC ", "\xD0\xB8 ",
         "\xD0\xBA\xD0\xBE\xD1\x82 "},
        {"\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xCE\xBA\xCE\xB1\xCE\xB9 ", "\xCF\x84\xCE\xBF ",
         "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 "},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE3\x81\xAE", "\xE6\x96\x87\xE5\xAD\x97",
         "\xE3\x80\x82"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", "\xD7\x90\xD7\x91 ", "\xD7\x9E\xD7\x94 ",
         "\xD7\x9B\xD7\x9F "},
        {"\xF0\x9F\x98\x80 ", "ok ", "\xF0\x9F\x8E\x89", "\xF0\x9F\x91\x8D "},
    };
    std::string t;
    std::mt19937 rng(2);
    // A run is at most 31 words of at most 11 bytes plus the two closing bytes, 343 in all, so the
    // text ends between kSize - 256 and kSize + 86. It is not cut to size, as a cut could fall
    // inside a multi-byte sequence and make the text invalid; the runners therefore take the
    // length from the string.
    while (t.size() < kSize - 256) {
      const auto& script = words[rng() % 6];
      // `n` is drawn once per run and lies in 8..31: a draw of 50 gives 8 + 50 % 24 = 10 words,
      // all from the script chosen above.
      for (int w = 0, n = 8 + static_cast<int>(rng() % 24); w < n; ++w) t += script[rng() % 4];
      t += ".\n";
    }
    return t;
  }();
  return s;
}

// English with an accented word now and then (about one per 200 bytes).
const std::string& accented_text() {
  static const std::string s = [] {
    std::string t;
    const char* words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "a ", "lazy ", "dog.\n"};
    // The plain words average 43 / 9, about 4.8 bytes, so one accented word in 40 comes to one per
    // 190 bytes or so. No word exceeds 6 bytes, so the 16-byte margin keeps the text below kSize
    // without a cut through the two-byte letter.
    std::mt19937 rng(6);
    while (t.size() < kSize - 16) t += rng() % 40 == 0 ? "caf\xC3\xA9 " : words[rng() % 9];
    return t;
  }();
  return s;
}

void run_tarn(benchmark::State& st, const std::string& s) {
  for (auto _ : st) {
    auto r = tarn::core::str::run_utf8_validation(
        tarn::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    benchmark::DoNotOptimize(r.is_ok());
  }
  // Iterations times text length lets the library report bytes per second, which makes texts of
  // slightly different lengths comparable.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}
// One vector level forced (or none: Scalar), on the same text.
void run_tarn_at(benchmark::State& st, const std::string& s, tarn::core::arch::SimdLevel level) {
  // Levels are compared by their numeric value, so the enum's order matters. A level above the one
  // reported for this machine is marked as an error and left before the loop, so its code is never
  // run.
  if (uint8_t(level) > uint8_t(tarn::core::arch::simd_level())) {
    st.SkipWithError("level not supported here");
    return;
  }
  for (auto _ : st) {
    auto r = tarn::core::str::run_utf8_validation_at(
        level, tarn::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    benchmark::DoNotOptimize(r.is_ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}
void run_utf8proc(benchmark::State& st, const std::string& s) {
  for (auto _ : st) {
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    bool ok = true;
    // utf8proc_iterate returns the bytes it consumed, or a negative code for an invalid sequence,
    // which ends the scan. For an accented e and a space, `n` is 2 and then 1. The decoded code
    // point is not used; only the verdict is kept.
    while (left > 0) {
      utf8proc_int32_t cp;
      utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
      if (n < 0) {
        ok = false;
        break;
      }
      p += n;
      left -= n;
    }
    benchmark::DoNotOptimize(ok);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}
void run_icu(benchmark::State& st, const std::string& s) {
  for (auto _ : st) {
    // Must be reset on each pass: ICU functions return at once when handed a code that already
    // signals failure, and the call below leaves one.
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = 0;
    // With no destination and a capacity of 0, ICU walks the whole input only to count the UTF-16
    // units needed. For non-empty text it then reports a buffer overflow, the expected outcome of
    // preflighting rather than a sign of bad input.
    u_strFromUTF8(nullptr, 0, &len, s.data(), static_cast<int32_t>(s.size()), &err);
    benchmark::DoNotOptimize(len);
    benchmark::DoNotOptimize(err);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}
void run_memchr(benchmark::State& st, const std::string& s) {
  // The byte 0xFF never occurs in valid UTF-8, so the search always reads to the end.
  for (auto _ : st) benchmark::DoNotOptimize(std::memchr(s.data(), 0xFF, s.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}

// The text is an argument, so it is built before the runner starts its timed loop, here and in the
// wrappers below.
void Tarn_FromUtf8Ascii(benchmark::State& st) { run_tarn(st, ascii_text()); }
void Utf8proc_FromUtf8Ascii(benchmark::State& st) { run_utf8proc(st, ascii_text()); }
void Icu_FromUtf8Ascii(benchmark::State& st) { run_icu(st, ascii_text()); }
void Memchr_FromUtf8Ascii(benchmark::State& st) { run_memchr(st, ascii_text()); }
void Tarn_FromUtf8Mixed(benchmark::State& st) { run_tarn(st, mixed_text()); }
void Utf8proc_FromUtf8Mixed(benchmark::State& st) { run_utf8proc(st, mixed_text()); }
void Icu_FromUtf8Mixed(benchmark::State& st) { run_icu(st, mixed_text()); }
void Memchr_FromUtf8Mixed(benchmark::State& st) { run_memchr(st, mixed_text()); }

// Mixed scripts at each level, for its speed in bytes per second (the
// memchr line is the same reading speed as above).
using tarn::core::arch::SimdLevel;
void Tarn_FromUtf8MixedSse41(benchmark::State& st) { run_tarn_at(st, mixed_text(), SimdLevel::Sse41); }
void Memchr_FromUtf8MixedSse41(benchmark::State& st) { run_memchr(st, mixed_text()); }
void Tarn_FromUtf8MixedAvx2(benchmark::State& st) { run_tarn_at(st, mixed_text(), SimdLevel::Avx2); }
void Memchr_FromUtf8MixedAvx2(benchmark::State& st) { run_memchr(st, mixed_text()); }
void Tarn_FromUtf8MixedScalar(benchmark::State& st) { run_tarn_at(st, mixed_text(), SimdLevel::Scalar); }
void Memchr_FromUtf8MixedScalar(benchmark::State& st) { run_memchr(st, mixed_text()); }

void Tarn_FromUtf8Accented(benchmark::State& st) { run_tarn(st, accented_text()); }
void Utf8proc_FromUtf8Accented(benchmark::State& st) { run_utf8proc(st, accented_text()); }
void Icu_FromUtf8Accented(benchmark::State& st) { run_icu(st, accented_text()); }
void Memchr_FromUtf8Accented(benchmark::State& st) { run_memchr(st, accented_text()); }

}  // namespace

// Benchmarks run in the order they are registered, so each Tarn line is printed directly above the
// peers that read the same text.
BENCHMARK(Tarn_FromUtf8Accented);
BENCHMARK(Utf8proc_FromUtf8Accented);
BENCHMARK(Icu_FromUtf8Accented);
BENCHMARK(Memchr_FromUtf8Accented);
BENCHMARK(Tarn_FromUtf8Ascii);
BENCHMARK(Utf8proc_FromUtf8Ascii);
BENCHMARK(Icu_FromUtf8Ascii);
BENCHMARK(Memchr_FromUtf8Ascii);
BENCHMARK(Tarn_FromUtf8Mixed);
BENCHMARK(Utf8proc_FromUtf8Mixed);
BENCHMARK(Icu_FromUtf8Mixed);
BENCHMARK(Memchr_FromUtf8Mixed);
BENCHMARK(Tarn_FromUtf8MixedSse41);
BENCHMARK(Memchr_FromUtf8MixedSse41);
BENCHMARK(Tarn_FromUtf8MixedAvx2);
BENCHMARK(Memchr_FromUtf8MixedAvx2);
BENCHMARK(Tarn_FromUtf8MixedScalar);
BENCHMARK(Memchr_FromUtf8MixedScalar);
BENCHMARK_MAIN();
