// A panic is caught by any frame whose exception table has a catch action
// under this language's personality routine, as compiled programs emit them,
// not only by the library's own catcher.
#include <gtest/gtest.h>

#include <string>

#include "support/prelude.hpp"

extern "C" int tarn_test_catch_frame(void (*f)(void*), void* data, void** exception);

namespace {

namespace panicking = tarn::std::panicking;

TEST(CatchFrame, CatchesAPanicRaisedBelowIt) {
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  int destroyed = 0;
  struct Guard {
    int* n;
    ~Guard() { ++*n; }
  };
  auto body = [](void* p) {
    Guard g{static_cast<int*>(p)};
    tarn::panic("caught by {}", "a frame of its own");
  };
  void* exception = nullptr;
  ASSERT_EQ(tarn_test_catch_frame(body, &destroyed, &exception), 1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(panicking::panicking());  // until the catcher's cleanup runs
  tarn::BoxAny payload = tarn::BoxAny::from_raw(panicking::cleanup(exception));
  EXPECT_FALSE(panicking::panicking());
  const String* msg = payload.downcast_ref<String>();
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(std::string(msg->as_str().data(), msg->len()), "caught by a frame of its own");

  // A return is a return.
  exception = nullptr;
  EXPECT_EQ(tarn_test_catch_frame([](void* p) { ++*static_cast<int*>(p); }, &destroyed, &exception), 0);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(exception, nullptr);
  (void)panicking::take_hook();
}

}  // namespace
