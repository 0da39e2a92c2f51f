/*
 * These tests check how Vec grows, shrinks, hands out its elements and guards its indices, with a
 * short check of String::push at the end. Capacities are compared with exact numbers, so a change
 * to the growth policy shows up here. Ownership is followed through the static counters of
 * Tracked, which a test resets first and reads again once its inner scope has closed, when no
 * element may be left alive. Const access is checked at compile time by concepts that ask whether
 * a write would compile.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/panic.hpp"
#include "support/tracked.hpp"
#include "support/prelude.hpp"



namespace {

struct Elem24 {
  u64 a, b, c;
};

// Returns the capacity of a new vector followed by each different one seen while pushing n copies
// of value.
template <class T>
std::vector<usize> capacities_over_pushes(int n, T value) {
  Vec<T> v;
  std::vector<usize> caps{v.capacity()};
  for (int i = 0; i < n; ++i) {
    v.push(value);
    if (v.capacity() != caps.back()) caps.push_back(v.capacity());
  }
  return caps;
}

TEST(VecGrowth, DoublesFromTheMinimumNonZeroCapacity) {
  // Bytes start at a minimum of 8, so the ninth push moves to 16 and the seventeenth to 32. The
  // 8-byte and 24-byte elements start at 4.
  EXPECT_EQ(capacities_over_pushes<u8>(17, 1), (std::vector<usize>{0, 8, 16, 32}));
  EXPECT_EQ(capacities_over_pushes<Elem24>(5, Elem24{}), (std::vector<usize>{0, 4, 8}));
  EXPECT_EQ(capacities_over_pushes<u64>(9, 1), (std::vector<usize>{0, 4, 8, 16}));
}

TEST(VecGrowth, ReserveRules) {
  // op_arg is the number of elements to make room for beyond len, so the required capacity is len
  // + op_arg.
  struct Case {
    usize len, cap_before, op_arg;
    bool exact;
    usize cap_after;
  } cases[] = {
      {0, 0, 100, false, 100},  // required beats doubling and the minimum
      {0, 0, 3, false, 8},      // the minimum for bytes
      {10, 16, 3, false, 16},   // room enough: nothing happens
      {10, 16, 7, false, 32},   // doubling beats required (17)
      {10, 16, 7, true, 17},    // exact: no doubling
      {0, 0, 3, true, 3},       // exact: no minimum
  };
  for (const Case& c : cases) {
    Vec<u8> v = Vec<u8>::with_capacity(c.cap_before);
    for (usize i = 0; i < c.len; ++i) v.push(static_cast<u8>(i));
    // The pushes must not have grown the vector, or the case would start from another capacity
    // than its row says.
    ASSERT_EQ(v.capacity(), c.cap_before);
    if (c.exact)
      v.reserve_exact(c.op_arg);
    else
      v.reserve(c.op_arg);
    EXPECT_EQ(v.capacity(), c.cap_after) << c.len << " " << c.op_arg;
    // Growing may move the block, so the contents are checked as well as the capacity.
    for (usize i = 0; i < c.len; ++i) EXPECT_EQ(v[i], i);
  }
}

TEST(VecGrowth, TryReserveOverflowLeavesTheVectorUnchanged) {
  Vec<u32> v{1, 2, 3};
  usize cap = v.capacity();
  const u32* p = v.as_ptr();
  // Each request is too large once the three held elements are added. With a 64-bit usize the
  // smallest comes to 2^62 + 1 elements of 4 bytes, which is more than a size can hold.
  for (usize extra : {~usize(0), ~usize(0) / 2, ~usize(0) / 4 - 1}) {
    auto r = v.try_reserve(extra);
    ASSERT_TRUE(r.is_err()) << extra;
    EXPECT_TRUE(r.error().is_capacity_overflow());
    auto e = v.try_reserve_exact(extra);
    ASSERT_TRUE(e.is_err());
    // Capacity and address are compared after both calls, so a failed request may neither resize
    // nor move the block.
    EXPECT_EQ(v.capacity(), cap);
    EXPECT_EQ(v.as_ptr(), p);
  }
  EXPECT_EQ(v, (Vec<u32>{1, 2, 3}));
  TryReserveError co = TryReserveError::capacity_overflow();
  EXPECT_EQ(co.display_reason(), Str(" because the computed capacity exceeded the collection's maximum"));
  EXPECT_EQ(TryReserveError::alloc_error(Layout{8, 8}).display_reason(),
            Str(" because the memory allocator returned a error"));
}

TEST(VecGrowth, TryReserveReportsAllocatorFailureWithTheLayout) {
  Vec<u64> v;
  // Within isize::MAX bytes, so it reaches the allocator, which refuses.
  auto r = v.try_reserve(usize(1) << 58);
  // 2^58 elements of 8 bytes make 2^61 bytes. An allocator that grants address space freely may
  // accept that, and then there is no failure to examine.
  if (r.is_ok()) GTEST_SKIP() << "the allocator granted 2 EiB";
  EXPECT_FALSE(r.error().is_capacity_overflow());
  EXPECT_EQ(r.error().layout, (Layout{usize(1) << 61, 8}));
  EXPECT_EQ(v.capacity(), 0u);
}

TEST(VecShrink, ShrinkRules) {
  Vec<u8> v = Vec<u8>::with_capacity(16);
  v.push(1);
  v.push(2);
  // A shrink keeps the larger of the requested capacity and len, here 8 against 2.
  v.shrink_to(8);
  EXPECT_EQ(v.capacity(), 8u);
  v.shrink_to(0);  // never below len
  EXPECT_EQ(v.capacity(), 2u);
  v.clear();
  v.shrink_to_fit();  // empty: the block is released
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(reinterpret_cast<usize>(v.as_ptr()), 1u);  // the dangling pointer
  v.shrink_to_fit();  // nothing owned: nothing to do
  EXPECT_EQ(v.capacity(), 0u);
}

TEST(VecShrink, IntoBoxedSliceKeepsExactlyTheElements) {
  Tracked::reset();
  {
    // The spare capacity is deliberate: the boxed slice must have the three elements, not the ten
    // slots.
    Vec<Tracked> v = Vec<Tracked>::with_capacity(10);
    for (int i = 0; i < 3; ++i) v.emplace(i);
    Box<Tracked[]> b = v.into_boxed_slice();
    ASSERT_EQ(b.len(), 3u);
    EXPECT_EQ(b[2].value, 2);
    EXPECT_EQ(Tracked::live, 3);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// Builds n elements valued base, base + 1 and so on, each constructed in place, so that
// Tracked::constructed rises by exactly n.
Vec<Tracked> tracked(int n, int base = 0) {
  Vec<Tracked> v;
  for (int i = 0; i < n; ++i) v.emplace(base + i);
  return v;
}

// An owning walk hands each element out once, moved, from either end, and
// drops what is left with itself.
TEST(VecIntoIter, MovesEachElementOutOnceAndDropsTheRest) {
  struct Case {
    const char* steps;  // 'f': next(), 'b': next_back()
    std::vector<int> want;
  } cases[] = {
      {"", {}},
      {"fff", {0, 1, 2}},
      {"bb", {5, 4}},
      {"fbfb", {0, 5, 1, 4}},
      {"ffffffff", {0, 1, 2, 3, 4, 5}},
      {"bbbbbfbf", {5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    Tracked::reset();
    {
      Vec<Tracked> v = tracked(6);
      auto it = static_cast<Vec<Tracked>&&>(v).into_iter();
      // The iterator has taken the elements over, and the source vector is left empty.
      EXPECT_TRUE(v.is_empty());
      std::vector<int> got;
      for (const char* s = c.steps; *s; ++s) {
        // Both ends draw on the same remaining range, so "fbfb" on 0 to 5 gives 0, 5, 1, 4. Once
        // they meet, either call returns nothing, as the extra steps of "ffffffff" show.
        Option<Tracked> x = *s == 'f' ? it.next() : it.next_back();
        if (x.is_some()) {
          EXPECT_TRUE(x->valid);
          got.push_back(x->value);
        }
        EXPECT_EQ(it.len(), 6 - got.size()) << c.steps;
        EXPECT_EQ(it.size_hint().lower, it.len());
      }
      EXPECT_EQ(got, c.want) << c.steps;
      // Every x is gone at the end of its step, so the elements still alive are those left in the
      // iterator.
      EXPECT_EQ(Tracked::live, 6 - static_cast<int>(got.size())) << c.steps;
    }
    EXPECT_EQ(Tracked::live, 0) << c.steps;
    EXPECT_EQ(Tracked::constructed, 6) << c.steps;  // moved, never copied
  }
}

TEST(VecIntoIter, BoxedSlicesAreWalkedTheSameWay) {
  Tracked::reset();
  {
    Box<Tracked[]> b = tracked(4).into_boxed_slice();
    auto it = static_cast<Box<Tracked[]>&&>(b).into_iter();
    EXPECT_EQ(b.len(), 0u);
    EXPECT_EQ(it.next_back()->value, 3);
    EXPECT_EQ(it.next()->value, 0);
    EXPECT_EQ(it.len(), 2u);
    // The two elements taken were temporaries and died with their statements, so just 1 and 2
    // remain in the iterator.
    EXPECT_EQ(Tracked::live, 2);
    auto none = Box<Tracked[]>().into_iter();
    EXPECT_TRUE(none.next().is_none());
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(Tracked::constructed, 4);
}

TEST(VecIntoIter, TemporaryVectorsFlattenFromBothEnds) {
  Tracked::reset();
  {
    Vec<int> sizes = {0, 3, 1, 2};
    // Each call returns a temporary vector, which the walk has to keep alive while its elements
    // are visited. A size of 3 gives 30, 31, 32, and a size of 0 gives nothing to visit.
    auto make = [](const int& n) { return tracked(n, n * 10); };
    std::vector<int> fwd, back;
    for (Tracked& t : sizes.iter().flat_map(make)) fwd.push_back(t.value);
    for (Tracked& t : sizes.iter().flat_map(make).rev()) back.push_back(t.value);
    EXPECT_EQ(fwd, (std::vector<int>{30, 31, 32, 10, 20, 21}));
    EXPECT_EQ(back, (std::vector<int>{21, 20, 10, 32, 31, 30}));
    EXPECT_EQ(Tracked::live, 0);

    Vec<Vec<Tracked>> nested;
    for (int n : {2, 0, 3}) nested.push(tracked(n, n * 10));
    // The inner vectors hold 20, 21, then nothing, then 30, 31, 32. Taking from both ends opens
    // the first and the last of them at the same time.
    auto it = static_cast<Vec<Vec<Tracked>>&&>(nested).into_iter().flatten();
    EXPECT_EQ(it.next()->value, 20);
    EXPECT_EQ(it.next_back()->value, 32);
    EXPECT_EQ(it.next_back()->value, 31);
    EXPECT_EQ(Tracked::live, 2);  // 21 and 30, dropped with the iterator
  }
  EXPECT_EQ(Tracked::live, 0);
  // Each of the two flat_map walks builds 0 + 3 + 1 + 2 elements and the nested vectors hold 2 + 0
  // + 3. Any copy would raise the count.
  EXPECT_EQ(Tracked::constructed, 6 + 6 + 5);
}

TEST(VecIntoIter, APanickingConsumerLeavesNothingBehind) {
  Tracked::reset();
  std::vector<int> seen;
  std::string msg = support::panic_message([&] {
    // The panic comes while t holds element 2 and the iterator still owns 3 and 4, so unwinding
    // has to drop all three.
    for (Tracked t : tracked(5).into_iter()) {
      seen.push_back(t.value);
      if (t.value == 2) tarn::panic("consumer panics");
    }
  });
  EXPECT_EQ(msg, "consumer panics");
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Tracked::live, 0);
}

TEST(VecOps, InsertRemoveSplitKeepOrderAndLives) {
  Tracked::reset();
  {
    Vec<Tracked> v;
    for (int i = 0; i < 5; ++i) v.emplace(i);
    // After both inserts the order is -1, 0, 1, 2, 3, 4, 50. remove(3) takes the 2 and shifts the
    // rest down, and swap_remove(0) puts 50 in place of -1, leaving 50, 0, 1, 3, 4 for the split.
    v.insert(5, Tracked(50));  // at len: appends
    v.insert(0, Tracked(-1));
    EXPECT_EQ(v.remove(3).value, 2);
    EXPECT_EQ(v.swap_remove(0).value, -1);  // the last one moves in
    Vec<Tracked> tail = v.split_off(3);
    std::vector<int> head_vals, tail_vals;
    for (auto& t : v) head_vals.push_back(t.value);
    for (auto& t : tail) tail_vals.push_back(t.value);
    EXPECT_EQ(head_vals, (std::vector<int>{50, 0, 1}));
    EXPECT_EQ(tail_vals, (std::vector<int>{3, 4}));
    v.retain([](const Tracked& t) { return t.value != 0; });
    EXPECT_EQ(v.len(), 2u);
    // The retain dropped 0, so 50 and 1 live in v, and 3 and 4 in tail.
    EXPECT_EQ(Tracked::live, 4);
    EXPECT_EQ(v.pop().unwrap().value, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// Pushes across every growth step, including pushing a vector's own
// element (read before the buffer moves): order kept, nothing lost.
TEST(VecOps, PushAcrossGrowthKeepsEveryElement) {
  Tracked::reset();
  {
    Vec<Tracked> v;
    for (int i = 0; i < 1000; ++i) {
      // At i = 0 length and capacity are both zero as well, but there is no v[0] to push yet.
      if (v.len() == v.capacity() && i > 0) {
        v.push(v[0]);  // a copy of an element, taken as the buffer grows
      } else {
        v.push(Tracked(i));
      }
    }
    EXPECT_EQ(Tracked::live, 1000);
    int copies = 0;
    for (usize i = 0; i < v.len(); ++i) {
      // Every round pushes one element, so an element holds its own index unless it is a copy of
      // v[0], which shows as 0 at a later index.
      if (v[i].value == 0 && i > 0) {
        ++copies;
      } else {
        EXPECT_EQ(v[i].value, int(i)) << i;
      }
      EXPECT_TRUE(v[i].valid);
    }
    EXPECT_GT(copies, 0);
  }
  EXPECT_EQ(Tracked::live, 0);
  Vec<u64> w;
  for (u64 i = 0; i < 100000; ++i) w.push(i * 3);
  for (u64 i = 0; i < 100000; ++i) ASSERT_EQ(w[i], i * 3);
}

using VecDeathTest = ::testing::Test;

TEST(VecDeathTest, IndexChecksPanicWithTheirMessages) {
  // This style runs the test program anew for each death check instead of continuing from a bare
  // fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto three = [] { return Vec<int>{1, 2, 3}; };
  // The expected text is a regular expression, hence the escaped parentheses. Inserting at len is
  // allowed, while removing there is not, as the bounds in the messages show.
  EXPECT_PANIC_DEATH(three().insert(5, 0), "insertion index \\(is 5\\) should be <= len \\(is 3\\)");
  EXPECT_PANIC_DEATH((void)three().remove(3), "removal index \\(is 3\\) should be < len \\(is 3\\)");
  EXPECT_PANIC_DEATH((void)three().swap_remove(7), "swap_remove index \\(is 7\\) should be < len \\(is 3\\)");
  EXPECT_PANIC_DEATH((void)three().split_off(4), "`at` split index \\(is 4\\) should be <= len \\(is 3\\)");
  EXPECT_PANIC_DEATH((void)three()[3], "index out of bounds: the len is 3 but the index is 3");
  EXPECT_PANIC_DEATH(three().shrink_to(100), "Tried to shrink to a larger capacity");
  EXPECT_PANIC_DEATH(Vec<u8>().reserve(~usize(0)), "capacity overflow");
  // About 2^62 elements of eight bytes exceed a 64-bit size, so the panic comes from the size
  // computation and not from the allocator.
  EXPECT_PANIC_DEATH((void)Vec<u64>::with_capacity(~usize(0) / 4), "capacity overflow");
}

TEST(StringBasics, PushEncodesUtf8) {
  String s = String::from("a");
  s.push(U'é');
  s.push(U'€');
  s.push(U'😀');
  s.push_str("!");
  // The terms are the encoded lengths of a, é, €, 😀 and the exclamation mark, 11 bytes in all.
  EXPECT_EQ(s.len(), 1u + 2 + 3 + 4 + 1);
  EXPECT_EQ(s, Str("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!"));
  String c = s.clone();
  EXPECT_EQ(c, s);
}
}  // namespace

namespace {

// Writes through each way in; instantiated with a const container they must
// not compile, with a mutable one they must (so the checks can fail).
template <class V>
concept IndexWrites = requires(V& v) { v[0] = 5; };
template <class V>
concept IterWrites = requires(V& v) { *v.begin() = 5; };
template <class V>
concept EndWrites = requires(V& v) { v.end()[-1] = 5; };
template <class V>
concept PtrWrites = requires(V& v) { *v.as_ptr() = 5; };
template <class V>
concept OptionWrites = requires(V& v) {
  *v.get(0) = 5;
  *v.first() = 5;
  *v.last() = 5;
};
template <class V>
concept SliceWrites = requires(V& v) { v.as_slice()[0] = 5; };

TEST(VecConst, ConstVectorGivesConstAccess) {
  // The second half of each pair shows that the expression can compile, so the first half fails
  // because of const and not because of a mistyped expression.
  static_assert(!IndexWrites<const Vec<int>> && IndexWrites<Vec<int>>);
  static_assert(!IterWrites<const Vec<int>> && IterWrites<Vec<int>>);
  static_assert(!EndWrites<const Vec<int>> && EndWrites<Vec<int>>);
  static_assert(!PtrWrites<const Vec<int>> && PtrWrites<Vec<int>>);
  // get, first and last are tested only on a const vector here; writing through an option goes by
  // the _mut names checked below.
  static_assert(!OptionWrites<const Vec<int>>);
  static_assert(requires(Vec<int>& v) {
    *v.get_mut(0) = 5;
    *v.first_mut() = 5;
    *v.last_mut() = 5;
  });
  // as_slice is read-only even on a mutable vector, and as_mut_slice is the writable form.
  static_assert(!SliceWrites<const Vec<int>> && !SliceWrites<Vec<int>>);
  static_assert(requires(Vec<int>& v) { v.as_mut_slice()[0] = 5; });

  // Range-for: const elements from a const vector, writable ones otherwise.
  Vec<int> v = {1, 2};
  // The loop must write to the elements themselves: 1 and 2 become 11 and 12, which gives the sum
  // of 23 below.
  for (auto& e : v) e += 10;
  const Vec<int>& cv = v;
  int sum = 0;
  for (auto& e : cv) {
    static_assert(std::is_same_v<decltype(e), const int&>);
    sum += e;
  }
  EXPECT_EQ(sum, 23);
  EXPECT_EQ(*cv.last(), 12);
}

}  // namespace
