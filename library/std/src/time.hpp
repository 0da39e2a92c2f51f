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

[[noreturn]] TARN_EXPORT TARN_COLD void time_panic(Str msg, const Location& loc);

class Instant {
 public:
  static Instant now() { return Instant(sys::unix_::time::Instant::now()); }

  Option<Duration> checked_duration_since(Instant earlier) const {
    return inner_.checked_sub_instant(earlier.inner_);
  }
  // Panics "supplied instant is later than self".
  Duration duration_since(Instant earlier, const Location& loc = Location::caller()) const {
    Option<Duration> d = checked_duration_since(earlier);
    if (d.is_none()) time_panic("supplied instant is later than self", loc);
    return *d;
  }
  Duration saturating_duration_since(Instant earlier) const {
    Option<Duration> d = checked_duration_since(earlier);
    return d.is_some() ? *d : Duration::zero();
  }
  Duration elapsed(const Location& loc = Location::caller()) const {
    return now().duration_since(*this, loc);
  }
  Option<Instant> checked_add(Duration d) const {
    auto t = inner_.t.checked_add_duration(d);
    if (t.is_none()) return None;
    return Some(Instant(sys::unix_::time::Instant{*t}));
  }
  Option<Instant> checked_sub(Duration d) const {
    auto t = inner_.t.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Some(Instant(sys::unix_::time::Instant{*t}));
  }
  Instant add(Duration d, const Location& loc = Location::caller()) const {
    Option<Instant> r = checked_add(d);
    if (r.is_none()) time_panic("overflow when adding duration to instant", loc);
    return *r;
  }
  Instant sub(Duration d, const Location& loc = Location::caller()) const {
    Option<Instant> r = checked_sub(d);
    if (r.is_none()) time_panic("overflow when subtracting duration from instant", loc);
    return *r;
  }

  friend Instant operator+(Instant a, Duration d) { return a.add(d); }
  friend Instant operator-(Instant a, Duration d) { return a.sub(d); }
  friend Duration operator-(Instant a, Instant b) { return a.duration_since(b); }
  Instant& operator+=(Duration d) { return *this = add(d); }
  Instant& operator-=(Duration d) { return *this = sub(d); }
  friend bool operator==(const Instant&, const Instant&) = default;
  friend auto operator<=>(const Instant&, const Instant&) = default;

  const sys::unix_::time::Timespec& as_timespec() const { return inner_.t; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Instant").field("tv_sec", inner_.t.tv_sec).field("tv_nsec", inner_.t.tv_nsec).finish();
  }
  static Instant from_timespec(sys::unix_::time::Timespec t) {
    return Instant(sys::unix_::time::Instant{t});
  }

 private:
  explicit Instant(sys::unix_::time::Instant i) : inner_(i) {}
  sys::unix_::time::Instant inner_;
};

// How much later the second time was than the first.
class SystemTimeError {
 public:
  explicit SystemTimeError(Duration d) : d_(d) {}
  Duration duration() const { return d_; }
  static Str display_text() { return "second time provided was later than self"; }
  Str description() const { return "other time was not earlier than self"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(display_text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("SystemTimeError").field(d_).finish();
  }
  friend bool operator==(const SystemTimeError&, const SystemTimeError&) = default;

 private:
  Duration d_;
};

class SystemTime {
 public:
  static SystemTime now() { return SystemTime(sys::unix_::time::SystemTime::now()); }
  static constexpr SystemTime from_timespec(sys::unix_::time::Timespec t) {
    return SystemTime(sys::unix_::time::SystemTime{t});
  }

  Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const {
    Result<Duration, Duration> r = inner_.sub_time(earlier.inner_);
    if (r.is_ok()) return Ok(r.value());
    return Err(SystemTimeError(r.error()));
  }
  // A clock set backwards gives an error, not a panic.
  Result<Duration, SystemTimeError> elapsed() const { return now().duration_since(*this); }
  Option<SystemTime> checked_add(Duration d) const {
    auto t = inner_.t.checked_add_duration(d);
    if (t.is_none()) return None;
    return Some(from_timespec(*t));
  }
  Option<SystemTime> checked_sub(Duration d) const {
    auto t = inner_.t.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Some(from_timespec(*t));
  }
  // The messages say "instant" here too: callers match on them.
  SystemTime add(Duration d, const Location& loc = Location::caller()) const {
    Option<SystemTime> r = checked_add(d);
    if (r.is_none()) time_panic("overflow when adding duration to instant", loc);
    return *r;
  }
  SystemTime sub(Duration d, const Location& loc = Location::caller()) const {
    Option<SystemTime> r = checked_sub(d);
    if (r.is_none()) time_panic("overflow when subtracting duration from instant", loc);
    return *r;
  }
  friend SystemTime operator+(SystemTime a, Duration d) { return a.add(d); }
  friend SystemTime operator-(SystemTime a, Duration d) { return a.sub(d); }
  SystemTime& operator+=(Duration d) { return *this = add(d); }
  SystemTime& operator-=(Duration d) { return *this = sub(d); }
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
  friend auto operator<=>(const SystemTime&, const SystemTime&) = default;

  const sys::unix_::time::Timespec& as_timespec() const { return inner_.t; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("SystemTime").field("tv_sec", inner_.t.tv_sec).field("tv_nsec", inner_.t.tv_nsec).finish();
  }

 private:
  explicit constexpr SystemTime(sys::unix_::time::SystemTime s) : inner_(s) {}
  sys::unix_::time::SystemTime inner_;
};

inline constexpr SystemTime UNIX_EPOCH = SystemTime::from_timespec(sys::unix_::time::Timespec{0, 0});

}  // namespace tarn::std::time

namespace tarn::std {
using time::Instant;
using time::SystemTime;
}  // namespace tarn::std
