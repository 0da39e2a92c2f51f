// BTreeMap<u64, u64> against absl::btree_map and std::map on 10^6 random
// keys: insertion, lookups that hit and miss (probed in a shuffled order, not
// the insertion order, so that consecutive probes share no path), removal in
// random order and in-order iteration with a plain sum as the loop body (so
// the walk itself is timed, not arithmetic that hides its memory latency).
// String keys are measured too (lookups that hit). Counters record what each
// side saw (sizes, sums of found values), which must agree.
// Names are <Impl>_<Op>: bench/run divides Tarn_<Op> by every other <Impl>_<Op>.
#include <benchmark/benchmark.h>

#include <absl/container/btree_map.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "map_ops.hpp"
#include "tarn/alloc.hpp"

namespace {

// Compares three ordered maps by running the same templates through an adapter for each library.
// The key lists are built on first use from fixed seeds, so each library gets identical input.
// Lookups and iteration read one map per adapter, filled once and kept until exit, while insertion
// and removal work on a fresh map each pass.
constexpr size_t kN = 1000000;

const std::vector<uint64_t>& keys() {
  static const std::vector<uint64_t> k = [] {
    std::mt19937_64 rng(17);
    std::vector<uint64_t> out(kN);
    for (auto& x : out) x = rng() | 1;  // odd: even numbers are the misses
    return out;
  }();
  return k;
}
const std::vector<uint64_t>& misses() {
  static const std::vector<uint64_t> k = [] {
    std::vector<uint64_t> out(keys());
    for (auto& x : out) x ^= 1;
    return out;
  }();
  return k;
}
std::vector<uint64_t> shuffled(const std::vector<uint64_t>& in, uint64_t seed) {
  std::vector<uint64_t> out(in);
  std::shuffle(out.begin(), out.end(), std::mt19937_64(seed));
  return out;
}
const std::vector<uint64_t>& removal_order() {
  static const std::vector<uint64_t> k = shuffled(keys(), 3);
  return k;
}
const std::vector<uint64_t>& hit_order() {
  static const std::vector<uint64_t> k = shuffled(keys(), 5);
  return k;
}
const std::vector<uint64_t>& miss_order() {
  static const std::vector<uint64_t> k = shuffled(misses(), 7);
  return k;
}

using TarnBtree = TarnOps<tarn::BTreeMap<uint64_t, uint64_t>>;
using AbslOps = StdOps<absl::btree_map<uint64_t, uint64_t>>;
using MapOps = StdOps<std::map<uint64_t, uint64_t>>;

template <class Ops>
const typename Ops::Map& shared() {
  // Initialized on the first call for each Ops, which its callers make before their timed loop.
  static const typename Ops::Map* m = filled<Ops>(keys());
  return *m;
}

template <class Ops>
void Insert(benchmark::State& st) {
  insert_all<Ops>(st, keys());
}

template <class Ops>
void Lookup(benchmark::State& st, const std::vector<uint64_t>& probe) {
  const auto& m = shared<Ops>();
  uint64_t sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (uint64_t k : probe) sum += Ops::find(m, k);
    benchmark::DoNotOptimize(sum);
  }
  st.counters["sum"] = static_cast<double>(sum % 1000000007);
}
template <class Ops>
void LookupHit(benchmark::State& st) {
  Lookup<Ops>(st, hit_order());
}
template <class Ops>
void LookupMiss(benchmark::State& st) {
  Lookup<Ops>(st, miss_order());
}

template <class Ops>
void Remove(benchmark::State& st) {
  remove_all<Ops>(st, keys(), removal_order());
}

template <class M>
uint64_t walk(const M& m) {
  uint64_t acc = 0;
  for (const auto& [k, v] : m) acc += k + v;
  return acc;
}
template <class Ops>
void Iterate(benchmark::State& st) {
  const auto& m = shared<Ops>();
  uint64_t acc = 0;
  for (auto _ : st) {
    acc = walk(m);
    benchmark::DoNotOptimize(acc);
  }
  st.counters["digest"] = static_cast<double>(acc % 1000000007);
}

// String keys: 2 * 10^5 keys of 12 to 27 bytes sharing a 4-byte prefix, so
// comparisons go past the first bytes; lookups that hit in shuffled order.
constexpr size_t kStrN = 200000;
const std::vector<std::string>& str_keys() {
  static const std::vector<std::string> k = [] {
    std::mt19937_64 rng(29);
    std::vector<std::string> out(kStrN);
    char buf[64];
    for (auto& s : out) {
      uint64_t x = rng();
      int n = std::snprintf(buf, sizeof buf, "key-%llx", static_cast<unsigned long long>(x));
      s.assign(buf, static_cast<size_t>(n));
      s.append(static_cast<size_t>(x % 9), 'z');
    }
    return out;
  }();
  return k;
}
const std::vector<std::string>& str_probes() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> out(str_keys());
    std::shuffle(out.begin(), out.end(), std::mt19937_64(31));
    return out;
  }();
  return k;
}

void Tarn_StrLookupHit(benchmark::State& st) {
  static const auto* m = [] {
    auto* m = new tarn::BTreeMap<tarn::String, uint64_t>();
    for (const auto& s : str_keys()) m->insert(tarn::String(s), s.size());
    return m;
  }();
  uint64_t sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (const auto& s : str_probes()) {
      auto v = m->get(tarn::Str(s.data(), s.size()));
      sum += v ? *v : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["sum"] = static_cast<double>(sum);
  st.counters["size"] = static_cast<double>(m->len());
}
void AbslBtree_StrLookupHit(benchmark::State& st) {
  static const auto* m = [] {
    auto* m = new absl::btree_map<std::string, uint64_t>();
    for (const auto& s : str_keys()) m->insert_or_assign(s, s.size());
    return m;
  }();
  uint64_t sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (const auto& s : str_probes()) {
      auto it = m->find(s);
      sum += it == m->end() ? 0 : it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["sum"] = static_cast<double>(sum);
  st.counters["size"] = static_cast<double>(m->size());
}

#define TARN_BENCH_ALL(Op)                                                                \
  BENCHMARK(Op<TarnBtree>)->Name("Tarn_" #Op)->Unit(benchmark::kMillisecond);             \
  BENCHMARK(Op<AbslOps>)->Name("AbslBtree_" #Op)->Unit(benchmark::kMillisecond);        \
  BENCHMARK(Op<MapOps>)->Name("StdMap_" #Op)->Unit(benchmark::kMillisecond)

TARN_BENCH_ALL(Insert);
TARN_BENCH_ALL(LookupHit);
TARN_BENCH_ALL(LookupMiss);
TARN_BENCH_ALL(Remove);
TARN_BENCH_ALL(Iterate);
BENCHMARK(Tarn_StrLookupHit)->Unit(benchmark::kMillisecond);
BENCHMARK(AbslBtree_StrLookupHit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
