// HashMap and HashSet with FastState as their hasher parameter.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

#include "support/prelude.hpp"

using tarn::FastState;
using tarn::HashMap;
using tarn::HashSet;

namespace {

TEST(HashMapFast, RandomizedAgainstStdUnorderedMap) {
  HashMap<u64, u64, FastState> m;
  std::unordered_map<u64, u64> ref;
  std::mt19937_64 rng(5);
  for (int step = 0; step < 40000; ++step) {
    // Sequential keys, the kind this hasher is for, in a window that moves.
    u64 key = static_cast<u64>(step / 4) + rng() % 3000;
    u64 op = rng() % 10;
    if (op < 5) {
      u64 val = rng();
      auto old = m.insert(key, val);
      auto it = ref.find(key);
      ASSERT_EQ(old.is_some(), it != ref.end());
      if (old) {
        ASSERT_EQ(*old, it->second);
      }
      ref[key] = val;
    } else if (op < 8) {
      auto got = m.remove(key);
      auto it = ref.find(key);
      ASSERT_EQ(got.is_some(), it != ref.end());
      if (got) {
        ASSERT_EQ(*got, it->second);
        ref.erase(it);
      }
    } else {
      auto got = m.get(key);
      auto it = ref.find(key);
      ASSERT_EQ(got.is_some(), it != ref.end());
      if (got) {
        ASSERT_EQ(*got, it->second);
      }
    }
  }
  ASSERT_EQ(m.len(), ref.size());
  usize seen = 0;
  for (auto [k, v] : m) {
    ASSERT_EQ(ref.at(k), v);
    ++seen;
  }
  EXPECT_EQ(seen, ref.size());
}

TEST(HashMapFast, SameInsertionsGiveTheSameOrder) {
  // Fixed seeds: two maps built alike iterate alike (RandomState maps do not).
  HashMap<u64, int, FastState> a, b;
  for (u64 i = 0; i < 500; ++i) {
    a.insert(i * 7919, 0);
    b.insert(i * 7919, 0);
  }
  auto x = a.keys(), y = b.keys();
  while (auto k = x.next()) EXPECT_EQ(*k, *y.next());
}

// Every key hashes alike: each lookup goes through full groups before it
// finds its key or an empty byte, and removals leave tombstones on the way.
struct SameHash {
  u64 finish() const { return 0x0123456789abcdef; }
  void write(Slice<const u8>) {}
};
struct SameState {
  SameHash build_hasher() const { return {}; }
};

TEST(HashMapFast, LookupsProbePastFullGroups) {
  HashMap<u64, u64, SameState> m;
  for (u64 i = 0; i < 300; ++i) m.insert(i, i + 1);
  for (u64 i = 0; i < 300; i += 3) EXPECT_EQ(m.remove(i), Some(i + 1));
  for (u64 i = 0; i < 320; ++i) {
    auto v = m.get(i);
    if (i < 300 && i % 3 != 0) {
      ASSERT_TRUE(v.is_some()) << i;
      EXPECT_EQ(*v, i + 1);
    } else {
      EXPECT_TRUE(v.is_none()) << i;
    }
  }
  EXPECT_EQ(m.len(), 200u);
}

TEST(HashSetFast, StringKeysAndStrLookups) {
  HashSet<String, FastState> s;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(s.insert(tarn::format("name-{}", i)));
  EXPECT_FALSE(s.insert(String("name-7")));
  EXPECT_EQ(s.len(), 1000u);
  EXPECT_TRUE(s.contains(Str("name-999")));
  EXPECT_FALSE(s.contains(Str("name-1000")));
  EXPECT_TRUE(s.remove(Str("name-0")));
  EXPECT_FALSE(s.contains(Str("name-0")));

  HashSet<u32, FastState> small(FastState::with_seed(9));
  small.insert(1);
  small.insert(2);
  EXPECT_EQ(tarn::format("{:?}", small.len()), "2");
}

}  // namespace
