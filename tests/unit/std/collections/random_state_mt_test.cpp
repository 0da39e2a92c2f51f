#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "support/prelude.hpp"

namespace {

// Each thread draws its own key pair, so the same key hashes differently on
// each; within a thread, maps built one after another differ too.
TEST(RandomState, EveryThreadHasItsOwnKeys) {
  constexpr int kThreads = 8;
  std::vector<u64> first(kThreads), second(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      tarn::HashMap<u64, u64> m;
      for (u64 k = 0; k < 1000; ++k) m.insert(k, k * 2);
      u64 sum = 0;
      for (auto [k, v] : m) sum += v - 2 * k;
      EXPECT_EQ(sum, 0u);
      EXPECT_EQ(m.len(), 1000u);
      first[t] = tarn::core::hash::hash_one(tarn::RandomState(), u64(42));
      second[t] = tarn::core::hash::hash_one(tarn::RandomState(), u64(42));
    });
  }
  for (auto& th : threads) th.join();
  std::set<u64> all(first.begin(), first.end());
  all.insert(second.begin(), second.end());
  EXPECT_EQ(all.size(), 2u * kThreads);
}

}  // namespace
