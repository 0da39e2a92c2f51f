// `Instant` (monotonic clock, for measuring elapsed time) and `SystemTime`
// (wall clock, relative to `UNIX_EPOCH`).
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/time.hpp"
#include "tarn/std/sys/unix/time.hpp"

namespace tarn::std::time {

using core::time::Duration;

/// Internal: the panics of the clock arithmetic.
[[noreturn]] TARN_EXPORT TARN_COLD void time_panic(Str msg, const Location& loc);

/// A reading of the monotonic clock, for measuring elapsed time: it never goes
/// backwards and does not follow changes of the wall clock. Only differences
/// mean anything.
/// @snippet time.cpp instant
class Instant {
 public:
  /// The current reading.
  static Instant now() { return Instant(sys::unix_::time::Instant::now()); }

  /// The time from `earlier` to this one; `None` when `earlier` is later.
  Option<Duration> checked_duration_since(Instant earlier) const {
    return inner_.checked_sub_instant(earlier.inner_);
  }
  /// The time from `earlier` to this one. Panics "supplied instant is later than
  /// self".
  Duration duration_since(Instant earlier, const Location& loc = Location::caller()) const {
    Option<Duration> d = checked_duration_since(earlier);
    if (d.is_none()) time_panic("supplied instant is later than self", loc);
    return *d;
  }
  /// The time from `earlier` to this one, zero when `earlier` is later.
  Duration saturating_duration_since(Instant earlier) const {
    Option<Duration> d = checked_duration_since(earlier);
    return d.is_some() ? *d : Duration::zero();
  }
  /// The time since this reading.
  Duration elapsed(const Location& loc = Location::caller()) const {
    return now().duration_since(*this, loc);
  }
  /// `d` later; `None` on overflow.
  Option<Instant> checked_add(Duration d) const {
    auto t = inner_.t.checked_add_duration(d);
    if (t.is_none()) return None;
    return Some(Instant(sys::unix_::time::Instant{*t}));
  }
  /// `d` earlier; `None` on overflow.
  Option<Instant> checked_sub(Duration d) const {
    auto t = inner_.t.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Some(Instant(sys::unix_::time::Instant{*t}));
  }
  /// `d` later. Panics "overflow when adding duration to instant".
  Instant add(Duration d, const Location& loc = Location::caller()) const {
    Option<Instant> r = checked_add(d);
    if (r.is_none()) time_panic("overflow when adding duration to instant", loc);
    return *r;
  }
  /// `d` earlier. Panics "overflow when subtracting duration from instant".
  Instant sub(Duration d, const Location& loc = Location::caller()) const {
    Option<Instant> r = checked_sub(d);
    if (r.is_none()) time_panic("overflow when subtracting duration from instant", loc);
    return *r;
  }

  /// `add`.
  friend Instant operator+(Instant a, Duration d) { return a.add(d); }
  /// `sub`.
  friend Instant operator-(Instant a, Duration d) { return a.sub(d); }
  /// `duration_since`: panics "supplied instant is later than self" when `b` is
  /// later.
  friend Duration operator-(Instant a, Instant b) { return a.duration_since(b); }
  /// `add` in place.
  Instant& operator+=(Duration d) { return *this = add(d); }
  /// `sub` in place.
  Instant& operator-=(Duration d) { return *this = sub(d); }
  /// The same reading.
  friend bool operator==(const Instant&, const Instant&) = default;
  /// Earlier readings order first.
  friend auto operator<=>(const Instant&, const Instant&) = default;

  /// The raw `CLOCK_MONOTONIC` value.
  struct timespec as_timespec() const { return {inner_.t.tv_sec, inner_.t.tv_nsec}; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Instant").field("tv_sec", inner_.t.tv_sec).field("tv_nsec", inner_.t.tv_nsec).finish();
  }
  /// An instant from a raw `CLOCK_MONOTONIC` value.
  static Instant from_timespec(struct timespec t) {
    return Instant(sys::unix_::time::Instant{{t.tv_sec, t.tv_nsec}});
  }

