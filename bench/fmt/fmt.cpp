// Formatting integers into a new string and pretty debug output, against
// {fmt} and std::to_chars on the same inputs.
// Names are <Impl>_<Op>: bench/run divides Tarn_<Op> by every other <Impl>_<Op>.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tarn/alloc.hpp"

namespace {

// Each benchmark draws its inputs from tables of kValues numbers built once from fixed seeds, so
// paired functions format identical sequences. The timed loops build a new string per value,
// append a whole table to one string, or write into a stack buffer, and DoNotOptimize keeps the
// result from being discarded as unused. Where out_bytes is recorded, the table is formatted once
// more after the loop to give the average text length. The debug benchmark instead formats a
// nested struct through its fmt_debug methods and reports a byte rate.
constexpr size_t kValues = 4096;

// Uniform random values (almost all 19 or 20 digits), and values of every
// magnitude (where short results fit std::string's inline buffer).
const std::vector<uint64_t>& u64_values(bool mixed = false) {
  // Both tables are built on the first call, whichever one is asked for, and shared afterwards.
  // Callers fetch the reference before their timed loop, so the construction is not measured.
  static const std::vector<uint64_t> uniform = [] {
    std::mt19937_64 rng(42);
    std::vector<uint64_t> out(kValues);
    for (auto& x : out) x = rng();
    return out;
  }();
  static const std::vector<uint64_t> magnitudes = [] {
    std::mt19937_64 rng(43);
    std::vector<uint64_t> out(kValues);
    // One draw gives the bits and another a shift of 0 to 63; a shift of 60 leaves at most 15, so
    // one or two digits. The remainder keeps the shift below 64, where shifting a uint64_t would
    // be undefined.
    for (auto& x : out) x = rng() >> (rng() % 64);
    return out;
  }();
  return mixed ? magnitudes : uniform;
}

// Output bytes per value over one pass of the inputs: the same on both
// sides when the texts are the same.
template <class F>
double out_bytes(const std::vector<uint64_t>& v, F f) {
  size_t total = 0;
  for (uint64_t x : v) total += f(x);
  // Dividing as double keeps the fraction: 79000 bytes over 4096 values gives about 19.29, not 19.
  // An empty v would divide by zero.
  return double(total) / double(v.size());
}

const std::vector<int32_t>& i32_values() {
  static const std::vector<int32_t> v = [] {
    std::mt19937 rng(7);
    std::vector<int32_t> out(kValues);
    // The cast keeps the top bit as the sign and the arithmetic shift copies it down, so both
    // signs occur at many magnitudes: -1000 >> 3 is -125, and a shift of 31 leaves 0 or -1.
    for (auto& x : out) x = static_cast<int32_t>(rng()) >> (rng() % 32);
    return out;
  }();
  return v;
}

void Tarn_FormatU64(benchmark::State& st) {
  const auto& v = u64_values();
  size_t i = 0;
  for (auto _ : st) {
    // The string is created and destroyed within the iteration, so its storage costs count too.
    // The index wraps through the remainder: after entry 4095 comes entry 0.
    tarn::String s = tarn::format("{}", v[i++ % kValues]);
    benchmark::DoNotOptimize(s.as_ptr());
  }
  st.counters["out_bytes"] = out_bytes(v, [](uint64_t x) { return tarn::format("{}", x).len(); });
}
void Fmt_FormatU64(benchmark::State& st) {
  const auto& v = u64_values();
  size_t i = 0;
  for (auto _ : st) {
    std::string s = fmt::format("{}", v[i++ % kValues]);
    benchmark::DoNotOptimize(s.data());
  }
  st.counters["out_bytes"] = out_bytes(v, [](uint64_t x) { return fmt::format("{}", x).size(); });
}
void Tarn_FormatU64Mixed(benchmark::State& st) {
  const auto& v = u64_values(true);
  size_t i = 0;
  for (auto _ : st) {
    tarn::String s = tarn::format("{}", v[i++ % kValues]);
    benchmark::DoNotOptimize(s.as_ptr());
  }
  st.counters["out_bytes"] = out_bytes(v, [](uint64_t x) { return tarn::format("{}", x).len(); });
}
void Fmt_FormatU64Mixed(benchmark::State& st) {
  const auto& v = u64_values(true);
  size_t i = 0;
  for (auto _ : st) {
    std::string s = fmt::format("{}", v[i++ % kValues]);
    benchmark::DoNotOptimize(s.data());
  }
  st.counters["out_bytes"] = out_bytes(v, [](uint64_t x) { return fmt::format("{}", x).size(); });
}
void ToChars_FormatU64(benchmark::State& st) {
  const auto& v = u64_values();
  size_t i = 0;
  for (auto _ : st) {
    // The largest uint64_t has 20 digits, so to_chars cannot run out of room here. It writes no
    // terminator, which is why the string is built from the range up to r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v[i++ % kValues]);
    std::string s(buf, r.ptr);
    benchmark::DoNotOptimize(s.data());
  }
}

void Tarn_FormatI32WidthFill(benchmark::State& st) {
  const auto& v = i32_values();
  size_t i = 0;
  for (auto _ : st) {
    tarn::String s = tarn::format("{:*>16}", v[i++ % kValues]);
    benchmark::DoNotOptimize(s.as_ptr());
  }
}
void Fmt_FormatI32WidthFill(benchmark::State& st) {
  const auto& v = i32_values();
  size_t i = 0;
  for (auto _ : st) {
    // The value is right-aligned in 16 columns with stars on the left: -125 becomes twelve stars
    // and then -125. The longest int32_t text has 11 characters, so padding is always needed.
    std::string s = fmt::format("{:*>16}", v[i++ % kValues]);
    benchmark::DoNotOptimize(s.data());
  }
}

// A short template with two arguments and text between them, into a new
// string: the cost of laying out the request around the digits.
void Tarn_FormatShortTemplate(benchmark::State& st) {
  const auto& v = u64_values(true);
  size_t i = 0;
  for (auto _ : st) {
    uint32_t a = uint32_t(v[i % kValues]), b = uint32_t(v[(i + 1) % kValues] >> 40);
    ++i;
    tarn::String s = tarn::format("{}-{}", a, b);
    benchmark::DoNotOptimize(s.as_ptr());
  }
  st.counters["out_bytes"] = out_bytes(v, [&](uint64_t x) { return tarn::format("{}-{}", uint32_t(x), uint32_t(x >> 40)).len(); });
}
void Fmt_FormatShortTemplate(benchmark::State& st) {
  const auto& v = u64_values(true);
  size_t i = 0;
  for (auto _ : st) {
    uint32_t a = uint32_t(v[i % kValues]), b = uint32_t(v[(i + 1) % kValues] >> 40);
    ++i;
    std::string s = fmt::format("{}-{}", a, b);
    benchmark::DoNotOptimize(s.data());
  }
  st.counters["out_bytes"] = out_bytes(v, [&](uint64_t x) { return fmt::format("{}-{}", uint32_t(x), uint32_t(x >> 40)).size(); });
}

// Appending many formatted integers into one growing string (no per-value
// allocation): the engine's own cost.
void Tarn_AppendU64(benchmark::State& st) {
  const auto& v = u64_values();
  for (auto _ : st) {
    // Starting from an empty string in each iteration keeps the cost of growing it in the
    // measurement, spread over 4096 values.
    tarn::String s;
    for (uint64_t x : v) (void)tarn::write(s, "{} ", x);
    benchmark::DoNotOptimize(s.as_ptr());
  }
  // One iteration covers the whole table, so the count is scaled to give a rate per value.
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kValues));
}
void Fmt_AppendU64(benchmark::State& st) {
  const auto& v = u64_values();
  for (auto _ : st) {
    std::string s;
    for (uint64_t x : v) fmt::format_to(std::back_inserter(s), "{} ", x);
    benchmark::DoNotOptimize(s.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kValues));
}

