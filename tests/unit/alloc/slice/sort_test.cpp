/*
 * Checks the stable and unstable sorts against std::sort and std::stable_sort on generated inputs,
 * then checks what they guarantee when the comparison misbehaves. One generator supplies most
 * inputs, and its fixed seeds make failures repeatable. The misbehaving-comparison tests sort
 * Tracked values, whose static live count shows lost or duplicated objects; it has to be reset
 * while no such value exists. The last tests call the building blocks directly and count
 * comparisons, since a fallback to a slower method would still give sorted output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/tracked.hpp"

namespace {

// The numeric value goes into the seed and the failure output, so reordering the shapes changes
// the random inputs.
enum class Shape { Random, Sorted, Reversed, Sawtooth, OrganPipe, FewDistinct, AllEqual };
const Shape kShapes[] = {Shape::Random,   Shape::Sorted,      Shape::Reversed, Shape::Sawtooth,
                         Shape::OrganPipe, Shape::FewDistinct, Shape::AllEqual};

// The standard fixes this engine's output for a given seed, so a failing shape and length can be
// reproduced exactly.
std::vector<u64> make_input(Shape s, usize n, u64 seed) {
  std::mt19937_64 rng(seed);
  std::vector<u64> v(n);
  for (usize i = 0; i < n; ++i) {
    switch (s) {
      case Shape::Random: v[i] = rng(); break;
      case Shape::Sorted: v[i] = i; break;
      // Runs from n down to 1 with no equal neighbours, so it is strictly descending.
      case Shape::Reversed: v[i] = n - i; break;
      case Shape::Sawtooth: v[i] = i % 37; break;
      // Rises to the middle and falls again: n = 6 gives 0, 1, 2, 3, 2, 1.
      case Shape::OrganPipe: v[i] = i < n / 2 ? i : n - i; break;
      case Shape::FewDistinct: v[i] = rng() % 4; break;
      case Shape::AllEqual: v[i] = 7; break;
    }
  }
  return v;
}

// Neighbours such as 19, 20, 21 or 255, 256, 257 expose an off-by-one in a sort that changes
// method by length. Length 0 also passes an empty vector's data(), which may be null.
const usize kLengths[] = {0, 1, 2, 3, 19, 20, 21, 49, 50, 51, 127, 128, 255, 256, 257, 1000, 4099, 100000};

TEST(Sort, BothSortsMatchTheStdSortsOnEveryShapeAndLength) {
  for (Shape s : kShapes) {
    for (usize n : kLengths) {
      auto input = make_input(s, n, n * 31 + static_cast<u64>(s));
      auto want = input;
      std::sort(want.begin(), want.end());
      // Each sort works on its own copy, so the second does not receive input the first has
      // already ordered.
      Vec<u64> a = Vec<u64>::from_slice(Slice<const u64>(input.data(), n));
      a.sort_unstable();
      ASSERT_TRUE(std::equal(a.begin(), a.end(), want.begin(), want.end())) << int(s) << " " << n;
      Vec<u64> b = Vec<u64>::from_slice(Slice<const u64>(input.data(), n));
      b.sort();
      ASSERT_TRUE(std::equal(b.begin(), b.end(), want.begin(), want.end())) << int(s) << " " << n;
    }
  }
}

// (key, original index): stability is visible in the index order of equal keys.
struct Keyed {
  u32 key, index;
};

TEST(Sort, TheStableSortKeepsEqualElementsInInputOrder) {
  for (Shape s : kShapes) {
    for (usize n : kLengths) {
      auto raw = make_input(s, n, n + 5);
      std::vector<Keyed> input(n);
      // With only 64 keys, any input longer than 64 must contain equal ones; otherwise stability
      // would go untested.
      for (usize i = 0; i < n; ++i) input[i] = {static_cast<u32>(raw[i] % 64), static_cast<u32>(i)};
      auto want = input;
      // The index is left out of the comparison on purpose: as a tie-break it would force the
      // right order even from an unstable sort.
      std::stable_sort(want.begin(), want.end(), [](Keyed a, Keyed b) { return a.key < b.key; });
      auto got = input;
      tarn::sort_by(Slice<Keyed>(got.data(), n), [](Keyed a, Keyed b) { return a.key < b.key; });
      for (usize i = 0; i < n; ++i) {
        ASSERT_EQ(got[i].key, want[i].key) << int(s) << " " << n << " " << i;
        ASSERT_EQ(got[i].index, want[i].index) << int(s) << " " << n << " " << i;
      }
    }
  }
  // Descending runs with equal neighbours are not reversed as a whole.
  std::vector<Keyed> v;
  // The keys go 33, 33, 32, 32, 32, 31 and so on. Reversing the run in one piece would put index 1
  // before index 0, though both have key 33.
  for (u32 i = 0; i < 100; ++i) v.push_back({(100 - i) / 3, i});
  auto want = v;
  std::stable_sort(want.begin(), want.end(), [](Keyed a, Keyed b) { return a.key < b.key; });
  tarn::sort_by_key(Slice<Keyed>(v.data(), v.size()), [](const Keyed& k) { return k.key; });
  for (usize i = 0; i < v.size(); ++i) ASSERT_EQ(v[i].index, want[i].index);
}

TEST(Sort, ComparisonFormsAndKeys) {
  Vec<int> v{3, 1, 2};
  // sort_by accepts a three-way result as well as a bool meaning less-than; swapping the operands
  // gives descending order.
  v.sort_by([](int a, int b) { return b <=> a; });
  EXPECT_EQ(v, (Vec<int>{3, 2, 1}));
  v.sort_unstable_by([](int a, int b) { return a < b; });
  EXPECT_EQ(v, (Vec<int>{1, 2, 3}));
  // Sorting by the negated value is ascending in the keys -3, -2, -1 and so descending in the
  // elements.
  v.sort_unstable_by_key([](int a) { return -a; });
  EXPECT_EQ(v, (Vec<int>{3, 2, 1}));
  Vec<String> words;
  for (Str w : {Str("pear"), Str("apple"), Str("fig"), Str("app")}) words.push(String::from(w));
  words.sort();
  // A prefix sorts before the longer word, so app comes ahead of apple.
  EXPECT_EQ(tarn::format("{:?}", words), Str(R"(["app", "apple", "fig", "pear"])"));
}

// Counts comparisons and can panic at the k-th one.
struct Counting {
  // Callers read this after the sort, so the sort must use the caller's object; a copied predicate
  // would leave it at 0.
  long calls = 0;
  // The count starts at 0 and only rises, so -1 is never met and the predicate does not panic.
  long panic_at = -1;
  bool operator()(const Tracked& a, const Tracked& b) {
    if (++calls == panic_at) tarn::panic("comparison {}", calls);
    return a.value < b.value;
  }
};

// Returned in sorted order, so two results are equal exactly when the vectors hold the same values
// equally often.
std::vector<int> values(const Vec<Tracked>& v) {
  std::vector<int> out;
  for (const Tracked& t : v) out.push_back(t.value);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Sort, APanickingPredicateLeavesAPermutationAtEveryComparison) {
  using SortFn = std::function<void(Vec<Tracked>&, Counting&)>;
  SortFn sorts[] = {
      [](Vec<Tracked>& v, Counting& c) { v.sort_unstable_by(c); },
      [](Vec<Tracked>& v, Counting& c) { v.sort_by(c); },
  };
  for (usize n : {usize(15), usize(60), usize(300)}) {
    auto raw = make_input(Shape::Random, n, n);
    for (auto& sort : sorts) {
      // A first run without a panic counts the comparisons. The same input repeats the same
      // sequence, so each k up to that count is reached.
      Counting probe;
      {
        Vec<Tracked> v;
        for (u64 x : raw) v.push(Tracked(static_cast<int>(x % 50)));
        sort(v, probe);
      }
      ASSERT_GT(probe.calls, 0);
      // At 300 elements only every seventh comparison is tried (1, 8, 15 and so on) to bound the
      // running time.
      long step = n > 100 ? 7 : 1;
      for (long k = 1; k <= probe.calls; k += step) {
        Tracked::reset();
        {
          Vec<Tracked> v;
          for (u64 x : raw) v.push(Tracked(static_cast<int>(x % 50)));
          std::vector<int> before = values(v);
          Counting c;
          c.panic_at = k;
          std::string msg = support::panic_message([&] { sort(v, c); });
          ASSERT_EQ(msg, "comparison " + std::to_string(k));
          ASSERT_EQ(values(v), before) << n << " " << k;
          // An element may be out of its slot while the predicate runs, so the panic path has to
          // put it back: no moved-from hole may remain, and no extra object may stay alive.
          for (const Tracked& t : v) ASSERT_TRUE(t.valid);
          ASSERT_EQ(Tracked::live, static_cast<int>(n));
        }
        ASSERT_EQ(Tracked::live, 0);
      }
    }
  }
}

TEST(Sort, AnInconsistentPredicateNeverLosesOrDuplicates) {
  std::mt19937 rng(3);
  for (usize n : {usize(10), usize(100), usize(1000), usize(5000)}) {
    for (int round = 0; round < 2; ++round) {
      Tracked::reset();
      {
        Vec<Tracked> v;
        for (usize i = 0; i < n; ++i) v.push(Tracked(static_cast<int>(i)));
        // The answers are random and may contradict each other, even for the same pair. No order
        // can be expected, only that each of the distinct values 0 to n - 1 is still there once.
        auto coin = [&](const Tracked&, const Tracked&) { return rng() % 2 == 0; };
        if (round == 0)
          v.sort_unstable_by(coin);
        else
          v.sort_by(coin);
        std::vector<int> got = values(v), want(n);
        for (usize i = 0; i < n; ++i) want[i] = static_cast<int>(i);
        ASSERT_EQ(got, want);
        ASSERT_EQ(Tracked::live, static_cast<int>(n));
      }
      ASSERT_EQ(Tracked::live, 0);
    }
  }
}

// Takes the input by value, so sorting in place leaves the caller's data alone.
long comparisons_unstable(std::vector<u64> v) {
  long calls = 0;
  tarn::quicksort(v.data(), v.size(), [&](u64 a, u64 b) {
    ++calls;
    return a < b;
  });
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  return calls;
}

TEST(Sort, DescendingAndSortedInputsFinishWithoutHeapsort) {
  const usize n = 100000;
  // Heapsort alone costs about 2 n log2 n comparisons; these finish in a few n.
  long descending = comparisons_unstable(make_input(Shape::Reversed, n, 0));
  long sorted = comparisons_unstable(make_input(Shape::Sorted, n, 0));
  // The bound is 200,000 comparisons, against roughly 3.3 million for heapsort at this length.
  EXPECT_LT(descending, long(2 * n));
  EXPECT_LT(sorted, long(2 * n));
  // Random input takes a full sort's worth.
  long random = comparisons_unstable(make_input(Shape::Random, n, 1));
  // A comparison sort needs about log2(n!) comparisons on average, some 1.5 million here, so a
  // count below one million would suggest that calls bypass the counter.
  EXPECT_GT(random, long(10 * n));
}

TEST(Sort, HeapsortAndTheStepsOnTheirOwn) {
  for (usize n : {usize(0), usize(1), usize(2), usize(7), usize(100), usize(1001)}) {
    auto v = make_input(Shape::Random, n, n);
    auto want = v;
    std::sort(want.begin(), want.end());
    auto less = [](u64 a, u64 b) { return a < b; };
    tarn::core::slice::sort::heapsort(v.data(), n, less);
    EXPECT_EQ(v, want);
  }
  // The equal-elements partition puts everything not greater than the pivot first.
  std::vector<u64> v{5, 9, 1, 5, 7, 5, 2, 8, 5};
  auto less = [](u64 a, u64 b) { return a < b; };
  usize mid = tarn::core::slice::sort::partition_equal(v.data(), v.size(), 0, less);
  // The pivot is the 5 at index 0. The four 5s, the 1 and the 2 are not greater, which makes six,
  // the pivot included.
  EXPECT_EQ(mid, 6u);
  for (usize i = 0; i < mid; ++i) EXPECT_LE(v[i], 5u);
  for (usize i = mid; i < v.size(); ++i) EXPECT_GT(v[i], 5u);
  // A descending input makes the pivot choice reverse the whole sequence.
  auto d = make_input(Shape::Reversed, 100, 0);
  auto p = tarn::core::slice::sort::choose_pivot(d.data(), d.size(), less);
  EXPECT_TRUE(p.likely_sorted);
  EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
  // The candidate at index 50 moves along with the reversal and ends at 100 - 1 - 50 = 49.
  EXPECT_EQ(p.index, 100u - 1 - 50u);
}

}  // namespace
