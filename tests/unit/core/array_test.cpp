// Arrays as values and slices, and slice-to-array conversions that check
// the length.
#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

using tarn::Array;

namespace {

TEST(Arrays, AreValuesAndSlices) {
  Array<int, 3> a{{1, 2, 3}};
  Array b = a;
  // `b` owns its elements, so this write leaves `a` at 1, 2, 3, as the sum of 6 below confirms.
  b[1] = 20;
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.len(), 3u);
  Slice<const int> s = a;
  Slice<int> m = b;
  // The slice views `b` without copying it: after the write above `b` is 1, 20, 3, and this makes
  // it 10, 20, 3.
  m[0] = 10;
  EXPECT_EQ(s.len(), 3u);
  EXPECT_EQ(b.as_slice()[0], 10);
  int total = 0;
  for (int v : a) total += v;
  EXPECT_EQ(total, 6);
  EXPECT_EQ(support::dbg(b), "[10, 20, 3]");
  Array deduced{4, 5};
  static_assert(std::is_same_v<decltype(deduced), Array<int, 2>>);
}

TEST(Arrays, FromSlicesOfExactlyTheirLength) {
  int raw[] = {1, 2, 3, 4};
  Slice<const int> all(raw);
  struct Case {
    usize take;
    bool ok;
  } cases[] = {{0, false}, {2, false}, {3, true}, {4, false}};
  // Each case takes a prefix of `raw`. Only a length of exactly 3 converts: 4 is refused too, not
  // cut down to its first three elements.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.take);
    auto copy = tarn::array::try_from<3>(all.to(c.take));
    auto ref = tarn::array::try_ref<3>(all.to(c.take));
    EXPECT_EQ(copy.is_ok(), c.ok);
    EXPECT_EQ(ref.is_ok(), c.ok);
    if (c.ok) {
      EXPECT_TRUE(copy.value() == (Array<int, 3>{{1, 2, 3}}));
      // The reference form points at `raw` itself, while `copy` holds elements of its own.
      EXPECT_EQ(static_cast<const void*>(ref.value()), static_cast<const void*>(raw));
    } else {
      // The wanted length comes first and the length found second, so taking 2 gives {3, 2}.
      EXPECT_EQ(copy.error(), (tarn::array::TryFromSliceError{3, c.take}));
      EXPECT_EQ(support::disp(ref.error()),
                "could not convert a slice of length " + std::to_string(c.take) + " to an array of length 3");
    }
  }
  // Through a mutable slice the reference writes into the original.
  Slice<int> mut(raw);
  Array<int, 4>* whole = tarn::array::try_ref<4>(mut).unwrap();
  (*whole)[3] = 40;
  EXPECT_EQ(raw[3], 40);
  EXPECT_EQ(support::dbg(tarn::array::TryFromSliceError{2, 1}), "TryFromSliceError { expected: 2, found: 1 }");
}

}  // namespace