 private:
  explicit Instant(sys::unix_::time::Instant i) : inner_(i) {}
  sys::unix_::time::Instant inner_;
};

/// `SystemTime::duration_since` was given a later time; `duration()` says by
/// how much. Displays as "second time provided was later than self".
class SystemTimeError {
 public:
  /// The error for a difference of `d`.
  explicit SystemTimeError(Duration d) : d_(d) {}
  /// How much later the second time was than the first.
  Duration duration() const { return d_; }
  /// The Display text.
  static Str display_text() { return "second time provided was later than self"; }
  /// A short description, "other time was not earlier than self".
  Str description() const { return "other time was not earlier than self"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(display_text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("SystemTimeError").field(d_).finish();
  }
  /// The same difference.
  friend bool operator==(const SystemTimeError&, const SystemTimeError&) = default;

 private:
  Duration d_;
};

/// A reading of the wall clock (`CLOCK_REALTIME`), comparable with
/// `UNIX_EPOCH` and with file times. It can go backwards when the clock is
/// set, so differences are `Result`s.
/// @snippet time.cpp system_time
class SystemTime {
 public:
  /// The current wall-clock time.
  static SystemTime now() { return SystemTime(sys::unix_::time::SystemTime::now()); }
  /// A time from a raw `CLOCK_REALTIME` value.
  static constexpr SystemTime from_timespec(struct timespec t) {
    return SystemTime(sys::unix_::time::SystemTime{{t.tv_sec, t.tv_nsec}});
  }

  /// The time from `earlier` to this one; `Err(SystemTimeError)` holding the
  /// difference when `earlier` is later.
  Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const {
    Result<Duration, Duration> r = inner_.sub_time(earlier.inner_);
    if (r.is_ok()) return Ok(r.value());
    return Err(SystemTimeError(r.error()));
  }
  /// The time since this one; a clock set backwards gives an error, not a
  /// panic.
  Result<Duration, SystemTimeError> elapsed() const { return now().duration_since(*this); }
  /// `d` later; `None` on overflow.
  Option<SystemTime> checked_add(Duration d) const {
    auto t = inner_.t.checked_add_duration(d);
    if (t.is_none()) return None;
    return Some(SystemTime(sys::unix_::time::SystemTime{*t}));
  }
  /// `d` earlier; `None` on overflow.
  Option<SystemTime> checked_sub(Duration d) const {
    auto t = inner_.t.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Some(SystemTime(sys::unix_::time::SystemTime{*t}));
  }
  /// `d` later. Panics "overflow when adding duration to instant" (the messages
  /// say "instant" here too).
  SystemTime add(Duration d, const Location& loc = Location::caller()) const {
    Option<SystemTime> r = checked_add(d);
    if (r.is_none()) time_panic("overflow when adding duration to instant", loc);
    return *r;
  }
  /// `d` earlier. Panics "overflow when subtracting duration from instant".
  SystemTime sub(Duration d, const Location& loc = Location::caller()) const {
    Option<SystemTime> r = checked_sub(d);
    if (r.is_none()) time_panic("overflow when subtracting duration from instant", loc);
    return *r;
  }
  /// `add`.
  friend SystemTime operator+(SystemTime a, Duration d) { return a.add(d); }
  /// `sub`.
  friend SystemTime operator-(SystemTime a, Duration d) { return a.sub(d); }
  /// `add` in place.
  SystemTime& operator+=(Duration d) { return *this = add(d); }
  /// `sub` in place.
  SystemTime& operator-=(Duration d) { return *this = sub(d); }
  /// The same time.
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
  /// Earlier times order first.
  friend auto operator<=>(const SystemTime&, const SystemTime&) = default;

  /// The raw seconds and nanoseconds since the epoch.
  struct timespec as_timespec() const { return {inner_.t.tv_sec, inner_.t.tv_nsec}; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("SystemTime").field("tv_sec", inner_.t.tv_sec).field("tv_nsec", inner_.t.tv_nsec).finish();
  }

 private:
  explicit constexpr SystemTime(sys::unix_::time::SystemTime s) : inner_(s) {}
  sys::unix_::time::SystemTime inner_;
};

/// 1970-01-01 00:00:00 UTC.
inline constexpr SystemTime UNIX_EPOCH = SystemTime::from_timespec(timespec{0, 0});

}  // namespace tarn::std::time

namespace tarn::std {
using time::Instant;
using time::SystemTime;
}  // namespace tarn::std
