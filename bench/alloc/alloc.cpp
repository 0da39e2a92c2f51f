// Growth and raw allocation against the C++ standard library and malloc.
// Names are <Impl>_<Op>: bench/run divides Tarn_<Op> by every other <Impl>_<Op>.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/alloc.hpp"

namespace {

constexpr size_t kPushes = 10'000'000;

// Pushes into a warm vector reused across iterations (cleared, capacity
// kept): the cost of push itself, not of the allocator's growth. 2048
// elements stay in L1 even as u64: a buffer that spills to L2 measures which
// physical pages the buffer got (set conflicts), which varies by allocation.
constexpr size_t kWarm = 1 << 11;

template <class T>
void Tarn_push_warm(benchmark::State& st) {
  tarn::Vec<T> v;
  v.reserve(kWarm);
  for (auto _ : st) {
    v.clear();
    for (size_t i = 0; i < kWarm; ++i) v.push(static_cast<T>(i));
    benchmark::DoNotOptimize(v.as_ptr());
  }
  st.SetItemsProcessed(int64_t(st.iterations() * kWarm));
  st.counters["len"] = double(v.len());
}
template <class T>
void Std_push_warm(benchmark::State& st) {
  std::vector<T> v;
  v.reserve(kWarm);
  for (auto _ : st) {
    v.clear();
    for (size_t i = 0; i < kWarm; ++i) v.push_back(static_cast<T>(i));
    benchmark::DoNotOptimize(v.data());
  }
  st.SetItemsProcessed(int64_t(st.iterations() * kWarm));
  st.counters["len"] = double(v.size());
}
void Tarn_VecU8PushWarm(benchmark::State& st) { Tarn_push_warm<uint8_t>(st); }
void Std_VecU8PushWarm(benchmark::State& st) { Std_push_warm<uint8_t>(st); }
void Tarn_VecU64PushWarm(benchmark::State& st) { Tarn_push_warm<uint64_t>(st); }
void Std_VecU64PushWarm(benchmark::State& st) { Std_push_warm<uint64_t>(st); }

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

BENCHMARK(Tarn_VecU8PushWarm);
BENCHMARK(Std_VecU8PushWarm);
BENCHMARK(Tarn_VecU64PushWarm);
BENCHMARK(Std_VecU64PushWarm);
BENCHMARK(Tarn_StringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(Std_StringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_SmallAlloc);
BENCHMARK(Malloc_SmallAlloc);
BENCHMARK_MAIN();
