// BTreeMap<u64, u64> against absl::btree_map and std::map on 10^6 random
// keys: insertion, lookups that hit and miss, removal in random order and
// in-order iteration. Counters record what each side saw (sizes, sums of
// found values), which must agree.
// Names are <Impl>_<Op>: bench/run divides Tarn_<Op> by every other <Impl>_<Op>.
#include <benchmark/benchmark.h>

#include <absl/container/btree_map.h>

#include <cstdint>
#include <map>
#include <random>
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
    // Clearing the low bit turns key 7 into 6: never a stored key, since those are odd, yet close
    // to one, so misses spread over the tree as hits do.
    for (auto& x : out) x ^= 1;
    return out;
  }();
  return k;
}
const std::vector<uint64_t>& removal_order() {
  static const std::vector<uint64_t> k = [] {
    std::vector<uint64_t> out(keys());
    std::shuffle(out.begin(), out.end(), std::mt19937_64(3));
    return out;
  }();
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
  // Reduced so that the counter's double holds it exactly. A miss adds 0, so LookupMiss must
  // report 0.
  st.counters["sum"] = static_cast<double>(sum % 1000000007);
}
template <class Ops>
void LookupHit(benchmark::State& st) {
  Lookup<Ops>(st, keys());
}
template <class Ops>
void LookupMiss(benchmark::State& st) {
  Lookup<Ops>(st, misses());
}

template <class Ops>
void Remove(benchmark::State& st) {
  remove_all<Ops>(st, keys(), removal_order());
}

template <class M>
uint64_t walk(const M& m) {
  uint64_t acc = 0;
  // The digest depends on order as well as content: with values of 0, keys 1 then 3 give 1 * 31 +
  // 3 = 34, but 3 then 1 give 94.
  for (const auto& [k, v] : m) acc = acc * 31 + (k ^ v);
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

// The operation's name becomes the suffix: Insert registers Tarn_Insert, AbslBtree_Insert and
// StdMap_Insert. The last line has no semicolon because the use supplies it.
#define TARN_BENCH_ALL(Op)                                                                \
  BENCHMARK(Op<TarnBtree>)->Name("Tarn_" #Op)->Unit(benchmark::kMillisecond);             \
  BENCHMARK(Op<AbslOps>)->Name("AbslBtree_" #Op)->Unit(benchmark::kMillisecond);        \
  BENCHMARK(Op<MapOps>)->Name("StdMap_" #Op)->Unit(benchmark::kMillisecond)

TARN_BENCH_ALL(Insert);
TARN_BENCH_ALL(LookupHit);
TARN_BENCH_ALL(LookupMiss);
TARN_BENCH_ALL(Remove);
TARN_BENCH_ALL(Iterate);

}  // namespace

BENCHMARK_MAIN();
