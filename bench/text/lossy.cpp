// Lossy UTF-8 over 1 MiB: every byte broken (0xFF), one broken byte in 16,
// and valid text of the same size, through `String::from_utf8_lossy` and the
// Display of an `OsStr`. Peer: ICU's conversion with U+FFFD substitution
// (to UTF-16 and back to UTF-8, so both sides produce the same bytes). The
// ratio that matters here is broken against valid input on the Tarn side,
// reported as the "Valid" implementation of each operation.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

#include "tarn/std.hpp"

namespace {

constexpr size_t kSize = 1 << 20;

// Mixes one-, two- and three-byte sequences. The longest word is 7 bytes, so the loop ends between
// 10 and 16 bytes short of `kSize`; the subtraction cannot wrap, and spaces fill the rest without
// cutting a character.
std::string valid_text() {
  std::string t;
  const char* words[] = {"the ", "quick ", "caf\xC3\xA9 ", "fox ", "\xD0\xBC\xD0\xB8\xD1\x80 ", "over ",
                         "\xE6\x97\xA5\xE6\x9C\xAC ", "lazy ", "dog.\n"};
  // A fixed seed gives the same text on each run.
  std::mt19937 rng(3);
  while (t.size() < kSize - 16) t += words[rng() % 9];
  t.append(kSize - t.size(), ' ');
  return t;
}

// Kind 0 is all broken, 1 is one byte in 16, anything else is valid. The first call builds all
// three strings, and it happens while the arguments are evaluated, before any timed loop.
const std::string& input(int kind) {
  static const std::string all_broken(kSize, '\xFF');
  static const std::string valid = valid_text();
  static const std::string one_in_16 = [] {
    std::string t(kSize, 'a');
    std::mt19937 rng(4);
    // Bytes 15, 31, 47 and so on are broken, 65,536 in all. Each stands alone between ASCII
    // letters and becomes a three-byte U+FFFD, so the output is 983,040 + 196,608 = 1,179,648
    // bytes.
    for (size_t i = 0; i < kSize; ++i) t[i] = i % 16 == 15 ? '\xFF' : static_cast<char>('a' + rng() % 26);
    return t;
  }();
  return kind == 0 ? all_broken : kind == 1 ? one_in_16 : valid;
}

tarn::Bytes bytes(const std::string& s) { return tarn::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

void from_utf8_lossy(benchmark::State& st, const std::string& s) {
  size_t out = 0;
  for (auto _ : st) {
    auto cow = tarn::String::from_utf8_lossy(bytes(s));
    out = cow.as_str().len();
    benchmark::DoNotOptimize(cow.as_str().data());
  }
  // Lets the implementations be checked against each other: for the same input the sizes should
  // agree.
  st.counters["output_bytes"] = static_cast<double>(out);
  // Throughput counts input bytes, so output that grows threefold does not raise the figure.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}

void os_str_display(benchmark::State& st, const std::string& s) {
  // Room for the worst case: each 0xFF turns into three bytes, so 1 MiB becomes 3,145,728 bytes.
  tarn::String buf = tarn::String::with_capacity(3 * kSize);
  size_t out = 0;
  for (auto _ : st) {
    // Without this each pass would append to the last one's text, and `output_bytes` would grow
    // with the iteration count.
    buf.clear();
    (void)tarn::write(buf, "{}", tarn::std::ffi::OsStr::from_bytes(bytes(s)));
    out = buf.len();
    benchmark::DoNotOptimize(buf.as_str().data());
  }
  st.counters["output_bytes"] = static_cast<double>(out);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}

void icu_lossy(benchmark::State& st, const std::string& s) {
  // A UTF-8 byte yields at most one UTF-16 unit, and a unit at most three UTF-8 bytes, which
  // bounds both buffers. The extra element leaves room for the terminating zero.
  std::vector<UChar> wide(s.size() + 1);
  std::string back(3 * s.size() + 1, '\0');
  size_t out = 0;
  for (auto _ : st) {
    // Reset on each pass, because ICU functions return at once when handed an error code that
    // already holds a failure.
    UErrorCode err = U_ZERO_ERROR;
    int32_t wlen = 0, blen = 0;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wlen, s.data(),
                         static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    // `wlen` from the first conversion bounds the input, so the two calls must stay in this order.
    u_strToUTF8(back.data(), static_cast<int32_t>(back.size()), &blen, wide.data(), wlen, &err);
    out = static_cast<size_t>(blen);
    benchmark::DoNotOptimize(back.data());
  }
  st.counters["output_bytes"] = static_cast<double>(out);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
}

void Tarn_LossyAllBroken(benchmark::State& st) { from_utf8_lossy(st, input(0)); }
// Runs the same work as the other `Valid_Lossy` case; the separate name pairs it with its own
// broken-input row.
void Valid_LossyAllBroken(benchmark::State& st) { from_utf8_lossy(st, input(2)); }
void Icu_LossyAllBroken(benchmark::State& st) { icu_lossy(st, input(0)); }
void Tarn_LossyOneIn16Broken(benchmark::State& st) { from_utf8_lossy(st, input(1)); }
void Valid_LossyOneIn16Broken(benchmark::State& st) { from_utf8_lossy(st, input(2)); }
void Icu_LossyOneIn16Broken(benchmark::State& st) { icu_lossy(st, input(1)); }
void Tarn_OsStrDisplayAllBroken(benchmark::State& st) { os_str_display(st, input(0)); }
void Valid_OsStrDisplayAllBroken(benchmark::State& st) { os_str_display(st, input(2)); }
// ICU has no `OsStr` counterpart, so the same round trip serves as the peer here too.
void Icu_OsStrDisplayAllBroken(benchmark::State& st) { icu_lossy(st, input(0)); }
void Tarn_OsStrDisplayOneIn16Broken(benchmark::State& st) { os_str_display(st, input(1)); }
void Valid_OsStrDisplayOneIn16Broken(benchmark::State& st) { os_str_display(st, input(2)); }
void Icu_OsStrDisplayOneIn16Broken(benchmark::State& st) { icu_lossy(st, input(1)); }

}  // namespace

BENCHMARK(Tarn_LossyAllBroken);
BENCHMARK(Valid_LossyAllBroken);
BENCHMARK(Icu_LossyAllBroken);
BENCHMARK(Tarn_LossyOneIn16Broken);
BENCHMARK(Valid_LossyOneIn16Broken);
BENCHMARK(Icu_LossyOneIn16Broken);
BENCHMARK(Tarn_OsStrDisplayAllBroken);
BENCHMARK(Valid_OsStrDisplayAllBroken);
BENCHMARK(Icu_OsStrDisplayAllBroken);
BENCHMARK(Tarn_OsStrDisplayOneIn16Broken);
BENCHMARK(Valid_OsStrDisplayOneIn16Broken);
BENCHMARK(Icu_OsStrDisplayOneIn16Broken);
BENCHMARK_MAIN();
