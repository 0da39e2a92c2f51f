// Internal (the platform layer): programs use the public modules, not this header.
// The platform clocks: `Timespec` arithmetic shared by the monotonic
// `Instant` and the wall-clock `SystemTime`.
#pragma once

#include <time.h>

#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/time.hpp"

namespace tarn::std::sys::unix_::time {

using core::time::Duration;

// The defaulted comparisons go member by member in declaration order, so tv_sec must stay ahead of
// tv_nsec. They match time order only while tv_nsec is within its range: 1 s plus 1,000,000,000 ns
// would compare as less than 2 s.
struct TARN_EXPORT Timespec {
  i64 tv_sec = 0;
  i64 tv_nsec = 0;  // 0 to 999,999,999

  static constexpr Timespec zero() { return Timespec{0, 0}; }
  // Copies the fields without normalising, so `t` must already hold nanoseconds in range.
  static Timespec from(const timespec& t) { return Timespec{t.tv_sec, t.tv_nsec}; }
  timespec to_c() const { return timespec{tv_sec, tv_nsec}; }

  // `Ok(self - other)`, or `Err(other - self)` when `other` is later.
  Result<Duration, Duration> sub_timespec(const Timespec& other) const;
  Option<Timespec> checked_add_duration(Duration d) const;
  Option<Timespec> checked_sub_duration(Duration d) const;

  friend constexpr bool operator==(const Timespec&, const Timespec&) = default;
  friend constexpr auto operator<=>(const Timespec&, const Timespec&) = default;
};

// Reads `clock`; a failure panics with the OS error.
TARN_EXPORT Timespec now(clockid_t clock);

// A monotonic reading has no calendar meaning; only differences between readings are useful.
struct Instant {
  Timespec t;
  static Instant now() { return Instant{time::now(CLOCK_MONOTONIC)}; }
  // None when `other` is later; the reversed distance that sub_timespec puts in its Err is dropped
  // by ok().
  Option<Duration> checked_sub_instant(const Instant& other) const {
    return t.sub_timespec(other.t).ok();
  }
  friend constexpr bool operator==(const Instant&, const Instant&) = default;
  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

// The wall clock can be set backwards, so a later reading may compare as earlier.
struct SystemTime {
  Timespec t;
  static SystemTime now() { return SystemTime{time::now(CLOCK_REALTIME)}; }
  static SystemTime from(const timespec& c) { return SystemTime{Timespec::from(c)}; }
  // Unlike checked_sub_instant, this keeps the distance in both directions: Ok when `other` is not
  // later, Err otherwise.
  Result<Duration, Duration> sub_time(const SystemTime& other) const {
    return t.sub_timespec(other.t);
  }
  friend constexpr bool operator==(const SystemTime&, const SystemTime&) = default;
  friend constexpr auto operator<=>(const SystemTime&, const SystemTime&) = default;
};

}  // namespace tarn::std::sys::unix_::time
