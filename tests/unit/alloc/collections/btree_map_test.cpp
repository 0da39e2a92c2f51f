/*
 * Checks the ordered map and set by their results and by the exact shape of the tree beneath.
 * Tests reach nodes through root() and Tree::edge, compare them with layouts worked out by hand,
 * and expect an empty string from support::check_btree. Longer tests run seeded random operations
 * beside a std::map and use Tracked to count live values. Two helper types hold static triggers
 * that make a destructor or a comparison panic at a chosen point; a test sets the trigger before
 * the operation and must clear it afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/btree_check.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/tracked.hpp"

using tarn::BTreeMap;
using tarn::BTreeSet;

namespace {

template <class K, class V>
std::vector<K> keys_of(const BTreeMap<K, V>& m) {
  std::vector<K> out;
  for (auto [k, v] : m) out.push_back(k);
  return out;
}

template <class K, class V>
std::vector<u64> node_keys(tarn::alloc::collections::btree::node::LeafNode<K, V>* n) {
  std::vector<u64> out;
  for (usize i = 0; i < n->len(); ++i) out.push_back(*n->key(i));
  return out;
}

using Tree = tarn::alloc::collections::btree::node::Tree<u64, u64>;

TEST(BTreeMap, EmptyHasNoRootAndTheFirstInsertMakesALeafRoot) {
  BTreeMap<u64, u64> m;
  EXPECT_EQ(m.root().node, nullptr);
  EXPECT_TRUE(m.get(1u).is_none());
  EXPECT_TRUE(m.remove(1u).is_none());
  EXPECT_TRUE(m.first_key_value().is_none());
  EXPECT_TRUE(m.insert(1, 10).is_none());
  ASSERT_NE(m.root().node, nullptr);
  EXPECT_EQ(m.root().height, 0u);
  EXPECT_EQ(m.len(), 1u);
}

// A leaf holds at most 11 keys, so 0 to 10 fit and the twelfth insert splits it. The new key
// belongs at edge 11, where slot 6 is the middle: key 6 moves up, 0 to 5 stay left, 7 to 10 go
// right, and 11 joins them at index 4.
TEST(BTreeMap, TwelveAscendingKeysSplitTheRootAtEdgeEleven) {
  BTreeMap<u64, u64> m;
  for (u64 k = 0; k < 11; ++k) m.insert(k, k);
  EXPECT_EQ(m.root().height, 0u);
  m.insert(11, 11);
  auto root = m.root();
  ASSERT_EQ(root.height, 1u);
  EXPECT_EQ(node_keys(root.node), (std::vector<u64>{6}));
  EXPECT_EQ(node_keys(Tree::edge(root.node, 0)), (std::vector<u64>{0, 1, 2, 3, 4, 5}));
  auto* right = Tree::edge(root.node, 1);
  EXPECT_EQ(node_keys(right), (std::vector<u64>{7, 8, 9, 10, 11}));
  EXPECT_EQ(*right->key(4), 11u);
  EXPECT_EQ(support::check_btree(m), "");
}

// An edge is the gap the new key falls into, middle is the slot that moves up, and at is the
// position inside the chosen half. The right half is renumbered from zero, so there at is edge -
// (middle + 1): edge 11 with middle 6 gives 4, edge 6 with middle 5 gives 0.
TEST(BTreeMap, SplitTable) {
  struct Case {
    usize edge, middle;
    bool left;
    usize at;
  } cases[] = {{0, 4, true, 0}, {4, 4, true, 4}, {5, 5, true, 5}, {6, 5, false, 0}, {7, 6, false, 0}, {11, 6, false, 4}};
  for (auto c : cases) {
    auto sp = tarn::alloc::collections::btree::node::splitpoint(c.edge);
    EXPECT_EQ(sp.middle, c.middle) << c.edge;
    EXPECT_EQ(sp.left, c.left) << c.edge;
    EXPECT_EQ(sp.insert_idx, c.at) << c.edge;
  }
  // Every insertion position into a full leaf leaves halves of 5 and 6.
  for (u64 pos = 0; pos <= 11; ++pos) {
    BTreeMap<u64, u64> m;
    // The odd keys 1 to 21 fill the leaf and leave a gap for each even key, so 2 * pos lands at
    // edge pos: 0 goes before 1, and 22 after 21.
    for (u64 k = 0; k < 11; ++k) m.insert(k * 2 + 1, 0);
    m.insert(pos * 2, 0);
    auto root = m.root();
    usize l = Tree::edge(root.node, 0)->len(), r = Tree::edge(root.node, 1)->len();
    EXPECT_TRUE((l == 5 && r == 6) || (l == 6 && r == 5)) << pos;
    EXPECT_EQ(support::check_btree(m), "") << pos;
  }
}

// Ordered by `k` alone, so a replaced value can show which key object stayed.
struct TaggedKey {
  int k, tag;
  friend auto operator<=>(const TaggedKey& a, const TaggedKey& b) { return a.k <=> b.k; }
};

TEST(BTreeMap, ReplacingAValueKeepsTheStoredKeyAndTheLength) {
  BTreeMap<TaggedKey, int> m;
  EXPECT_TRUE(m.insert({1, 100}, 10).is_none());
  // Keys that differ only in tag compare as equal, so this replaces the value and the new key
  // object is not stored.
  auto old = m.insert({1, 200}, 20);
  ASSERT_TRUE(old.is_some());
  EXPECT_EQ(*old, 10);
  EXPECT_EQ(m.len(), 1u);
  auto kv = m.first_key_value();
  EXPECT_EQ(kv->first.tag, 100);
  EXPECT_EQ(kv->second, 20);
}

// The inserts leave 6 alone in the root, above 0 to 5 and 7 to 11. The root still needs a
// separator once 6 is gone, so the largest key to its left, 5, takes its place. The left leaf
// keeps five keys and is not merged.
TEST(BTreeMap, RemovingFromAnInternalNodeTakesThePredecessor) {
  BTreeMap<u64, u64> m;
  for (u64 k = 0; k < 12; ++k) m.insert(k, k * 10);
  ASSERT_EQ(node_keys(m.root().node), (std::vector<u64>{6}));
  EXPECT_EQ(*m.remove(6u), 60u);
  EXPECT_EQ(node_keys(m.root().node), (std::vector<u64>{5}));
  EXPECT_EQ(node_keys(Tree::edge(m.root().node, 0)), (std::vector<u64>{0, 1, 2, 3, 4}));
  EXPECT_EQ(support::check_btree(m), "");
}

TEST(BTreeMap, RemovingEverythingShrinksLevelByLevelToAnEmptyLeafRoot) {
  BTreeMap<u64, u64> m;
  std::vector<u64> keys;
  for (u64 k = 0; k < 3000; ++k) keys.push_back(k);
  std::mt19937_64 rng(5);
  std::shuffle(keys.begin(), keys.end(), rng);
  for (u64 k : keys) m.insert(k, k);
  usize height = m.root().height;
  EXPECT_GE(height, 3u);
  std::shuffle(keys.begin(), keys.end(), rng);
  // Records a height only when it changes. The assertion in the loop rejects growth, and the
  // comparison with want rejects a drop of two levels at once.
  std::vector<usize> heights{height};
  for (u64 k : keys) {
    ASSERT_EQ(*m.remove(k), k);
    usize h = m.root().height;
    ASSERT_LE(h, heights.back());
    if (h != heights.back()) heights.push_back(h);
  }
  std::vector<usize> want;
  // Counts from height down to 0 inclusive. The test and the decrement are one step because usize
  // is unsigned, so a condition of h >= 0 would never end the loop.
  for (usize h = height + 1; h-- > 0;) want.push_back(h);
  EXPECT_EQ(heights, want);
  ASSERT_NE(m.root().node, nullptr);
  EXPECT_EQ(m.root().node->len(), 0u);
  EXPECT_EQ(support::check_btree(m), "");
}

TEST(BTreeMap, ByteStringKeysSortByBytesWithPrefixesFirst) {
  BTreeMap<Vec<u8>, int> m;
  // The bytes 0x80 and 0xff show that comparison is unsigned: as signed values they would sort
  // before the letters. Each word's index is its value, which is why looking up "ab" gives 3.
  const char* words[] = {"b", "abc", "", "ab", "a\xff", "a", "abd", "\x80"};
  for (int i = 0; i < 8; ++i) {
    Str w = Str::from_c(words[i]);
    m.insert(Vec<u8>::from_slice(w.as_bytes()), i);
  }
  std::vector<std::string> got;
  for (auto [k, v] : m) got.emplace_back(reinterpret_cast<const char*>(k.as_ptr()), k.len());
  EXPECT_EQ(got, (std::vector<std::string>{"", "a", "ab", "abc", "abd", "a\xff", "b", "\x80"}));
  EXPECT_EQ(*m.get(Str("ab").as_bytes()), 3);

  BTreeMap<String, int> s;
  s.insert(String::from("PATH"), 1);
  s.insert(String::from("HOME"), 2);
  EXPECT_EQ(*s.get(Str("HOME")), 2);
  EXPECT_TRUE(s.get(Str("HOM")).is_none());

  // Environment-style keys: OS strings, looked up by a borrowed one.
  using tarn::std::ffi::OsStr;
  using tarn::std::ffi::OsString;
  BTreeMap<OsString, OsString> env;
  env.insert(OsString::from(Str("PATH")), OsString::from(Str("/bin")));
  env.insert(OsString::from(Str("PA")), OsString::from(Str("x")));
  EXPECT_EQ(*env.get(OsStr::from_str("PATH")), OsStr::from_str("/bin"));
  EXPECT_EQ(env.first_key_value()->first, OsStr::from_str("PA"));
}

TEST(BTreeMap, RangeBounds) {
  BTreeMap<u64, u64> m;
  for (u64 k = 0; k < 200; k += 2) m.insert(k, k);  // 0, 2, ..., 198
  using tarn::Excluded;
  using tarn::Included;
  using tarn::Unbounded;
  auto collect = [](auto r) {
    std::vector<u64> out;
    for (auto [k, v] : r) out.push_back(k);
    return out;
  };
  // Both ends are included, so an excluded bound is written as the nearest key inside it:
  // Excluded(10) to Included(20) is span(12, 20).
  auto span = [](u64 a, u64 b) {
    std::vector<u64> out;
    for (u64 k = a; k <= b; k += 2) out.push_back(k);
    return out;
  };
  u64 k10 = 10, k11 = 11, k20 = 20, k198 = 198, k500 = 500, k0 = 0;
  EXPECT_EQ(collect(m.range(Included(k10), Included(k20))), span(10, 20));
  EXPECT_EQ(collect(m.range(Excluded(k10), Included(k20))), span(12, 20));
  EXPECT_EQ(collect(m.range(Included(k10), Excluded(k20))), span(10, 18));
  EXPECT_EQ(collect(m.range(Excluded(k10), Excluded(k20))), span(12, 18));
  EXPECT_EQ(collect(m.range(Included(k11), Included(k11))), std::vector<u64>{});
  // Equal bounds with one side excluded are valid and empty; the panic checked further down needs
  // both sides excluded.
  EXPECT_EQ(collect(m.range(Included(k10), Excluded(k10))), std::vector<u64>{});
  EXPECT_EQ(collect(m.range(Included(k10), Included(k10))), span(10, 10));
  EXPECT_EQ(collect(m.range(Unbounded, Excluded(k10))), span(0, 8));
  EXPECT_EQ(collect(m.range(Excluded(k198), Unbounded)), std::vector<u64>{});
  EXPECT_EQ(collect(m.range(Included(k198), Included(k500))), span(198, 198));
  EXPECT_EQ(collect(m.range(Unbounded, Unbounded)), span(0, 198));
  EXPECT_EQ(collect(m.range(Excluded(k0), Included(k0))), std::vector<u64>{});

  // From the back, and meeting in the middle.
  auto r = m.range(Included(k10), Included(k20));
  std::vector<u64> mixed;
  // The first pass sees i as 0 and takes from the back, then the ends alternate. The loop stops at
  // the first empty result, so a key handed out by both ends would show up as an extra entry.
  for (int i = 0; auto kv = (i++ % 2 ? r.next() : r.next_back());) mixed.push_back(kv->first);
  EXPECT_EQ(mixed, (std::vector<u64>{20, 10, 18, 12, 16, 14}));

  EXPECT_EQ(support::panic_message([&] { (void)m.range(Included(k20), Included(k10)); }),
            "range start is greater than range end in BTreeMap");
  EXPECT_EQ(support::panic_message([&] { (void)m.range(Excluded(k10), Excluded(k10)); }),
            "range start and end are equal and excluded in BTreeMap");
  BTreeMap<u64, u64> empty;
  EXPECT_TRUE(empty.range(Included(k10), Included(k20)).next().is_none());
}

TEST(BTreeMap, RandomizedAgainstStdMapWithTheCheckerAfterEveryStep) {
  Tracked::reset();
  {
    BTreeMap<u32, Tracked> m;
    std::map<u32, int> ref;
    std::mt19937 rng(12);
    for (int step = 0; step < 20000; ++step) {
      // Phases that grow and shrink the tree, so merges and steals happen at every level.
      bool growing = (step / 2500) % 2 == 0;
      u32 key = rng() % 1500;
      int op = rng() % 10;
      // While growing, 6 draws in 10 insert and 2 remove; while shrinking, 2 insert and 6 remove.
      // Draw 8 goes through an entry and draw 9 pops an end in both phases.
      if (op < (growing ? 6 : 2)) {
        int val = static_cast<int>(rng() % 1000);
        // The replaced value lives in old until this branch ends, so it is already destroyed when
        // the live count is compared below.
        auto old = m.insert(key, Tracked(val));
        auto it = ref.find(key);
        ASSERT_EQ(old.is_some(), it != ref.end());
        if (old) {
          ASSERT_EQ(old->value, it->second);
        }
        ref[key] = val;
      } else if (op < 8) {
        auto got = m.remove(key);
        auto it = ref.find(key);
        ASSERT_EQ(got.is_some(), it != ref.end());
        if (got) {
          ASSERT_EQ(got->value, it->second);
          ref.erase(it);
        }
      } else if (op == 8) {
        auto e = m.entry(key);
        if (e.is_occupied()) {
          e.occupied().get().value += 1;
          ref[key] += 1;
        } else {
          e.vacant().insert(Tracked(7));
          ref[key] = 7;
        }
      } else {
        auto got = rng() % 2 ? m.pop_first() : m.pop_last();
        ASSERT_EQ(got.is_some(), !ref.empty());
        if (got) {
          // The popped key tells which end it came from. The assertion above has shown that ref is
          // not empty, so both begin() and prev(end()) are valid.
          auto it = got->first == ref.begin()->first ? ref.begin() : std::prev(ref.end());
          ASSERT_EQ(got->first, it->first);
          ASSERT_EQ(got->second.value, it->second);
          ref.erase(it);
        }
      }
      ASSERT_EQ(m.len(), ref.size());
      ASSERT_EQ(support::check_btree(m), "") << "step " << step;
      ASSERT_EQ(Tracked::live, static_cast<int>(ref.size()));
    }
    auto it = ref.begin();
    for (auto [k, v] : m) {
      ASSERT_EQ(k, it->first);
      ASSERT_EQ(v.value, it->second);
      ++it;
    }
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(BTreeMap, IntoIterFreesAsItGoesAndDropsTheRest) {
  Tracked::reset();
  {
    BTreeMap<u64, Tracked> m;
    for (u64 k = 0; k < 500; ++k) m.insert(k, Tracked(static_cast<int>(k)));
    auto it = static_cast<BTreeMap<u64, Tracked>&&>(m).into_iter();
    EXPECT_TRUE(m.is_empty());
    for (int i = 0; i < 100; ++i) {
      // Both pairs are destroyed at the end of each pass, so after 100 passes 200 of the 500
      // values are gone and 300 are live while the iterator still exists.
      auto front = it.next();
      auto back = it.next_back();
      ASSERT_EQ(front->first, static_cast<u64>(i));
      ASSERT_EQ(back->first, static_cast<u64>(499 - i));
    }
    EXPECT_EQ(it.len(), 300u);
    EXPECT_EQ(Tracked::live, 300);
  }
  EXPECT_EQ(Tracked::live, 0);
  {
    BTreeMap<u64, Tracked> m;
    for (u64 k = 0; k < 100; ++k) m.insert(k, Tracked(1));
    usize n = 0;
    // n rises only when the key equals the count so far, so it reaches 100 only if the keys come
    // out as 0, 1 and so on up to 99.
    for (auto& [k, v] : static_cast<BTreeMap<u64, Tracked>&&>(m).into_iter()) n += k == n;
    EXPECT_EQ(n, 100u);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// Its destructor panics for one chosen value.
struct PanicsOnDrop {
  int v;
  static inline int dropped = 0;
  // The test's values start at 0, so -1 means that no drop panics.
  static inline int panic_on = -1;
  explicit PanicsOnDrop(int x) : v(x) {}
  // Marks the source with -2 so that its destructor neither counts nor panics. A value is then
  // counted once, however often insertions and splits move it.
  PanicsOnDrop(PanicsOnDrop&& o) noexcept : v(o.v) { o.v = -2; }
  ~PanicsOnDrop() noexcept(false) {
    if (v == -2) return;
    ++dropped;
    if (v == panic_on) tarn::panic("drop {}", v);
  }
};

TEST(BTreeMap, APanickingDestructorStillDropsTheOthersAndFreesTheNodes) {
  PanicsOnDrop::dropped = 0;
  PanicsOnDrop::panic_on = 77;
  // The map is destroyed as the lambda ends, and the panic from value 77 leaves through the map's
  // destructor. The total of 300 includes that value, because it is counted before it panics.
  auto msg = support::panic_message([] {
    BTreeMap<int, PanicsOnDrop> m;
    for (int k = 0; k < 300; ++k) m.insert(k, PanicsOnDrop(k));
  });
  EXPECT_EQ(msg, "drop 77");
  EXPECT_EQ(PanicsOnDrop::dropped, 300);
  PanicsOnDrop::panic_on = -1;
}

// Its comparison panics at the chosen call.
struct PanickyKey {
  int k;
  static inline int calls = 0, panic_at = -1;
  // To make the nth comparison of an operation panic, set calls to 0 and panic_at to n just before
  // it. Since calls only counts up from there, a panic_at of -1 never matches.
  friend std::strong_ordering operator<=>(const PanickyKey& a, const PanickyKey& b) {
    if (++calls == panic_at) tarn::panic("compare");
    return a.k <=> b.k;
  }
};

TEST(BTreeMap, APanickingComparisonLeavesTheMapWhole) {
  Tracked::reset();
  {
    BTreeMap<PanickyKey, Tracked> m;
    // The keys are the even numbers 0 to 398, so 101 is absent for the insertions and 100 is
    // present for the removals.
    for (int k = 0; k < 200; ++k) m.insert({k * 2}, Tracked(k));
    // How many comparisons each operation makes, then a panic at each of them.
    PanickyKey::calls = 0;
    m.insert({101}, Tracked(0));
    int insert_calls = PanickyKey::calls;
    PanickyKey::calls = 0;
    (void)m.remove(PanickyKey{101});
    PanickyKey::calls = 0;
    (void)m.remove(PanickyKey{100});
    int remove_calls = PanickyKey::calls;
    // Puts back the key removed for counting, so the loops start from 200 pairs again.
    m.insert({100}, Tracked(50));
    ASSERT_GT(insert_calls, 3);
    for (int at = 1; at <= insert_calls; ++at) {
      PanickyKey::calls = 0;
      PanickyKey::panic_at = at;
      // The new Tracked value does not get into the map, so unwinding has to destroy it for the
      // live count to stay at 200.
      EXPECT_EQ(support::panic_message([&] { m.insert({101}, Tracked(0)); }), "compare");
      // Cleared before the checks, so that a comparison made by them cannot panic.
      PanickyKey::panic_at = -1;
      EXPECT_EQ(m.len(), 200u);
      EXPECT_EQ(support::check_btree(m), "");
      EXPECT_EQ(Tracked::live, 200);
    }
    for (int at = 1; at <= remove_calls; ++at) {
      PanickyKey::calls = 0;
      PanickyKey::panic_at = at;
      EXPECT_EQ(support::panic_message([&] { (void)m.remove(PanickyKey{100}); }), "compare");
      PanickyKey::panic_at = -1;
      EXPECT_EQ(m.len(), 200u);
      EXPECT_EQ(support::check_btree(m), "");
    }
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(BTreeMap, EntryForms) {
  BTreeMap<String, int> m;
  // or_insert gives a reference to the stored value. This call stores 1 and raises it to 11; the
  // next finds the key, ignores 100 and raises it to 21.
  m.entry(String::from("a")).or_insert(1) += 10;
  m.entry(String::from("a")).or_insert(100) += 10;
  EXPECT_EQ(*m.get(Str("a")), 21);
  // and_modify runs only on an occupied entry. Here b is absent, so the closure is skipped and the
  // default 0 is stored; the next such call finds b, sets 5 and has no use for the 9.
  m.entry(String::from("b")).and_modify([](int& v) { v = 5; }).or_default();
  EXPECT_EQ(*m.get(Str("b")), 0);
  m.entry(String::from("b")).and_modify([](int& v) { v = 5; }).or_insert_with([] { return 9; });
  EXPECT_EQ(*m.get(Str("b")), 5);
  auto e = m.entry(String::from("a"));
  ASSERT_TRUE(e.is_occupied());
  EXPECT_EQ(e.key(), Str("a"));
  EXPECT_EQ(e.occupied().remove(), 21);
  EXPECT_EQ(m.len(), 1u);
  // A vacant entry holds its key without inserting it, so taking the key back leaves the length at
  // 1.
  auto v = m.entry(String::from("zz"));
  ASSERT_FALSE(v.is_occupied());
  EXPECT_EQ(v.vacant().into_key(), Str("zz"));
  EXPECT_EQ(m.len(), 1u);
}

TEST(BTreeMap, AccessorsIterationDebugAndComparison) {
  BTreeMap<int, Str> m{{3, Str("c")}, {1, Str("a")}, {2, Str("b")}};
  EXPECT_EQ(tarn::format("{:?}", m), Str(R"({1: "a", 2: "b", 3: "c"})"));
  EXPECT_EQ(tarn::format("{:?}", BTreeMap<int, int>()), Str("{}"));
  EXPECT_EQ(m.first_key_value()->first, 1);
  EXPECT_EQ(m.last_key_value()->second, Str("c"));
  EXPECT_TRUE(m.contains_key(2));
  EXPECT_FALSE(m.contains_key(4));
  *m.get_mut(2) = "B";
  std::vector<int> ks;
  for (const int& k : m.keys()) ks.push_back(k);
  EXPECT_EQ(ks, (std::vector<int>{1, 2, 3}));
  std::string vs;
  for (Str v : m.values()) vs.append(v.data(), v.len());
  EXPECT_EQ(vs, "aBc");
  BTreeMap<int, int> n{{1, 1}, {2, 2}};
  for (auto [k, v] : n.iter_mut()) v *= 10;
  for (int& v : n.values_mut()) v += 1;
  EXPECT_EQ(*n.get(2), 21);
  auto it = n.iter();
  EXPECT_EQ(it.next_back()->first, 2);
  EXPECT_EQ(it.len(), 1u);

  // Maps compare pair by pair in key order: a and c first differ at key 2, where 2 < 3, and d is
  // less than a because it runs out first.
  BTreeMap<int, int> a{{1, 1}, {2, 2}}, b{{1, 1}, {2, 2}}, c{{1, 1}, {2, 3}}, d{{1, 1}};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(d < a);
  EXPECT_TRUE(a.clone() == a);
  a.clear();
  EXPECT_TRUE(a.is_empty());
  // clear goes back to a null root, whereas removing the keys one at a time leaves an empty leaf
  // as the root.
  EXPECT_TRUE(a.root().node == nullptr);
}

TEST(BTreeSet, Basics) {
  BTreeSet<int> s{5, 1, 3};
  EXPECT_TRUE(s.insert(2));
  EXPECT_FALSE(s.insert(3));
  EXPECT_TRUE(s.contains(2));
  EXPECT_TRUE(s.remove(5));
  EXPECT_FALSE(s.remove(5));
  EXPECT_EQ(tarn::format("{:?}", s), Str("{1, 2, 3}"));
  EXPECT_EQ(*s.first(), 1);
  EXPECT_EQ(*s.pop_last(), 3);
  int lo = 2;
  std::vector<int> got;
  for (int x : s.range(tarn::Included(lo), tarn::Unbounded)) got.push_back(x);
  EXPECT_EQ(got, (std::vector<int>{2}));
  BTreeSet<int> t{1, 2};
  EXPECT_TRUE(s == t);
  std::vector<int> drained;
  for (int x : static_cast<BTreeSet<int>&&>(s).into_iter()) drained.push_back(x);
  EXPECT_EQ(drained, (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

// Inside a concept, an assignment that does not compile gives false instead of a build error, so
// the assertions below can state that a write is refused.
template <class M>
concept GetWrites = requires(M& m) { *m.get(1) = 5; };
template <class E>
concept OccupiedWrites = requires(E& e) { e.get() = 5; };
template <class M>
concept IterWrites = requires(M& m) { (*m.begin()).second = 5; };
template <class M>
concept FirstWrites = requires(M& m) { m.first_key_value()->second = 5; };
template <class S>
concept SetWrites = requires(S& s) { *s.first() = 5; };

TEST(BTreeConst, ConstMapGivesConstValues) {
  using M = BTreeMap<int, int>;
  static_assert(!GetWrites<const M> && !GetWrites<M>);
  // An occupied entry held const reads its value; a mutable one writes it.
  using Occ = ::std::remove_reference_t<decltype(std::declval<M&>().entry(1).occupied())>;
  static_assert(!OccupiedWrites<const Occ> && OccupiedWrites<Occ>);
  static_assert(requires(Occ& e) { e.get_mut() = 5; });
  static_assert(requires(M& m) { *m.get_mut(1) = 5; });
  // Range-for over a mutable map changes values in place; a const one reads.
  static_assert(!IterWrites<const M> && IterWrites<M>);
  static_assert(requires(M& m) { (*m.iter_mut().begin()).second = 5; });
  static_assert(!FirstWrites<const M>);
  static_assert(!SetWrites<const BTreeSet<int>>);

  M m;
  m.insert(1, 10);
  m.insert(2, 20);
  // v refers to the stored value although the pair is taken by copy, so this changes the map: 10
  // becomes 11 and 20 becomes 22. The sum below is 1 + 11 + 2 + 22 = 36.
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
