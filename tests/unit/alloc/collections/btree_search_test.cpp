// Lookups in maps with integer keys, whose node scan is a path of its own,
// for every width and signedness, with the extreme values of each type
// among the keys and left behind in unused slots by removals. And in-order
// walks over trees tall enough that the leaves requested ahead lie under
// other parents.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <type_traits>
#include <vector>

#include "support/prelude.hpp"

using tarn::BTreeMap;
using tarn::Included;
using tarn::Unbounded;

namespace {

template <class K>
void check_lookups(u64 seed) {
  using L = std::numeric_limits<K>;
  std::mt19937_64 rng(seed);
  BTreeMap<K, u64> m;
  std::set<K> ref;
  std::vector<K> probes = {L::min(), static_cast<K>(L::min() + 1), static_cast<K>(0), static_cast<K>(1),
                           static_cast<K>(L::max() - 1), L::max()};
  if constexpr (L::is_signed) probes.push_back(static_cast<K>(-1));
  auto random_key = [&] {
    // Extremes often, so that they are left behind in unused slots.
    u64 r = rng();
    if (r % 8 == 0) return probes[(r >> 8) % probes.size()];
    return static_cast<K>(r >> 3);
  };
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 3000; ++i) {
      K k = random_key();
      m.insert(k, static_cast<u64>(k) * 3);
      ref.insert(k);
      probes.push_back(k);
    }
    for (int i = 0; i < 2000; ++i) {
      K k = random_key();
      EXPECT_EQ(m.remove(k).is_some(), ref.erase(k) == 1);
    }
    ASSERT_EQ(m.len(), ref.size());
    for (K p : probes) {
      // Neighbours wrap around, as unsigned arithmetic does.
      using U = std::make_unsigned_t<K>;
      for (K q : {p, static_cast<K>(static_cast<U>(p) + 1u), static_cast<K>(static_cast<U>(p) - 1u)}) {
        auto v = m.get(q);
        ASSERT_EQ(v.is_some(), ref.count(q) == 1) << +q;
        if (v) {
          ASSERT_EQ(*v, static_cast<u64>(q) * 3);
        }
      }
    }
  }
}

TEST(BTreeMapSearch, IntegerKeysOfEveryWidthAgainstStdSet) {
  check_lookups<u8>(1);
  check_lookups<tarn::i8>(2);
  check_lookups<u16>(3);
  check_lookups<i32>(4);
  check_lookups<u32>(5);
  check_lookups<i64>(6);
  check_lookups<u64>(7);
}

TEST(BTreeMapSearch, LongWalksVisitEveryPairInOrder) {
  // 200000 random keys make a tree four levels high.
  std::mt19937_64 rng(11);
  BTreeMap<u64, u64> m;
  std::map<u64, u64> ref;
  for (int i = 0; i < 200000; ++i) {
    u64 k = rng();
    m.insert(k, k ^ 5);
    ref[k] = k ^ 5;
  }
  ASSERT_GE(m.root().height, 3u);
  auto it = ref.begin();
  usize n = 0;
  for (const auto& [k, v] : m) {
    ASSERT_EQ(k, it->first);
    ASSERT_EQ(v, it->second);
    ++it, ++n;
  }
  EXPECT_EQ(n, ref.size());

  // Ranges that start inside the tree and run to its end, where no leaf is
  // left to request.
  for (u64 from : {u64(0), u64(1) << 63, ~u64(0) - (u64(1) << 50)}) {
    auto r = m.range(Included(from), Unbounded);
    auto rit = ref.lower_bound(from);
    while (auto p = r.next()) {
      ASSERT_EQ(p->first, rit->first);
      ++rit;
    }
    EXPECT_EQ(rit, ref.end());
  }
}

}  // namespace
