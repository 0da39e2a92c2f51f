// Float output: shortest round-trip digits (plain and exponent form) and fixed
// precision 6, Tarn beside double-conversion, std::to_chars, {fmt} and glibc
// snprintf on the same inputs; out_bytes counts the text each side wrote.
// Names are <Impl>_<Op>: bench/run divides Tarn_<Op> by every other <Impl>_<Op>.
#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;

constexpr size_t kValues = 4096;

// Any finite non-zero bit pattern: exponents across the whole range.
const std::vector<double>& random_bits() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(1);
    std::vector<double> out;
    while (out.size() < kValues) {
      double d = std::bit_cast<double>(rng());
      if (std::isfinite(d) && d != 0) out.push_back(d);
    }
    return out;
  }();
  return v;
}

// Everyday magnitudes (1e-3 to 1e7), as a program would print them with a precision.
const std::vector<double>& everyday() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::vector<double> out;
    for (size_t i = 0; i < kValues; ++i) out.push_back(mant(rng) * std::pow(10.0, int(rng() % 11) - 3));
    return out;
  }();
  return v;
}

// A fixed buffer as a formatting sink, like the peers' output buffers.
struct BufSink {
  char* out;
  size_t cap;
  size_t len = 0;
  tarn::core::fmt::Result write_str(tarn::Str s) {
    if (s.len() > cap - len) return tarn::core::fmt::ERR;
    std::memcpy(out + len, s.data(), s.len());
    len += s.len();
    return tarn::core::fmt::OK;
  }
  // Lends the rest of the buffer, so values render straight into it as the
  // peers' do.
  tarn::u8* room(size_t n) { return n <= cap - len ? reinterpret_cast<tarn::u8*>(out + len) : nullptr; }
  void commit(size_t n) { len += n; }
};

// Display of f64 through the formatting engine, as `{}` and `{:.6}` print it.
size_t tarn_shortest(double v, char* out, size_t cap) {
  BufSink sink{out, cap};
  (void)tarn::write(sink, "{}", v);
  return sink.len;
}

size_t tarn_fixed6(double v, char* out, size_t cap) {
  BufSink sink{out, cap};
  (void)tarn::write(sink, "{:.6}", v);
  return sink.len;
}

template <class F>
void run(benchmark::State& st, const std::vector<double>& in, F f) {
  char buf[512];
  size_t bytes = 0;
  for (auto _ : st) {
    for (double v : in) {
      bytes += f(v, buf, sizeof buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  st.SetItemsProcessed(int64_t(st.iterations() * in.size()));
  // Output bytes per value: equal on both sides where the texts are equal.
  st.counters["out_bytes"] = double(bytes) / double(st.iterations() * in.size());
}

size_t tarn_exp(double v, char* out, size_t cap) {
  BufSink sink{out, cap};
  (void)tarn::write(sink, "{:e}", v);
  return sink.len;
}

size_t to_chars_plain(double v, char* out, size_t cap) {
  return size_t(std::to_chars(out, out + cap, v).ptr - out);
}

// Shortest digits in plain decimal on everyday magnitudes, where every peer
// prints the same text (`{}` and to_chars choose fixed notation there).
void Tarn_ShortestEverydayF64(benchmark::State& st) { run(st, everyday(), tarn_shortest); }
void DoubleConversion_ShortestEverydayF64(benchmark::State& st) {
  const auto& conv = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  run(st, everyday(), [&](double v, char* out, size_t cap) {
    double_conversion::StringBuilder sb(out, int(cap));
    conv.ToShortest(v, &sb);
    return size_t(sb.position());
  });
}
void ToChars_ShortestEverydayF64(benchmark::State& st) { run(st, everyday(), to_chars_plain); }
void Fmt_ShortestEverydayF64(benchmark::State& st) {
  run(st, everyday(), [](double v, char* out, size_t cap) {
    return fmt::format_to_n(out, cap, "{}", v).size;
  });
}

// Shortest digits in exponent form over the whole range (any finite bit
// pattern). The peers write the exponent with a sign and at least two digits
// ("e+05"), one or two bytes more than `{:e}` ("e5").
void Tarn_ShortestExpF64(benchmark::State& st) { run(st, random_bits(), tarn_exp); }
void ToChars_ShortestExpF64(benchmark::State& st) {
  run(st, random_bits(), [](double v, char* out, size_t cap) {
    return size_t(std::to_chars(out, out + cap, v, std::chars_format::scientific).ptr - out);
  });
}

void Tarn_Fixed6F64(benchmark::State& st) {
  size_t fallbacks = 0;
  for (double v : everyday()) {
    tarn::u8 d[64];
    flt2dec::Decoded dec = flt2dec::decode(v).full.finite;
    if (flt2dec::strategy::grisu::format_exact_opt(dec, d, -6).is_none()) ++fallbacks;
  }
  st.counters["dragon_fallbacks"] = double(fallbacks);
  run(st, everyday(), tarn_fixed6);
}
void ToChars_Fixed6F64(benchmark::State& st) {
  run(st, everyday(), [](double v, char* out, size_t cap) {
    return size_t(std::to_chars(out, out + cap, v, std::chars_format::fixed, 6).ptr - out);
  });
}
void Printf_Fixed6F64(benchmark::State& st) {
  run(st, everyday(), [](double v, char* out, size_t cap) {
    return size_t(std::snprintf(out, cap, "%.6f", v));
  });
}
void Fmt_Fixed6F64(benchmark::State& st) {
  run(st, everyday(), [](double v, char* out, size_t cap) {
    return fmt::format_to_n(out, cap, "{:.6f}", v).size;
  });
}

BENCHMARK(Tarn_ShortestEverydayF64);
BENCHMARK(DoubleConversion_ShortestEverydayF64);
BENCHMARK(ToChars_ShortestEverydayF64);
BENCHMARK(Fmt_ShortestEverydayF64);
BENCHMARK(Tarn_ShortestExpF64);
BENCHMARK(ToChars_ShortestExpF64);
BENCHMARK(Tarn_Fixed6F64);
BENCHMARK(ToChars_Fixed6F64);
BENCHMARK(Printf_Fixed6F64);
BENCHMARK(Fmt_Fixed6F64);

}  // namespace

BENCHMARK_MAIN();