// The engine alone: one u64 into a stack buffer, no allocation on either side.
struct StackBuf {
  char buf[64];
  size_t len = 0;
  tarn::core::fmt::Result write_str(tarn::Str s) {
    if (s.len() > sizeof buf - len) return tarn::core::fmt::ERR;
    std::memcpy(buf + len, s.data(), s.len());
    len += s.len();
    return tarn::core::fmt::OK;
  }
  // Lends the rest of the buffer, as format_to's output iterator is written directly.
  tarn::u8* room(size_t n) { return n <= sizeof buf - len ? reinterpret_cast<tarn::u8*>(buf + len) : nullptr; }
  void commit(size_t n) { len += n; }
};
void Tarn_WriteU64(benchmark::State& st) {
  const auto& v = u64_values();
  size_t i = 0;
  for (auto _ : st) {
    // A new buffer per value restarts len at 0. A shared one would hold three 20-digit values and
    // refuse the fourth.
    StackBuf b;
    (void)tarn::write(b, "{}", v[i++ % kValues]);
    benchmark::DoNotOptimize(b.buf);
  }
  st.counters["out_bytes"] = out_bytes(v, [](uint64_t x) {
    StackBuf b;
    (void)tarn::write(b, "{}", x);
    return b.len;
  });
}
void Fmt_WriteU64(benchmark::State& st) {
  const auto& v = u64_values();
  size_t i = 0;
  for (auto _ : st) {
    char buf[64];
    benchmark::DoNotOptimize(fmt::format_to(buf, "{}", v[i++ % kValues]));
    benchmark::DoNotOptimize(buf);
  }
  st.counters["out_bytes"] = out_bytes(v, [](uint64_t x) {
    char buf[64];
    // format_to returns the position after the last character and adds no terminator, so the
    // difference is the text length.
    return size_t(fmt::format_to(buf, "{}", x) - buf);
  });
}

