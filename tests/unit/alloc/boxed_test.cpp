// Owned values and owned slices: a const box gives only const access.
#include <gtest/gtest.h>

#include <type_traits>

#include "support/prelude.hpp"

namespace {

// Writes through each way in; with a const box they must not compile, with
// a mutable one they must (so the checks can fail).
template <class B>
concept DerefWrites = requires(B& b) { *b = 5; };
template <class B>
concept GetWrites = requires(B& b) { *b.get() = 5; };
template <class B>
concept ArrowWrites = requires(B& b) { b->v = 5; };
template <class V>
concept IndexWrites = requires(V& v) { v[0] = 5; };
template <class V>
concept IterWrites = requires(V& v) { *v.begin() = 5; };
template <class V>
concept EndWrites = requires(V& v) { v.end()[-1] = 5; };
template <class V>
concept SliceWrites = requires(V& v) { v.as_slice()[0] = 5; };

struct Cell {
  int v;
};

TEST(BoxConst, ConstBoxGivesConstValue) {
  static_assert(!DerefWrites<const Box<int>> && DerefWrites<Box<int>>);
  static_assert(!GetWrites<const Box<int>> && GetWrites<Box<int>>);
  static_assert(!ArrowWrites<const Box<Cell>> && ArrowWrites<Box<Cell>>);

  Box<Cell> b = Box<Cell>::new_(Cell{1});
  b->v += 1;
  const Box<Cell>& cb = b;
  static_assert(std::is_same_v<decltype(*cb), const Cell&>);
  EXPECT_EQ(cb->v, 2);
}

TEST(BoxSliceConst, ConstBoxGivesConstAccess) {
  using B = Box<int[]>;
  static_assert(!IndexWrites<const B> && IndexWrites<B>);
  static_assert(!IterWrites<const B> && IterWrites<B>);
  static_assert(!EndWrites<const B> && EndWrites<B>);
  static_assert(!SliceWrites<const B> && !SliceWrites<B>);
  static_assert(requires(B& b) { b.as_mut_slice()[0] = 5; });

  Vec<int> v = {3, 4};
  B b = v.into_boxed_slice();
  b[0] += 1;
  const B& cb = b;
  int sum = 0;
  for (auto& e : cb) {
    static_assert(std::is_same_v<decltype(e), const int&>);
    sum += e;
  }
  EXPECT_EQ(sum, 8);
}

}  // namespace
