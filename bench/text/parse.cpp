// Number parsing: integers against std::from_chars, floats (f64 and f32)
// against glibc strtod/strtof and fast_float, over the same pre-generated texts.
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tarn/core.hpp"

namespace {

// Built once with a fixed seed and shared by both integer benchmarks, so they parse identical
// texts. The first call comes before the timed loop.
const std::vector<std::string>& int_texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    std::mt19937_64 rng(4);
    for (int i = 0; i < 4096; ++i) {
      // A random shift of 0 to 62 spreads the lengths; unshifted values would nearly all have 18
      // or 19 digits. The sign survives: a shift of 62 leaves only -2 to 1.
      int64_t x = static_cast<int64_t>(rng()) >> (rng() % 63);
      out.push_back(std::to_string(x));
    }
    return out;
  }();
  return v;
}

const std::vector<std::string>& float_texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    char buf[64];
    for (int i = 0; i < 4096; ++i) {
      // The remainder is cast to int before 20 is subtracted, since unsigned arithmetic would wrap
      // below zero. Exponents run from -20 (remainder 0) to 19 (remainder 39).
      double x = u(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
      // Seventeen significant digits identify any double. `%g` switches to exponent form below
      // 1e-4 and from 1e17 up, so the parsers meet both notations.
      std::snprintf(buf, sizeof buf, "%.17g", x);
      out.push_back(buf);
    }
    return out;
  }();
  return v;
}

void Tarn_ParseI64(benchmark::State& st) {
  const auto& v = int_texts();
  for (auto _ : st)
    for (const auto& s : v)
      benchmark::DoNotOptimize(tarn::core::num::from_str<int64_t>(tarn::Str(s.data(), s.size())).is_ok());
  // One iteration parses all 4096 texts, so the reported time is for a whole pass; the item rate
  // gives the cost of a single parse.
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void FromChars_ParseI64(benchmark::State& st) {
  const auto& v = int_texts();
  for (auto _ : st)
    for (const auto& s : v) {
      // Left uninitialised because `from_chars` writes it only on success, and only the error code
      // is read here.
      int64_t x;
      benchmark::DoNotOptimize(std::from_chars(s.data(), s.data() + s.size(), x).ec == std::errc());
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

void Tarn_ParseF64(benchmark::State& st) {
  const auto& v = float_texts();
  for (auto _ : st)
    for (const auto& s : v)
      benchmark::DoNotOptimize(
          tarn::core::num::dec2flt::from_str<double>(tarn::Str(s.data(), s.size())).is_ok());
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void Strtod_ParseF64(benchmark::State& st) {
  const auto& v = float_texts();
  // `strtod` takes no length and stops at the terminator, hence `c_str()` where the other parsers
  // get pointer and size.
  for (auto _ : st)
    for (const auto& s : v) benchmark::DoNotOptimize(std::strtod(s.c_str(), nullptr));
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void FastFloat_ParseF64(benchmark::State& st) {
  const auto& v = float_texts();
  for (auto _ : st)
    for (const auto& s : v) {
      double x;
      benchmark::DoNotOptimize(fast_float::from_chars(s.data(), s.data() + s.size(), x).ec == std::errc());
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

// f32 from texts printed with "%.9g" (enough digits to name every f32) of
// values across the same range.
const std::vector<std::string>& float32_texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    std::mt19937_64 rng(6);
    std::uniform_real_distribution<float> u(0, 1);
    char buf[64];
    for (int i = 0; i < 4096; ++i) {
      // The float arguments select the float overload of `pow`. The largest product stays below
      // 1e19, far under the float maximum of about 3.4e38, so no text reads as infinity.
      float x = u(rng) * std::pow(10.0f, static_cast<float>(static_cast<int>(rng() % 40) - 20));
      // Widening to double is exact, so the digits printed are those of the float itself.
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(x));
      out.push_back(buf);
    }
    return out;
  }();
  return v;
}

void Tarn_ParseF32(benchmark::State& st) {
  const auto& v = float32_texts();
  for (auto _ : st)
    for (const auto& s : v)
      benchmark::DoNotOptimize(
          tarn::core::num::dec2flt::from_str<float>(tarn::Str(s.data(), s.size())).is_ok());
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void Strtof_ParseF32(benchmark::State& st) {
  const auto& v = float32_texts();
  // `strtof` rounds straight to float; `strtod` with a cast would round twice and could differ in
  // the last bit.
  for (auto _ : st)
    for (const auto& s : v) benchmark::DoNotOptimize(std::strtof(s.c_str(), nullptr));
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}
void FastFloat_ParseF32(benchmark::State& st) {
  const auto& v = float32_texts();
  for (auto _ : st)
    for (const auto& s : v) {
      // The type of `x` selects the precision `fast_float` parses to.
      float x;
      benchmark::DoNotOptimize(fast_float::from_chars(s.data(), s.data() + s.size(), x).ec == std::errc());
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * v.size()));
}

}  // namespace

BENCHMARK(Tarn_ParseF32);
BENCHMARK(Strtof_ParseF32);
BENCHMARK(FastFloat_ParseF32);
BENCHMARK(Tarn_ParseI64);
BENCHMARK(FromChars_ParseI64);
BENCHMARK(Tarn_ParseF64);
BENCHMARK(Strtod_ParseF64);
BENCHMARK(FastFloat_ParseF64);
BENCHMARK_MAIN();
