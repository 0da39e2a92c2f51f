// A vector becomes a boxed array only when its length is the array's; any
// other vector comes back whole.
#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/tracked.hpp"

using tarn::Array;

namespace {

TEST(Arrays, BoxedFromAVectorOfTheirLength) {
  Tracked::reset();
  {
    Vec<Tracked> v;
    for (int i = 0; i < 3; ++i) v.push(Tracked(i));
    auto wrong = tarn::array::into_boxed_array<4>(static_cast<Vec<Tracked>&&>(v));
    ASSERT_TRUE(wrong.is_err());
    Vec<Tracked> back = static_cast<decltype(wrong)&&>(wrong).unwrap_err();
    EXPECT_EQ(back.len(), 3u);
    back.reserve(10);  // spare capacity is given back on the way
    auto boxed = tarn::array::into_boxed_array<3>(static_cast<Vec<Tracked>&&>(back)).unwrap();
    EXPECT_EQ((*boxed)[2].value, 2);
    EXPECT_EQ(Tracked::live, 3);
  }
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