struct Inner {
  int id;
  tarn::Str name;
  tarn::core::fmt::Result fmt_debug(tarn::core::fmt::Formatter& f) const {
    return f.debug_struct("Inner").field("id", id).field("name", name).finish();
  }
};
struct Outer {
  tarn::Vec<Inner> items;
  tarn::Option<int> extra;
  tarn::core::fmt::Result fmt_debug(tarn::core::fmt::Formatter& f) const {
    return f.debug_struct("Outer").field("items", items).field("extra", extra).finish();
  }
};

// Reported per byte of output (no peer has debug builders).
void Tarn_PrettyDebugNested(benchmark::State& st) {
  Outer o{{}, tarn::Some(5)};
  // Filling happens before timing. The ids run from 0 to 31 * 37 = 1147, so they vary from one to
  // four digits.
  for (int i = 0; i < 32; ++i) o.items.push(Inner{i * 37, tarn::Str("an \"item\" name\n")});
  size_t bytes = 0;
  for (auto _ : st) {
    tarn::String s = tarn::format("{:#?}", o);
    // Summed over all iterations, since SetBytesProcessed takes the total for the run.
    bytes += s.len();
    benchmark::DoNotOptimize(s.as_ptr());
  }
  st.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(Tarn_FormatU64);
BENCHMARK(Fmt_FormatU64);
BENCHMARK(ToChars_FormatU64);
BENCHMARK(Tarn_FormatU64Mixed);
BENCHMARK(Fmt_FormatU64Mixed);
BENCHMARK(Tarn_FormatI32WidthFill);
BENCHMARK(Fmt_FormatI32WidthFill);
BENCHMARK(Tarn_FormatShortTemplate);
BENCHMARK(Fmt_FormatShortTemplate);
BENCHMARK(Tarn_AppendU64);
BENCHMARK(Fmt_AppendU64);
BENCHMARK(Tarn_WriteU64);
BENCHMARK(Fmt_WriteU64);
BENCHMARK(Tarn_PrettyDebugNested);
BENCHMARK_MAIN();
