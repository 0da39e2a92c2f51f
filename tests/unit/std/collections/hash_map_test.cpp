/*
 * Runs tarn's HashMap and HashSet through random operations, growth, reservation, panics, entries
 * and iteration, and checks what they hold after each stage. Tracked keeps a static count of live
 * values, so the tests that use it reset it first and compare it with the map's length: a leaked
 * or doubly dropped value shows as a difference. Touchy likewise keeps static counters, and panics
 * at a chosen hash or equality call; it must be calmed before it is armed or the map is read back.
 * The concepts near the end check at compile time which accesses may write.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/tracked.hpp"

using tarn::HashMap;
using tarn::HashSet;

namespace {

TEST(HashMap, RandomizedAgainstStdUnorderedMap) {
  Tracked::reset();
  {
    HashMap<u64, Tracked> m;
    std::unordered_map<u64, int> ref;
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937_64 rng(21);
    for (int step = 0; step < 60000; ++step) {
      // Phases of growth and of churn, so tables grow, fill with tombstones
      // and get rehashed at the same size.
      bool growing = (step / 6000) % 2 == 0;
      u64 key = rng() % 4000;
      int op = static_cast<int>(rng() % 10);
      // Steps 0 to 5999 grow the map: op 0 to 5 inserts, 6 to 8 removes, 9 looks up. Steps 6000 to
      // 11999 churn: only 0 to 2 inserts and 3 to 8 removes, so the map shrinks. The phases then
      // alternate.
      if (op < (growing ? 6 : 3)) {
        int val = static_cast<int>(rng() % 1000);
        auto old = m.insert(key, Tracked(val));
        auto it = ref.find(key);
        ASSERT_EQ(old.is_some(), it != ref.end());
        if (old) {
          ASSERT_EQ(old->value, it->second);
        }
        ref[key] = val;
      } else if (op < 9) {
        auto got = m.remove(key);
        auto it = ref.find(key);
        ASSERT_EQ(got.is_some(), it != ref.end());
        if (got) {
          ASSERT_EQ(got->value, it->second);
          ref.erase(it);
        }
      } else {
        auto got = m.get(key);
        auto it = ref.find(key);
        ASSERT_EQ(got.is_some(), it != ref.end());
        if (got) {
          ASSERT_EQ(got->value, it->second);
        }
      }
      ASSERT_EQ(m.len(), ref.size());
      // The values returned by insert and remove died with their branch, so the map's own elements
      // are the only Tracked values left to count.
      ASSERT_EQ(Tracked::live, static_cast<int>(ref.size()));
      if (step % 5000 == 0) {
        usize seen = 0;
        for (auto [k, v] : m) {
          // `at` throws for a key the reference lacks, and the count below catches skipped
          // elements.
          ASSERT_EQ(ref.at(k), v.value);
          ++seen;
        }
        ASSERT_EQ(seen, ref.size());
      }
    }
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(HashMap, SmallTablesAndGrowth) {
  HashMap<int, int> m;
  EXPECT_EQ(m.capacity(), 0u);
  std::vector<usize> caps;
  for (int i = 0; i < 100; ++i) {
    m.insert(i, -i);
    if (caps.empty() || caps.back() != m.capacity()) caps.push_back(m.capacity());
    // Reading back every earlier key after each insert catches an element lost by a rehash at the
    // insert that lost it.
    for (int j = 0; j <= i; ++j) ASSERT_EQ(*m.get(j), -j) << i;
  }
  // Capacity doubles from 7 on. A hundred elements pass 56 and fit in 112, so the list ends there.
  EXPECT_EQ(caps, (std::vector<usize>{3, 7, 14, 28, 56, 112}));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(*m.remove(i), -i);
  EXPECT_TRUE(m.is_empty());
  // Churn on one small table never loses track of its free slots.
  HashMap<int, int> s;
  for (int i = 0; i < 10000; ++i) {
    s.insert(i, i);
    // From i = 3 on, each insert is followed by removing the key three back, so the map goes from
    // three elements to four and back to three.
    if (i >= 3) {
      ASSERT_EQ(*s.remove(i - 3), i - 3);
    }
  }
  EXPECT_EQ(s.len(), 3u);
  // The peak of four elements does not fit in a capacity of 3, so one step to 7 is expected. A
  // larger capacity would mean that removed slots had forced growth.
  EXPECT_LE(s.capacity(), 7u);
}

TEST(HashMap, ReserveAndTryReserve) {
  HashMap<u64, u64> m;
  m.reserve(1000);
  usize cap = m.capacity();
  EXPECT_GE(cap, 1000u);
  for (u64 i = 0; i < 1000; ++i) m.insert(i, i);
  // An unchanged capacity shows that the reservation covered all 1000 inserts.
  EXPECT_EQ(m.capacity(), cap);
  // The impossible request must come back as an error and leave the map as it was; `reserve` turns
  // the same request into a panic.
  auto r = m.try_reserve(~usize(0) / 2);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_capacity_overflow());
  EXPECT_EQ(m.len(), 1000u);
  EXPECT_TRUE(m.try_reserve(10).is_ok());
  EXPECT_EQ(support::panic_message([&] { m.reserve(~usize(0) / 2); }), "capacity overflow");
}

// Hashing and equality that panic on request.
struct Touchy {
  int k;
  // The counters are static because the map makes the calls itself, on whichever copy of a key it
  // holds. They are incremented before the comparison, so -1 is not met and means no panic.
  static inline int hashes = 0, hash_panic_at = -1, eqs = 0, eq_panic_at = -1;
  template <class H>
  void hash(H& state) const {
    if (++hashes == hash_panic_at) tarn::panic("hash");
    tarn::core::hash::hash(k, state);
  }
  friend bool operator==(const Touchy& a, const Touchy& b) {
    if (++eqs == eq_panic_at) tarn::panic("eq");
    return a.k == b.k;
  }
  static void calm() { hashes = eqs = 0, hash_panic_at = eq_panic_at = -1; }
};

// Calms Touchy first, because the lookups below hash and compare too. A failed ASSERT leaves only
// this helper, and the calling test goes on.
template <class M>
void expect_holds(const M& m, int n) {
  Touchy::calm();
  ASSERT_EQ(m.len(), static_cast<usize>(n));
  for (int k = 0; k < n; ++k) {
    auto v = m.get(Touchy{k});
    ASSERT_TRUE(v.is_some()) << k;
    ASSERT_EQ(v->value, k);
  }
  ASSERT_EQ(Tracked::live, n);
}

TEST(HashMap, APanickingHashOrEqualityLosesNothing) {
  Tracked::reset();
  {
    HashMap<Touchy, Tracked> m;
    // 28 elements fill a table of 32 buckets up: the next insert rehashes.
    for (int k = 0; k < 28; ++k) m.insert(Touchy{k}, Tracked(k));
    expect_holds(m, 28);
    ASSERT_EQ(m.capacity(), 28u);
    // A panic at each hash call during the growing insert: the first is the
    // new key's, the rest rehash the old elements.
    for (int at = 1; at <= 29; ++at) {
      // Calming also clears the panic points, so it must come before arming; `at` is then counted
      // from the start of this insert.
      Touchy::calm();
      Touchy::hash_panic_at = at;
      EXPECT_EQ(support::panic_message([&] { m.insert(Touchy{100}, Tracked(100)); }), "hash") << at;
      // The live count of 28 also shows that the rejected Tracked(100) was destroyed while the
      // panic unwound.
      expect_holds(m, 28);
      EXPECT_EQ(m.capacity(), 28u);
    }
    // Equality panics while probing, before anything changes.
    for (int at = 1; at <= 2; ++at) {
      Touchy::calm();
      Touchy::eq_panic_at = at;
      // Key 5 is present, and its lookup may need a single comparison. With at = 2 the panic may
      // then not come, and the insert replaces the value with -1.
      auto msg = support::panic_message([&] { m.insert(Touchy{5}, Tracked(-1)); });
      if (msg != "<no panic>") {
        EXPECT_EQ(msg, "eq");
      }
      Touchy::calm();
      // Puts the value 5 back after an insert that went through, since expect_holds wants each
      // value equal to its key.
      if (msg == "<no panic>") m.insert(Touchy{5}, Tracked(5));
      expect_holds(m, 28);
    }
    Touchy::calm();
    Touchy::eq_panic_at = 1;
    EXPECT_EQ(support::panic_message([&] { (void)m.remove(Touchy{7}); }), "eq");
    expect_holds(m, 28);
    Touchy::calm();
    m.insert(Touchy{100}, Tracked(100));
    EXPECT_EQ(m.len(), 29u);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(HashMap, EntriesIterationAndForms) {
  HashMap<String, int> m;
  // "a" comes three times: or_insert puts 0 the first time and returns the stored value after
  // that, so its count ends at 3.
  for (Str w : {Str("a"), Str("b"), Str("a"), Str("c"), Str("a")}) m.entry(String::from(w)).or_insert(0) += 1;
  EXPECT_EQ(*m.get(Str("a")), 3);
  EXPECT_EQ(*m.get(Str("c")), 1);
  EXPECT_TRUE(m.get(Str("d")).is_none());
  // "b" exists, so and_modify sets it to 10 and or_default has nothing to insert.
  m.entry(String::from("b")).and_modify([](int& v) { v = 10; }).or_default();
  EXPECT_EQ(*m.get(Str("b")), 10);
  auto e = m.entry(String::from("c"));
  ASSERT_TRUE(e.is_occupied());
  EXPECT_EQ(e.occupied().remove(), 1);
  EXPECT_FALSE(m.contains_key(Str("c")));
  *m.get_mut(Str("a")) = 30;
  int sum = 0;
  for (int v : m.values()) sum += v;
  EXPECT_EQ(sum, 40);
  for (int& v : m.values_mut()) v += 1;
  EXPECT_EQ(*m.get(Str("b")), 11);
  m.retain([](const String& k, int&) { return k == Str("a"); });
  EXPECT_EQ(m.len(), 1u);
  EXPECT_EQ(tarn::format("{:?}", m), Str(R"({"a": 31})"));

  HashMap<int, int> a{{1, 1}, {2, 2}}, b{{2, 2}, {1, 1}}, c{{1, 1}, {2, 3}};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  std::vector<int> drained;
  // The cast to an rvalue hands the elements over to the iterator. The pairs give 1+1 and 2+2,
  // sorted below because the map's order is not fixed.
  for (auto& [k, v] : static_cast<HashMap<int, int>&&>(a).into_iter()) drained.push_back(k + v);
  std::sort(drained.begin(), drained.end());
  EXPECT_EQ(drained, (std::vector<int>{2, 4}));
  EXPECT_EQ(tarn::format("{:?}", a.hasher()), Str("RandomState { .. }"));
}

TEST(HashMap, IntoIterAndClearDropEverything) {
  Tracked::reset();
  {
    HashMap<int, Tracked> m;
    for (int i = 0; i < 200; ++i) m.insert(i, Tracked(i));
    auto it = static_cast<HashMap<int, Tracked>&&>(m).into_iter();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(it.next().is_some());
    // The 50 values taken were dropped as temporaries; the other 150 belong to the iterator, whose
    // destruction at the closing brace must drop them.
    EXPECT_EQ(Tracked::live, 150);
  }
  EXPECT_EQ(Tracked::live, 0);
  HashMap<int, Tracked> m;
  for (int i = 0; i < 200; ++i) m.insert(i, Tracked(i));
  m.clear();
  EXPECT_EQ(Tracked::live, 0);
  m.insert(1, Tracked(1));
  EXPECT_EQ(m.len(), 1u);
}

TEST(HashMap, TwoMapsOnOneThreadHaveDifferentKeys) {
  // Same keys in, different digests: the states differ.
  tarn::RandomState a, b;
  EXPECT_NE(tarn::core::hash::hash_one(a, u64(1)), tarn::core::hash::hash_one(b, u64(1)));
  // One state must repeat its digest, or the inequality above would say nothing about the states.
  EXPECT_EQ(tarn::core::hash::hash_one(a, u64(1)), tarn::core::hash::hash_one(a, u64(1)));
}

TEST(HashMap, PathKeysMatchComponentByComponent) {
  using tarn::std::path::Path;
  using tarn::std::path::PathBuf;
  HashMap<PathBuf, int> m;
  m.insert(PathBuf::from(Path(Str("a/b/c"))), 1);
  // Repeated slashes, "." and a trailing slash add no component, so both spellings must hash alike
  // as well as compare equal.
  EXPECT_EQ(*m.get(Path(Str("a//b/./c/"))), 1);
  EXPECT_TRUE(m.get(Path(Str("a/b"))).is_none());
  EXPECT_TRUE(m.get(Path(Str("/a/b/c"))).is_none());
}

TEST(HashSet, Basics) {
  HashSet<String> s;
  EXPECT_TRUE(s.insert(String::from("x")));
  EXPECT_FALSE(s.insert(String::from("x")));
  EXPECT_TRUE(s.insert(String::from("y")));
  EXPECT_TRUE(s.contains(Str("x")));
  EXPECT_TRUE(s.remove(Str("x")));
  EXPECT_FALSE(s.contains(Str("x")));
  EXPECT_EQ(tarn::format("{:?}", s), Str(R"({"y"})"));
  HashSet<int> a{1, 2, 3}, b{3, 2, 1};
  EXPECT_TRUE(a == b);
  int sum = 0;
  for (int x : a) sum += x;
  EXPECT_EQ(sum, 6);
}

}  // namespace

namespace {

// Each concept holds when the write inside it compiles; nothing is executed.
template <class M>
concept GetWrites = requires(M& m) { *m.get(1) = 5; };
template <class E>
concept OccupiedWrites = requires(E& e) { e.get() = 5; };
template <class M>
concept IterWrites = requires(M& m) { (*m.begin()).second = 5; };
template <class S>
concept SetIterWrites = requires(S& s) { *s.begin() = 5; };

TEST(HashMapConst, ConstMapGivesConstValues) {
  using M = HashMap<int, int>;
  // `get` is read-only even through a mutable map; writing needs `get_mut`.
  static_assert(!GetWrites<const M> && !GetWrites<M>);
  // An occupied entry held const reads its value; a mutable one writes it.
  using Occ = ::std::remove_reference_t<decltype(std::declval<M&>().entry(1).occupied())>;
  static_assert(!OccupiedWrites<const Occ> && OccupiedWrites<Occ>);
  static_assert(requires(Occ& e) { e.get_mut() = 5; });
  static_assert(requires(M& m) { *m.get_mut(1) = 5; });
  // Range-for over a mutable map changes values in place; a const one reads.
  static_assert(!IterWrites<const M> && IterWrites<M>);
  static_assert(requires(M& m) { (*m.iter_mut().begin()).second = 5; });
  static_assert(!SetIterWrites<const HashSet<int>>);

  M m{{1, 10}, {2, 20}};
  // `v` refers to the stored value although the pair is taken by value, so the map changes to 11
  // and 22. The sum below is then 1+11+2+22 = 36.
  for (auto [k, v] : m.iter_mut()) v += k;
  const M& cm = m;
  int sum = 0;
  for (auto [k, v] : cm) {
    static_assert(std::is_same_v<decltype(v), const int&>);
    sum += k + v;
  }
  EXPECT_EQ(sum, 36);
}

}  // namespace
