// Growth and raw allocation against the C++ standard library and malloc.
// Names are <Impl>_<Op>: bench/run divides Tarn_<Op> by every other <Impl>_<Op>.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/alloc.hpp"

namespace {

constexpr size_t kPushes = 10'000'000;

void Tarn_VecU8Push(benchmark::State& st) {
  for (auto _ : st) {
    tarn::Vec<uint8_t> v;
    for (size_t i = 0; i < kPushes; ++i) v.push(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(v.as_ptr());
  }
}
void Std_VecU8Push(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < kPushes; ++i) v.push_back(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(v.data());
  }
}

void Tarn_VecU64Push(benchmark::State& st) {
  for (auto _ : st) {
    tarn::Vec<uint64_t> v;
    for (size_t i = 0; i < kPushes; ++i) v.push(i);
    benchmark::DoNotOptimize(v.as_ptr());
  }
}
void Std_VecU64Push(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<uint64_t> v;
    for (size_t i = 0; i < kPushes; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
}

void Tarn_StringAppend(benchmark::State& st) {
  for (auto _ : st) {
    tarn::String s;
    for (size_t i = 0; i < kPushes / 16; ++i) s.push_str("sixteen bytes!!!");
    benchmark::DoNotOptimize(s.as_ptr());
  }
}
void Std_StringAppend(benchmark::State& st) {
  for (auto _ : st) {
    std::string s;
    for (size_t i = 0; i < kPushes / 16; ++i) s.append("sixteen bytes!!!");
    benchmark::DoNotOptimize(s.data());
  }
}

// Many live blocks at once, so the allocator does real work.
template <class Alloc, class Free>
void churn(benchmark::State& st, Alloc alloc, Free release) {
  constexpr size_t kLive = 1024;
  void* live[kLive] = {};
  size_t n = 0;
  for (auto _ : st) {
    size_t slot = n++ % kLive;
    size_t size = 16 + (n * 7919) % 112;
    if (live[slot]) release(live[slot], size);
    live[slot] = alloc(size);
    benchmark::DoNotOptimize(live[slot]);
  }
  for (void* p : live)
    if (p) release(p, 0);
}
void Tarn_SmallAlloc(benchmark::State& st) {
  churn(st, [](size_t s) { return static_cast<void*>(__tarn_alloc(s, 8)); },
        [](void* p, size_t s) { __tarn_dealloc(static_cast<uint8_t*>(p), s, 8); });
}
void Malloc_SmallAlloc(benchmark::State& st) {
  churn(st, [](size_t s) { return malloc(s); }, [](void* p, size_t) { free(p); });
}

}  // namespace

BENCHMARK(Tarn_VecU8Push)->Unit(benchmark::kMillisecond);
BENCHMARK(Std_VecU8Push)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_VecU64Push)->Unit(benchmark::kMillisecond);
BENCHMARK(Std_VecU64Push)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_StringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(Std_StringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_SmallAlloc);
BENCHMARK(Malloc_SmallAlloc);
BENCHMARK_MAIN();
