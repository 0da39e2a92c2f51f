/*
 * Checks Duration, a count of whole seconds with a nanosecond part that reads back below one
 * billion. The tests go from construction and unit conversion through arithmetic to the debug
 * text, with care for values that carry or borrow between the two parts. Overflow is checked in
 * three forms: the checked calls give none, the saturating calls stop at the largest or zero
 * duration, and the plain operators panic with a set message.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

using tarn::Duration;

namespace {

// Collects the output of write_debug, which delivers its text through write. Pieces are appended,
// so the result is the same however the text is split up.
struct StringSink {
  std::string s;
  void write(Str t) { s.append(t.data(), t.len()); }
};

// The cast passes the precision on as an rvalue, so prec must not be used again after the call.
std::string debug(Duration d, Option<usize> prec = None, bool plus = false) {
  StringSink out;
  d.write_debug(out, plus, static_cast<Option<usize>&&>(prec));
  return out.s;
}

TEST(Duration, NewCarriesWholeSecondsOutOfNanos) {
  // Nanoseconds of a billion or more move into the seconds: 4,294,967,295 becomes 4 seconds and
  // 294,967,295 nanoseconds. The largest second count is fine until such a carry has to be added
  // to it.
  struct Case {
    u64 secs;
    u32 nanos;
    u64 want_secs;
    u32 want_nanos;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 999'999'999, 1, 999'999'999},
      {1, 1'000'000'000, 2, 0},
      {0, 4'294'967'295u, 4, 294'967'295},
      {~u64(0), 999'999'999, ~u64(0), 999'999'999},
  };
  for (const Case& c : cases) {
    Duration d = Duration::new_(c.secs, c.nanos);
    EXPECT_EQ(d.as_secs(), c.want_secs) << c.secs << " " << c.nanos;
    EXPECT_EQ(d.subsec_nanos(), c.want_nanos) << c.secs << " " << c.nanos;
  }
  EXPECT_PANIC_DEATH((void)Duration::new_(~u64(0), 1'000'000'000), "overflow in Duration::new");
}

TEST(Duration, ConstructorsAndAccessors) {
  EXPECT_EQ(Duration::from_millis(1'500), Duration::new_(1, 500'000'000));
  EXPECT_EQ(Duration::from_micros(2'000'001), Duration::new_(2, 1'000));
  EXPECT_EQ(Duration::from_nanos(3'000'000'007), Duration::new_(3, 7));
  Duration d = Duration::new_(5, 123'456'789);
  // The sub-second readers cut off and do not round: 123,456,789 nanoseconds read as 123
  // milliseconds or 123,456 microseconds.
  EXPECT_EQ(d.subsec_millis(), 123u);
  EXPECT_EQ(d.subsec_micros(), 123'456u);
  EXPECT_EQ(static_cast<u64>(d.as_millis()), 5'123u);
  EXPECT_EQ(static_cast<u64>(d.as_micros()), 5'123'456u);
  EXPECT_EQ(static_cast<u64>(d.as_nanos()), 5'123'456'789u);
  // Every bit of the largest duration survives as_nanos.
  tarn::u128 big = Duration::max().as_nanos();
  // The total needs more than 64 bits, so it is divided while still a u128. Only the quotient,
  // which is the second count again, fits the cast to u64.
  EXPECT_EQ(static_cast<u64>(big / 1'000'000'000), ~u64(0));
  EXPECT_TRUE(Duration::zero().is_zero());
  EXPECT_FALSE(Duration::from_nanos(1).is_zero());
}

TEST(Duration, FloatSeconds) {
  EXPECT_EQ(Duration::from_secs_f64(2.5), Duration::new_(2, 500'000'000));
  EXPECT_EQ(Duration::from_secs_f64(0.0), Duration::zero());
  EXPECT_DOUBLE_EQ(Duration::new_(1, 250'000'000).as_secs_f64(), 1.25);
  EXPECT_FLOAT_EQ(Duration::from_millis(750).as_secs_f32(), 0.75f);
  EXPECT_TRUE(Duration::try_from_secs_f64(-1.0).is_none());
  EXPECT_TRUE(Duration::try_from_secs_f64(__builtin_nan("")).is_none());
  // A u64 holds seconds up to about 1.845e19, so this value is finite and positive but still too
  // large.
  EXPECT_TRUE(Duration::try_from_secs_f64(1.9e19).is_none());
  EXPECT_PANIC_DEATH((void)Duration::from_secs_f64(-0.5), "value is negative");
  EXPECT_PANIC_DEATH((void)Duration::from_secs_f64(__builtin_inf()), "too big or NaN");
  EXPECT_EQ(Duration::from_secs(4).mul_f64(0.5), Duration::from_secs(2));
}

TEST(Duration, Arithmetic) {
  // Zero nanoseconds less 500,000,000 needs a borrow of one second, leaving 0 seconds and
  // 500,000,000 nanoseconds.
  EXPECT_EQ(Duration::from_secs(5) - Duration::new_(4, 500'000'000),
            Duration::new_(0, 500'000'000));
  // The nanoseconds sum to 1,300,000,000, so one second is carried: 1 + 2 + 1 = 4, with
  // 300,000,000 left over.
  EXPECT_EQ(Duration::new_(1, 600'000'000) + Duration::new_(2, 700'000'000),
            Duration::new_(4, 300'000'000));
  EXPECT_EQ(Duration::new_(1, 600'000'000) * 3, Duration::new_(4, 800'000'000));
  EXPECT_EQ(3u * Duration::new_(1, 600'000'000), Duration::new_(4, 800'000'000));
  EXPECT_EQ(Duration::from_secs(7) / 2, Duration::new_(3, 500'000'000));
  // 1,000,000,001 nanoseconds divided by 3 leaves a remainder of 2, which is dropped.
  EXPECT_EQ(Duration::new_(1, 1) / 3, Duration::new_(0, 333'333'333));
  // The compound forms run in sequence on one value: 1s, 1.5s, 3s, 2s and finally 0.5s.
  Duration d = Duration::from_secs(1);
  d += Duration::from_millis(500);
  d *= 2;
  d -= Duration::from_secs(1);
  d /= 4;
  EXPECT_EQ(d, Duration::from_millis(500));
}

// Several cases sit exactly on the limit. Half the largest second count plus one, doubled, is 2^64
// and just misses. A third of the largest count times 3 is exactly the largest count, so the
// 1,200,000,000 nanoseconds beside it carry the one second that no longer fits.
TEST(Duration, CheckedAndSaturatingForms) {
  Duration max = Duration::max();
  EXPECT_TRUE(max.checked_add(Duration::from_nanos(1)).is_none());
  EXPECT_TRUE(Duration::new_(~u64(0), 0).checked_add(Duration::from_secs(0)).is_some());
  EXPECT_TRUE(Duration::from_secs(4).checked_sub(Duration::from_secs(5)).is_none());
  // The borrow from the seconds may itself underflow.
  EXPECT_TRUE(Duration::new_(0, 1).checked_sub(Duration::new_(0, 2)).is_none());
  EXPECT_TRUE(Duration::from_secs(~u64(0) / 2 + 1).checked_mul(2).is_none());
  // The nanoseconds' carry can be what overflows.
  EXPECT_TRUE(Duration::new_(~u64(0) / 3, 400'000'000).checked_mul(3).is_none());
  EXPECT_TRUE(Duration::from_secs(1).checked_div(0).is_none());
  EXPECT_EQ(max.saturating_add(Duration::from_secs(1)), max);
  EXPECT_EQ(Duration::from_secs(1).saturating_sub(Duration::from_secs(2)), Duration::zero());
  EXPECT_EQ(max.saturating_mul(2), max);
}

TEST(Duration, ArithmeticFailuresPanicWithTheirMessages) {
  EXPECT_PANIC_DEATH((void)(Duration::from_secs(4) - Duration::from_secs(5)),
               "overflow when subtracting durations");
  EXPECT_PANIC_DEATH((void)(Duration::max() + Duration::from_nanos(1)), "overflow when adding durations");
  EXPECT_PANIC_DEATH((void)(Duration::max() * 2), "overflow when multiplying duration by scalar");
  EXPECT_PANIC_DEATH((void)(Duration::from_secs(1) / 0),
               "divide by zero error when dividing duration by scalar");
}

// Without a precision the fraction is printed as far as its last nonzero digit. With one, it is
// rounded or padded with zeros to that many digits. The unit follows the value before rounding, so
// 999,999,500ns at three digits prints as 1000.000ms and does not move up to seconds. The largest
// duration at precision 0 rounds to 2^64 seconds, one more than a u64 can hold.
TEST(Duration, DebugForm) {
  struct Case {
    Duration d;
    Option<usize> prec;
    bool plus;
    const char* want;
  } cases[] = {
      {Duration::new_(1, 500'000'000), None, false, "1.5s"},
      {Duration::from_secs(1), None, false, "1s"},
      {Duration::from_nanos(1'500'000), None, false, "1.5ms"},
      {Duration::from_nanos(1'500), None, false, "1.5\xC2\xB5s"},
      {Duration::from_nanos(999), None, false, "999ns"},
      {Duration::zero(), None, false, "0ns"},
      {Duration::from_nanos(1'000'000'001), None, false, "1.000000001s"},
      {Duration::from_nanos(1'000'000'001), Some(usize(2)), false, "1.00s"},
      {Duration::from_nanos(1'000'000'001), Some(usize(0)), false, "1s"},
      {Duration::from_millis(1'999), Some(usize(2)), false, "2.00s"},
      {Duration::from_millis(1'995), Some(usize(2)), false, "2.00s"},
      {Duration::from_millis(1'994), Some(usize(2)), false, "1.99s"},
      {Duration::new_(1, 500'000'000), Some(usize(12)), false, "1.500000000000s"},
      {Duration::from_millis(2), None, true, "+2ms"},
      // Precision 0 rounds the half up into the integer part.
      {Duration::from_millis(1'500), Some(usize(0)), false, "2s"},
      {Duration::from_nanos(1'499), Some(usize(0)), false, "1\xC2\xB5s"},
      {Duration::from_nanos(999'999'500), Some(usize(3)), false, "1000.000ms"},
      {Duration::from_nanos(7), Some(usize(3)), false, "7.000ns"},
      {Duration::new_(12, 340'000'000), None, false, "12.34s"},
      // Rounding past the largest second count still prints the true value.
      {Duration::max(), Some(usize(0)), false, "18446744073709551616s"},
  };
  for (const Case& c : cases) {
    // The case is const, so its precision is copied into a local that can be cast to an rvalue.
    Option<usize> p = c.prec;
    EXPECT_EQ(debug(c.d, static_cast<Option<usize>&&>(p), c.plus), c.want);
  }
}

}  // namespace
