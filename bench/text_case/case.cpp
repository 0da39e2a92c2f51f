// Whole-text case conversion of mixed-script text against ICU's
// u_strToLower/u_strToUpper (root locale). Each side gets the text in its
// native form (UTF-8 for Tarn, UTF-16 for ICU) and produces a fresh buffer
// per call, growing it if the first size was short.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/alloc.hpp"

namespace {

// Mostly Latin prose with accents and ligatures, as in ordinary documents.
const char* kLatin =
    "The Quick Brown Fox jumps over the Lazy Dog near the Straße in München; "
    "Café Crème, Naïve Façade, Ångström and Œuvre appear in Every Edition. ";
// Greek, Cyrillic and Armenian: every letter goes through the tables.
const char* kNonLatin =
    "Η Γρήγορη Καφέ Αλεπού Πηδάει πάνω από τον Τεμπέλη Σκύλο. "
    "Съешь же ещё Этих Мягких Французских Булок да Выпей Чаю. "
    "Բարեւ Աշխարհ, Սա Փորձ Է. ";

// Japanese with Latin words and full-width letters: three-byte characters,
// nearly all without a case mapping.
const char* kCjk = "東京の天気は晴れです。Tokyo Tower と ＡＢＣ の看板、ｘｙｚ も見えます。";

// Appends whole pieces only, so no character is split and the result may exceed the request: the
// 53-byte ASCII piece is repeated 1237 times, giving 65561 bytes for 65536. The piece must not be
// empty, or the loop would never end.
std::string repeat(const char* piece, size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += piece;
  return s;
}

// The first call builds all four texts, whichever is asked for. Index 0 is Latin, 1 non-Latin, 2
// ASCII, and any other value CJK; the callers pass 3 for that.
const std::string& text(int which) {
  static const std::string latin = repeat(kLatin, 64 * 1024);
  static const std::string other = repeat(kNonLatin, 64 * 1024);
  static const std::string ascii = repeat("Plain ASCII Text With Some CAPITALS and digits 0123. ", 64 * 1024);
  static const std::string cjk = repeat(kCjk, 64 * 1024);
  return which == 0 ? latin : which == 1 ? other : which == 2 ? ascii : cjk;
}

// Converts each text once and keeps it. Unlike in text(), the index must lie in 0 to 3, since it
// selects a cache slot directly.
const std::u16string& text16(int which) {
  static std::u16string cache[4];
  std::u16string& s = cache[which];
  // An empty slot means not converted yet, which works because none of the source texts is empty.
  if (s.empty()) {
    const std::string& u8 = text(which);
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    // First pass only measures: it stores the needed length in len and leaves an overflow error in
    // err.
    u_strFromUTF8(nullptr, 0, &len, u8.data(), static_cast<int32_t>(u8.size()), &err);
    s.resize(len);
    // Without this reset the second call would see the earlier error and return without writing,
    // leaving s full of zeros.
    err = U_ZERO_ERROR;
    // The capacity leaves no room for a terminator. ICU reports that as a warning, and the string
    // keeps its own.
    u_strFromUTF8(s.data(), len, &len, u8.data(), static_cast<int32_t>(u8.size()), &err);
  }
  return s;
}

// Lower is a template argument, so the direction is fixed at compile time and not tested in the
// loop.
template <bool Lower>
void tarn_case(benchmark::State& st, int which) {
  const std::string& in = text(which);
  tarn::Str s(in.data(), in.size());
  for (auto _ : st) {
    // The result is created and destroyed inside the loop, so its memory handling is timed, as
    // malloc and free are on the ICU side.
    tarn::String out = Lower ? tarn::alloc::str::to_lowercase(s) : tarn::alloc::str::to_uppercase(s);
    benchmark::DoNotOptimize(out.as_ptr());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.size()));
}

