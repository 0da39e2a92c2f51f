// Character property lookups over the characters of mixed-script text,
// against ICU's property API on the same code points.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <vector>

#include "tarn/core.hpp"

namespace {

namespace ud = tarn::core::unicode::unicode_data;

// A spread like real text: mostly Latin, then Greek, Cyrillic, CJK,
// combining marks, emoji and a few controls.
const std::vector<char32_t>& sample() {
  static const std::vector<char32_t> v = [] {
    std::vector<char32_t> out;
    // Both ends of each range are included.
    const char32_t ranges[][2] = {{0x20, 0x7E}, {0xC0, 0x17F}, {0x391, 0x3C9}, {0x410, 0x44F},
                                  {0x300, 0x36F}, {0x4E00, 0x4EFF}, {0x1F600, 0x1F64F}, {0, 0x1F}};
    // One pass over the ranges yields 888 code points, so eight give 7104. Within a range they
    // come in ascending order, not shuffled as in real text.
    for (int rep = 0; rep < 8; ++rep)
      for (auto& r : ranges)
        for (char32_t c = r[0]; c <= r[1]; ++c) out.push_back(c);
    return out;
  }();
  return v;
}

// Taking the predicate as a template type lets the compiler inline the lambda, so no indirect call
// is added to the cost of a lookup.
template <class F>
void run(benchmark::State& st, F f) {
  const auto& v = sample();
  for (auto _ : st) {
    unsigned n = 0;
    // Summing the hits makes every lookup contribute to n, which DoNotOptimize then keeps alive.
    for (char32_t c : v) n += f(c) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
  // Reported per code point, not per byte.
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

void Tarn_Alphabetic(benchmark::State& st) { run(st, [](char32_t c) { return ud::alphabetic::lookup(c); }); }
void Icu_Alphabetic(benchmark::State& st) { run(st, [](char32_t c) { return u_isUAlphabetic(c) != 0; }); }
void Tarn_Lowercase(benchmark::State& st) { run(st, [](char32_t c) { return ud::lowercase::lookup(c); }); }
void Icu_Lowercase(benchmark::State& st) { run(st, [](char32_t c) { return u_isULowercase(c) != 0; }); }
void Tarn_WhiteSpace(benchmark::State& st) { run(st, [](char32_t c) { return ud::white_space::lookup(c); }); }
void Icu_WhiteSpace(benchmark::State& st) { run(st, [](char32_t c) { return u_isUWhiteSpace(c) != 0; }); }
void Tarn_GraphemeExtend(benchmark::State& st) {
  run(st, [](char32_t c) { return ud::grapheme_extend::lookup(c); });
}
void Icu_GraphemeExtend(benchmark::State& st) {
  // Goes through ICU's general property query with a selector, unlike the dedicated functions used
  // for the three properties above.
  run(st, [](char32_t c) { return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0; });
}
// Nothing compares the hit counts of the two sides, so this pair measures speed and does not check
// that both agree on what is printable.
void Tarn_Printable(benchmark::State& st) {
  run(st, [](char32_t c) { return tarn::core::unicode::printable::is_printable(c); });
}
void Icu_Printable(benchmark::State& st) { run(st, [](char32_t c) { return u_isprint(c) != 0; }); }

}  // namespace

BENCHMARK(Tarn_Alphabetic);
BENCHMARK(Icu_Alphabetic);
BENCHMARK(Tarn_Lowercase);
BENCHMARK(Icu_Lowercase);
BENCHMARK(Tarn_WhiteSpace);
BENCHMARK(Icu_WhiteSpace);
BENCHMARK(Tarn_GraphemeExtend);
BENCHMARK(Icu_GraphemeExtend);
BENCHMARK(Tarn_Printable);
BENCHMARK(Icu_Printable);
BENCHMARK_MAIN();
