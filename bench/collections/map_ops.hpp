// The map operations the map benchmarks time, one adapter per library, and
// the benchmark bodies they share. Counters record sizes, so both sides can
// be seen to have done the same work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

template <class M>
struct TarnOps {
  using Map = M;
  static void insert(Map& m, uint64_t k, uint64_t v) { m.insert(k, v); }
  static uint64_t find(const Map& m, uint64_t k) {
    auto v = m.get(k);
    return v ? *v : 0;
  }
  static void erase(Map& m, uint64_t k) { (void)m.remove(k); }
  static size_t size(const Map& m) { return m.len(); }
};

template <class M>
struct StdOps {
  using Map = M;
  static void insert(Map& m, uint64_t k, uint64_t v) { m.insert_or_assign(k, v); }
  static uint64_t find(const Map& m, uint64_t k) {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  }
  static void erase(Map& m, uint64_t k) { m.erase(k); }
  static size_t size(const Map& m) { return m.size(); }
};

// A new map holding `keys`, each with a value derived from it.
template <class Ops>
typename Ops::Map* filled(const std::vector<uint64_t>& keys) {
  auto* m = new typename Ops::Map();
  for (uint64_t k : keys) Ops::insert(*m, k, k >> 3);
  return m;
}

// Inserting every key into a new map (the map's destruction is not timed).
template <class Ops>
void insert_all(benchmark::State& st, const std::vector<uint64_t>& keys) {
  size_t n = 0;
  for (auto _ : st) {
    auto* m = new typename Ops::Map();
    for (uint64_t k : keys) Ops::insert(*m, k, k);
    n = Ops::size(*m);
    st.PauseTiming();
    delete m;
    st.ResumeTiming();
  }
  st.counters["size"] = static_cast<double>(n);
}

// Removing every key, in `order`, from a map holding `keys`.
template <class Ops>
void remove_all(benchmark::State& st, const std::vector<uint64_t>& keys, const std::vector<uint64_t>& order) {
  size_t left = 1;
  for (auto _ : st) {
    st.PauseTiming();
    auto* m = filled<Ops>(keys);
    st.ResumeTiming();
    for (uint64_t k : order) Ops::erase(*m, k);
    left = Ops::size(*m);
    st.PauseTiming();
    delete m;
    st.ResumeTiming();
  }
  st.counters["left"] = static_cast<double>(left);
}
