// HashMap<u64, u64> against absl::flat_hash_map (its default hash, and the
// same SipHash-1-3 as Tarn, which isolates the table from the hash) and
// std::unordered_map: inserting, finding (hits, and misses, each probed in a
// shuffled order that is not the insertion order), erasing and walking 10^6
// random keys, plus the hash alone (Tarn's keyed SipHash-1-3 against absl's default
// hash) to show how much of the time is hashing. The Fast* operations are
// Tarn's map with `FastState` against absl's table with its own hash, also
// with text keys (`HashMap<String, u64>` against
// `absl::flat_hash_map<std::string, u64>`, looked up by borrowed text).
// Counters record sizes and sums.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "map_ops.hpp"
#include "tarn/std.hpp"

namespace {

constexpr size_t kN = 1000000;

const std::vector<uint64_t>& keys() {
  static const std::vector<uint64_t> k = [] {
    std::mt19937_64 rng(23);
    std::vector<uint64_t> out(kN);
    for (auto& x : out) x = rng();
    return out;
  }();
  return k;
}
std::vector<uint64_t> shuffled(std::vector<uint64_t> v, uint64_t seed) {
  std::shuffle(v.begin(), v.end(), std::mt19937_64(seed));
  return v;
}
const std::vector<uint64_t>& hit_order() {
  static const std::vector<uint64_t> k = shuffled(keys(), 37);
  return k;
}
// Other random keys: none of them is in the map (the sums show it).
const std::vector<uint64_t>& miss_order() {
  static const std::vector<uint64_t> k = [] {
    std::mt19937_64 rng(41);
    std::vector<uint64_t> out(kN);
    for (auto& x : out) x = rng();
    return out;
  }();
  return k;
}

// Tarn's hash for absl's table: SipHash-1-3 under random keys.
struct Sip13 {
  uint64_t k0, k1;
  Sip13() {
    std::random_device rd;
    k0 = (uint64_t(rd()) << 32) | rd();
    k1 = (uint64_t(rd()) << 32) | rd();
  }
  size_t operator()(uint64_t x) const {
    tarn::SipHasher13 h(k0, k1);
    h.write_int(x);
    return h.finish();
  }
};

using TarnHash = TarnOps<tarn::HashMap<uint64_t, uint64_t>>;
using TarnFast = TarnOps<tarn::HashMap<uint64_t, uint64_t, tarn::FastState>>;
using AbslOps = StdOps<absl::flat_hash_map<uint64_t, uint64_t>>;
using AbslSipOps = StdOps<absl::flat_hash_map<uint64_t, uint64_t, Sip13>>;
using UnorderedOps = StdOps<std::unordered_map<uint64_t, uint64_t>>;

template <class Ops>
void Insert(benchmark::State& st) {
  insert_all<Ops>(st, keys());
}

template <class Ops>
void Lookup(benchmark::State& st, const std::vector<uint64_t>& probe) {
  static const auto* m = filled<Ops>(keys());
  uint64_t sum = 0, found = 0;
  for (auto _ : st) {
    sum = 0;
    found = 0;
    for (uint64_t k : probe) {
      uint64_t v = Ops::find(*m, k);
      sum += v;
      found += v != 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["sum"] = static_cast<double>(sum % 1000000007);
  st.counters["found"] = static_cast<double>(found);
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
void Erase(benchmark::State& st) {
  remove_all<Ops>(st, keys(), keys());
}

// Every pair once by range-for, in each table's own order (the sum does not
// depend on it).
template <class Ops>
void Iterate(benchmark::State& st) {
  static const auto* m = filled<Ops>(keys());
  uint64_t acc = 0;
  for (auto _ : st) {
    acc = 0;
    for (const auto& [k, v] : *m) acc += k ^ v;
    benchmark::DoNotOptimize(acc);
  }
  st.counters["digest"] = static_cast<double>(acc % 1000000007);
}

void Tarn_HashOnly(benchmark::State& st) {
  tarn::RandomState s;
  uint64_t acc = 0;
  for (auto _ : st) {
    for (uint64_t k : keys()) acc += tarn::core::hash::hash_one(s, k) >> 60;
    benchmark::DoNotOptimize(acc);
  }
  st.counters["keys"] = static_cast<double>(kN);
}
void Tarn_FastHashOnly(benchmark::State& st) {
  tarn::FastState s;
  uint64_t acc = 0;
  for (auto _ : st) {
    for (uint64_t k : keys()) acc += tarn::core::hash::hash_one(s, k) >> 60;
    benchmark::DoNotOptimize(acc);
  }
  st.counters["keys"] = static_cast<double>(kN);
}
void AbslFlat_HashOnly(benchmark::State& st) {
  absl::Hash<uint64_t> h;
  uint64_t acc = 0;
  for (auto _ : st) {
    for (uint64_t k : keys()) acc += h(k) >> 60;
    benchmark::DoNotOptimize(acc);
  }
  st.counters["keys"] = static_cast<double>(kN);
}

// Text keys as programs use them: paths and identifiers, 6 to 40 bytes.
constexpr size_t kStrN = 200000;
const std::vector<std::string>& str_keys(uint64_t seed) {
  static const std::vector<std::string> hits = [] {
    std::vector<std::string> out;
    std::mt19937_64 rng(53);
    static const char alnum[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    for (size_t i = 0; i < kStrN; ++i) {
      std::string k = i % 3 == 0 ? "user/" : i % 3 == 1 ? "cfg." : "";
      size_t len = 2 + rng() % 32;
      for (size_t j = 0; j < len; ++j) k += alnum[rng() % 37];
      k += std::to_string(i);  // distinct
      out.push_back(k);
    }
    return out;
  }();
  // Misses: the same shapes with a byte no key has.
  static const std::vector<std::string> misses = [] {
    std::vector<std::string> out;
    for (const std::string& k : hits) out.push_back(k + "#");
    std::shuffle(out.begin(), out.end(), std::mt19937_64(59));
    return out;
  }();
  static const std::vector<std::string> hit_order = [] {
    std::vector<std::string> out = hits;
    std::shuffle(out.begin(), out.end(), std::mt19937_64(61));
    return out;
  }();
  return seed == 0 ? hits : seed == 1 ? hit_order : misses;
}

// Each side probes with its own borrowed text type over the same bytes,
// made once (Tarn's `Str` is checked as UTF-8 when it is made, as a
// program's text is once when it enters).
template <class View>
const std::vector<View>& views(uint64_t seed) {
  static const std::vector<View> v[3] = {
      [] {
        std::vector<View> out;
        for (const std::string& k : str_keys(0)) out.push_back(View(k.data(), k.size()));
        return out;
      }(),
      [] {
        std::vector<View> out;
        for (const std::string& k : str_keys(1)) out.push_back(View(k.data(), k.size()));
        return out;
      }(),
      [] {
        std::vector<View> out;
        for (const std::string& k : str_keys(2)) out.push_back(View(k.data(), k.size()));
        return out;
      }(),
  };
  return v[seed];
}

struct TarnStrOps {
  using Map = tarn::HashMap<tarn::String, uint64_t, tarn::FastState>;
  using View = tarn::Str;
  static void insert(Map& m, View k, uint64_t v) { m.insert(tarn::String::from(k), v); }
  static uint64_t find(const Map& m, View k) {
    auto v = m.get(k);
    return v ? *v : 0;
  }
  static size_t size(const Map& m) { return m.len(); }
};
struct AbslStrOps {
  using Map = absl::flat_hash_map<std::string, uint64_t>;
  using View = absl::string_view;
  static void insert(Map& m, View k, uint64_t v) { m.insert_or_assign(std::string(k), v); }
  static uint64_t find(const Map& m, View k) {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  }
  static size_t size(const Map& m) { return m.size(); }
};

template <class Ops>
void StrInsert(benchmark::State& st) {
  const auto& ks = views<typename Ops::View>(0);
  size_t n = 0;
  for (auto _ : st) {
    auto* m = new typename Ops::Map();
    for (size_t i = 0; i < ks.size(); ++i) Ops::insert(*m, ks[i], i);
    n = Ops::size(*m);
    st.PauseTiming();
    delete m;
    st.ResumeTiming();
  }
  st.counters["size"] = static_cast<double>(n);
}

template <class Ops>
void StrLookup(benchmark::State& st, uint64_t which) {
  static const auto* m = [] {
    auto* m = new typename Ops::Map();
    const auto& ks = views<typename Ops::View>(0);
    for (size_t i = 0; i < ks.size(); ++i) Ops::insert(*m, ks[i], i + 1);
    return m;
  }();
  const auto& probe = views<typename Ops::View>(which);
  uint64_t sum = 0, found = 0;
  for (auto _ : st) {
    sum = 0;
    found = 0;
    for (const auto& k : probe) {
      uint64_t v = Ops::find(*m, k);
      sum += v;
      found += v != 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.counters["sum"] = static_cast<double>(sum);
  st.counters["found"] = static_cast<double>(found);
}
template <class Ops>
void StrLookupHit(benchmark::State& st) {
  StrLookup<Ops>(st, 1);
}
template <class Ops>
void StrLookupMiss(benchmark::State& st) {
  StrLookup<Ops>(st, 2);
}

#define TARN_BENCH_STR(Op)                                                                     \
  BENCHMARK(Op<TarnStrOps>)->Name("Tarn_Fast" #Op)->Unit(benchmark::kMillisecond);            \
  BENCHMARK(Op<AbslStrOps>)->Name("AbslFlat_Fast" #Op)->Unit(benchmark::kMillisecond)

#define TARN_BENCH_ALL(Op)                                                                     \
  BENCHMARK(Op<TarnHash>)->Name("Tarn_" #Op)->Unit(benchmark::kMillisecond);                  \
  BENCHMARK(Op<AbslOps>)->Name("AbslFlat_" #Op)->Unit(benchmark::kMillisecond);              \
  BENCHMARK(Op<AbslSipOps>)->Name("AbslFlatSip_" #Op)->Unit(benchmark::kMillisecond);        \
  BENCHMARK(Op<UnorderedOps>)->Name("StdUnordered_" #Op)->Unit(benchmark::kMillisecond)

// Tarn with the fast hasher beside absl's table with its own hash.
#define TARN_BENCH_FAST(Op)                                                                    \
  BENCHMARK(Op<TarnFast>)->Name("Tarn_Fast" #Op)->Unit(benchmark::kMillisecond);              \
  BENCHMARK(Op<AbslOps>)->Name("AbslFlat_Fast" #Op)->Unit(benchmark::kMillisecond)

TARN_BENCH_ALL(Insert);
TARN_BENCH_ALL(LookupHit);
TARN_BENCH_ALL(LookupMiss);
TARN_BENCH_ALL(Erase);
TARN_BENCH_ALL(Iterate);
TARN_BENCH_FAST(Insert);
TARN_BENCH_FAST(LookupHit);
TARN_BENCH_FAST(LookupMiss);
TARN_BENCH_FAST(Erase);
TARN_BENCH_STR(StrInsert);
TARN_BENCH_STR(StrLookupHit);
TARN_BENCH_STR(StrLookupMiss);
BENCHMARK(Tarn_HashOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(AbslFlat_HashOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_FastHashOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(AbslFlat_HashOnly)->Name("AbslFlat_FastHashOnly")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
