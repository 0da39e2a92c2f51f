/*
 * Checks time arithmetic from the bottom up: first the second and nanosecond pairs, then the
 * monotonic and wall clocks. Each layer is tried with results that fit, results that need a carry
 * or borrow, and results that overflow. The checked forms report failure as a value, while the
 * operators panic, which is tested in a child process. Clock readings differ from run to run, so
 * those tests compare against a saved reading or a fixed point.
 */
#include <climits>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

using tarn::Duration;
using tarn::std::Instant;
using tarn::std::SystemTime;
using tarn::std::sys::unix_::time::Timespec;
using tarn::std::time::UNIX_EPOCH;

namespace {

TEST(Timespec, SubTimespec) {
  struct Case {
    Timespec a, b;
    // True when a is not earlier than b. The wanted duration is the distance either way, since the
    // error carries it too. For {5, 100} minus {3, 200} one second is borrowed: 5 - 3 - 1 = 1 and
    // 1,000,000,100 - 200 = 999,999,900.
    bool ok;
    Duration want;
  } cases[] = {
      {{5, 100}, {3, 200}, true, Duration::new_(1, 999'999'900)},
      {{3, 200}, {5, 100}, false, Duration::new_(1, 999'999'900)},
      {{7, 0}, {7, 0}, true, Duration::zero()},
      {{-1, 500}, {-2, 700}, true, Duration::new_(0, 999'999'800)},
      // Readings further apart than i64 seconds still subtract exactly.
      {{INT64_MAX, 0}, {INT64_MIN, 0}, true, Duration::from_secs(~u64(0))},
  };
  for (const Case& c : cases) {
    auto r = c.a.sub_timespec(c.b);
    ASSERT_EQ(r.is_ok(), c.ok) << c.a.tv_sec << " " << c.b.tv_sec;
    EXPECT_EQ(r.is_ok() ? r.value() : r.error(), c.want) << c.a.tv_sec << " " << c.b.tv_sec;
  }
}

TEST(Timespec, CheckedAddAndSubDuration) {
  Timespec t{10, 900'000'000};
  auto a = t.checked_add_duration(Duration::new_(1, 200'000'000));
  ASSERT_TRUE(a.is_some());
  // 900,000,000 + 200,000,000 passes one second, so 1 is carried: 10 + 1 + 1 = 12, with
  // 100,000,000 left.
  EXPECT_EQ(*a, (Timespec{12, 100'000'000}));
  auto s = t.checked_sub_duration(Duration::new_(11, 0));
  ASSERT_TRUE(s.is_some());
  // Seconds may go negative, but the nanoseconds still count forward from them.
  EXPECT_EQ(*s, (Timespec{-1, 900'000'000}));
  auto borrow = t.checked_sub_duration(Duration::new_(0, 950'000'000));
  ASSERT_TRUE(borrow.is_some());
  // 900,000,000 - 950,000,000 is negative, so one second is borrowed, leaving 9 and 950,000,000.
  EXPECT_EQ(*borrow, (Timespec{9, 950'000'000}));

  // Overflow can come from the seconds alone or from the nanosecond carry or borrow. Subtracting
  // 2^63 seconds from zero would land exactly on INT64_MIN, yet it is refused, because the
  // duration's seconds do not fit in an i64.
  struct Fail {
    Timespec t;
    Duration d;
    bool add;
  } fails[] = {
      {{0, 0}, Duration::from_secs(u64(INT64_MAX) + 1), true},
      {{1, 0}, Duration::from_secs(u64(INT64_MAX)), true},
      {{INT64_MAX, 999'999'999}, Duration::from_nanos(1), true},
      {{0, 0}, Duration::from_secs(u64(INT64_MAX) + 1), false},
      {{INT64_MIN, 0}, Duration::from_nanos(1), false},
  };
  for (const Fail& f : fails) {
    auto r = f.add ? f.t.checked_add_duration(f.d) : f.t.checked_sub_duration(f.d);
    EXPECT_TRUE(r.is_none()) << f.t.tv_sec << (f.add ? " + " : " - ") << f.d.as_secs();
  }
}

TEST(Instant, ArithmeticAndOrdering) {
  Instant a = Instant::now();
  Instant b = a + Duration::from_millis(1'500);
  EXPECT_EQ(b - a, Duration::from_millis(1'500));
  EXPECT_EQ(b.duration_since(a), Duration::from_millis(1'500));
  EXPECT_TRUE(a.checked_duration_since(b).is_none());
  // The same reversed pair gives none when checked, zero when saturating, and a panic from the
  // operator and duration_since.
  EXPECT_EQ(a.saturating_duration_since(b), Duration::zero());
  EXPECT_LT(a, b);
  EXPECT_EQ(b - Duration::from_millis(1'500), a);
  Instant c = a;
  c += Duration::from_secs(2);
  c -= Duration::from_secs(1);
  EXPECT_EQ(c - a, Duration::from_secs(1));
  EXPECT_GE(Instant::now(), a);
  EXPECT_PANIC_DEATH((void)(a - b), "supplied instant is later than self");
  EXPECT_PANIC_DEATH((void)a.duration_since(b), "supplied instant is later than self");
}

TEST(Instant, OverflowingDurations) {
  Instant a = Instant::now();
  // 2^63 seconds is one more than an i64 holds, so the outcome does not depend on the clock's
  // reading.
  Duration huge = Duration::from_secs(u64(INT64_MAX) + 1);
  EXPECT_TRUE(a.checked_add(huge).is_none());
  EXPECT_TRUE(a.checked_sub(huge).is_none());
  EXPECT_PANIC_DEATH((void)(a + huge), "overflow when adding duration to instant");
  EXPECT_PANIC_DEATH((void)(a - huge), "overflow when subtracting duration from instant");
}

TEST(SystemTime, DurationSinceAndErrors) {
  auto zero = UNIX_EPOCH.duration_since(UNIX_EPOCH);
  ASSERT_TRUE(zero.is_ok());
  EXPECT_EQ(zero.value(), Duration::zero());
  SystemTime later = UNIX_EPOCH + Duration::new_(3, 250);
  auto err = UNIX_EPOCH.duration_since(later);
  ASSERT_TRUE(err.is_err());
  // The error holds how far apart the two times are, so a caller can recover the distance.
  EXPECT_EQ(err.error().duration(), Duration::new_(3, 250));
  EXPECT_EQ(err.error().description(), Str("other time was not earlier than self"));
  EXPECT_EQ(tarn::std::time::SystemTimeError::display_text(),
            Str("second time provided was later than self"));
  auto since = SystemTime::now().duration_since(UNIX_EPOCH);
  ASSERT_TRUE(since.is_ok());
  // Any machine running this is past 2020.
  EXPECT_GT(since.value().as_secs(), 1'577'836'800u);
  EXPECT_TRUE(later.elapsed().is_ok());
  // An hour ahead leaves ample room for the time that passes between the two clock readings.
  EXPECT_TRUE((SystemTime::now() + Duration::from_secs(3600)).elapsed().is_err());
  EXPECT_EQ((later - Duration::new_(3, 250)), UNIX_EPOCH);
  EXPECT_TRUE(UNIX_EPOCH.checked_sub(Duration::from_secs(u64(INT64_MAX) + 1)).is_none());
  // System time panics with the same "instant" wording as Instant.
  EXPECT_PANIC_DEATH((void)(UNIX_EPOCH + Duration::max()), "overflow when adding duration to instant");
  EXPECT_PANIC_DEATH((void)(SystemTime::from_timespec({INT64_MIN, 0}) - Duration::from_secs(1)),
               "overflow when subtracting duration from instant");
}

}  // namespace
