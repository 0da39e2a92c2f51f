// Substring search: English text with a word near the end, and adversarial
// periodic inputs where naive scanning degrades. Peers: std::string_view::find,
// glibc memmem and std::boyer_moore_horspool_searcher.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "tarn/core.hpp"

namespace {

struct Input {
  std::string hay, needle;
};

const Input& english() {
  static const Input in = [] {
    const char* words[] = {"the ", "of ", "and ", "to ", "in ", "a ", "is ", "that ", "for ", "it ",
                           "as ", "was ", "with ", "be ", "by ", "on ", "not ", "he ", "this ", "are ",
                           "or ", "his ", "from ", "at ", "which ", "but ", "have ", "an ", "had ", "they ",
                           "people ", "up ", "place ", "power ", "school ", "just ", "quick ", "zero ",
                           "box ", "very ", "key ", "jump ", "give ", "year ", "good ", "apple "};
    std::string t;
    std::mt19937 rng(3);
    while (t.size() < (1 << 20)) t += words[rng() % 46];
    t += "the needle appears here";
    return Input{t, "needle appears"};
  }();
  return in;
}

// "aaa...ab" in "aaa...": every alignment matches almost the whole needle,
// and the needle's last byte never occurs.
const Input& periodic(size_t needle_len) {
  static Input in[3];
  size_t k = needle_len == 16 ? 0 : needle_len == 256 ? 1 : 2;
  if (in[k].hay.empty()) {
    in[k].hay = std::string(1 << 20, 'a');
    in[k].needle = std::string(needle_len - 1, 'a') + "b";
  }
  return in[k];
}

// Runs of a's each closed by a b, one a shorter than the needle's run: a
// near-match at every b, and every needle byte is common in the text.
// The text's period is the needle length less one, which is also glibc
// memmem's skip for needles of up to 256 bytes: every probe lands on the same
// "ba" pair, absent from the needle, so memmem reads two bytes per period and
// never compares. /16 and /256 are memmem's best case (/256 skips 255 bytes a
// probe); one byte of another value in front, or a period one shorter, costs
// it 5x and 300x. Longer needles take its Two-Way path.
const Input& near_periodic(size_t needle_len) {
  static Input in[3];
  size_t k = needle_len == 16 ? 0 : needle_len == 256 ? 1 : 2;
  if (in[k].hay.empty()) {
    std::string unit = std::string(needle_len - 2, 'a') + "b";
    while (in[k].hay.size() < (1 << 20)) in[k].hay += unit;
    in[k].needle = std::string(needle_len - 1, 'a') + "b";
  }
  return in[k];
}

void run_tarn(benchmark::State& st, const Input& in) {
  tarn::Str h(in.hay.data(), in.hay.size()), n(in.needle.data(), in.needle.size());
  for (auto _ : st) benchmark::DoNotOptimize(tarn::core::str::pattern::find(h, n).is_some());
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.hay.size()));
}
void run_sv(benchmark::State& st, const Input& in) {
  std::string_view h(in.hay), n(in.needle);
  for (auto _ : st) benchmark::DoNotOptimize(h.find(n));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.hay.size()));
}
void run_memmem(benchmark::State& st, const Input& in) {
  for (auto _ : st)
    benchmark::DoNotOptimize(memmem(in.hay.data(), in.hay.size(), in.needle.data(), in.needle.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.hay.size()));
}
void run_bmh(benchmark::State& st, const Input& in) {
  std::boyer_moore_horspool_searcher s(in.needle.begin(), in.needle.end());
  for (auto _ : st) benchmark::DoNotOptimize(std::search(in.hay.begin(), in.hay.end(), s));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.hay.size()));
}

void Tarn_FindEnglish(benchmark::State& st) { run_tarn(st, english()); }
void StringView_FindEnglish(benchmark::State& st) { run_sv(st, english()); }
void Memmem_FindEnglish(benchmark::State& st) { run_memmem(st, english()); }
void Bmh_FindEnglish(benchmark::State& st) { run_bmh(st, english()); }

void Tarn_FindPeriodic(benchmark::State& st) { run_tarn(st, periodic(static_cast<size_t>(st.range(0)))); }
void StringView_FindPeriodic(benchmark::State& st) { run_sv(st, periodic(static_cast<size_t>(st.range(0)))); }
void Memmem_FindPeriodic(benchmark::State& st) { run_memmem(st, periodic(static_cast<size_t>(st.range(0)))); }
void Bmh_FindPeriodic(benchmark::State& st) { run_bmh(st, periodic(static_cast<size_t>(st.range(0)))); }

void Tarn_FindNearPeriodic(benchmark::State& st) { run_tarn(st, near_periodic(static_cast<size_t>(st.range(0)))); }
void StringView_FindNearPeriodic(benchmark::State& st) { run_sv(st, near_periodic(static_cast<size_t>(st.range(0)))); }
void Memmem_FindNearPeriodic(benchmark::State& st) { run_memmem(st, near_periodic(static_cast<size_t>(st.range(0)))); }
void Bmh_FindNearPeriodic(benchmark::State& st) { run_bmh(st, near_periodic(static_cast<size_t>(st.range(0)))); }

}  // namespace

BENCHMARK(Tarn_FindNearPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(StringView_FindNearPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(Memmem_FindNearPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(Bmh_FindNearPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(Tarn_FindEnglish);
BENCHMARK(StringView_FindEnglish);
BENCHMARK(Memmem_FindEnglish);
BENCHMARK(Bmh_FindEnglish);
BENCHMARK(Tarn_FindPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(StringView_FindPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(Memmem_FindPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(Bmh_FindPeriodic)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK_MAIN();