template <bool Lower>
void icu_case(benchmark::State& st, int which) {
  const std::u16string& in = text16(which);
  const int32_t n = static_cast<int32_t>(in.size());
  for (auto _ : st) {
    // Guesses that the output is as long as the input, in UTF-16 units. Uppercasing the Latin text
    // breaks this: "Straße" has 6 units and "STRASSE" 7, so that benchmark takes the retry below.
    int32_t cap = n;
    UChar* out = static_cast<UChar*>(malloc(sizeof(UChar) * cap));
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = Lower ? u_strToLower(out, cap, in.data(), n, "", &err)
                        : u_strToUpper(out, cap, in.data(), n, "", &err);
    // On overflow ICU still returns the full length required, so one retry with that capacity is
    // enough.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      cap = len;
      out = static_cast<UChar*>(realloc(out, sizeof(UChar) * cap));
      // Cleared because ICU would refuse to run with the overflow error still set.
      err = U_ZERO_ERROR;
      len = Lower ? u_strToLower(out, cap, in.data(), n, "", &err)
                  : u_strToUpper(out, cap, in.data(), n, "", &err);
    }
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(len);
    free(out);
  }
  // Counts the UTF-8 size, not the UTF-16 input, so both sides' rates refer to the same number; a
  // kanji here is 3 bytes in one form and 2 in the other.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text(which).size()));
}

// The last argument is the index that text() and text16() understand, and must agree between the
// two functions of a pair.
void Tarn_ToLowerLatin(benchmark::State& st) { tarn_case<true>(st, 0); }
void Icu_ToLowerLatin(benchmark::State& st) { icu_case<true>(st, 0); }
void Tarn_ToUpperLatin(benchmark::State& st) { tarn_case<false>(st, 0); }
void Icu_ToUpperLatin(benchmark::State& st) { icu_case<false>(st, 0); }
void Tarn_ToLowerNonLatin(benchmark::State& st) { tarn_case<true>(st, 1); }
void Icu_ToLowerNonLatin(benchmark::State& st) { icu_case<true>(st, 1); }
void Tarn_ToUpperNonLatin(benchmark::State& st) { tarn_case<false>(st, 1); }
void Icu_ToUpperNonLatin(benchmark::State& st) { icu_case<false>(st, 1); }
void Tarn_ToLowerCjk(benchmark::State& st) { tarn_case<true>(st, 3); }
void Icu_ToLowerCjk(benchmark::State& st) { icu_case<true>(st, 3); }
void Tarn_ToUpperCjk(benchmark::State& st) { tarn_case<false>(st, 3); }
void Icu_ToUpperCjk(benchmark::State& st) { icu_case<false>(st, 3); }
// ASCII is index 2, although it is listed after CJK, index 3.
void Tarn_ToLowerAscii(benchmark::State& st) { tarn_case<true>(st, 2); }
void Icu_ToLowerAscii(benchmark::State& st) { icu_case<true>(st, 2); }
void Tarn_ToUpperAscii(benchmark::State& st) { tarn_case<false>(st, 2); }
void Icu_ToUpperAscii(benchmark::State& st) { icu_case<false>(st, 2); }

}  // namespace

BENCHMARK(Tarn_ToLowerLatin);
BENCHMARK(Icu_ToLowerLatin);
BENCHMARK(Tarn_ToUpperLatin);
BENCHMARK(Icu_ToUpperLatin);
BENCHMARK(Tarn_ToLowerNonLatin);
BENCHMARK(Icu_ToLowerNonLatin);
BENCHMARK(Tarn_ToUpperNonLatin);
BENCHMARK(Icu_ToUpperNonLatin);
BENCHMARK(Tarn_ToLowerCjk);
BENCHMARK(Icu_ToLowerCjk);
BENCHMARK(Tarn_ToUpperCjk);
BENCHMARK(Icu_ToUpperCjk);
BENCHMARK(Tarn_ToLowerAscii);
BENCHMARK(Icu_ToLowerAscii);
BENCHMARK(Tarn_ToUpperAscii);
BENCHMARK(Icu_ToUpperAscii);
BENCHMARK_MAIN();
