/*
 * Reads a system clock and does arithmetic on the readings, carrying or borrowing a second to keep
 * nanoseconds below one second. Seconds that leave the i64 range give None in the checked
 * operations.
 */
#include "tarn/std/sys/unix/time.hpp"

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/io/error.hpp"

namespace tarn::std::sys::unix_::time {

namespace {
constexpr i64 NSEC_PER_SEC = 1'000'000'000;
}

Result<Duration, Duration> Timespec::sub_timespec(const Timespec& other) const {
  if (*this >= other) {
    // Unsigned differences: the seconds of two signed readings can be
    // further apart than i64 allows.
    u64 secs;
    u32 nsec;
    if (tv_nsec >= other.tv_nsec) {
      secs = static_cast<u64>(tv_sec) - static_cast<u64>(other.tv_sec);
      nsec = static_cast<u32>(tv_nsec - other.tv_nsec);
    } else {
      // Borrows one second: 5 s 100 ns less 3 s 900 ns gives 1 s and 999,999,200 ns.
      secs = static_cast<u64>(tv_sec) - static_cast<u64>(other.tv_sec) - 1;
      nsec = static_cast<u32>(tv_nsec) + static_cast<u32>(NSEC_PER_SEC) -
             static_cast<u32>(other.tv_nsec);
    }
    return Ok(Duration::new_(secs, nsec));
  }
  // `other` is the later one here, so the swapped call takes the branch above and recursion stops
  // after one step. Err carries the size of the gap.
  Result<Duration, Duration> r = other.sub_timespec(*this);
  return Err(static_cast<Result<Duration, Duration>&&>(r).value());
}

Option<Timespec> Timespec::checked_add_duration(Duration d) const {
  // Tested before the cast below, which would turn a larger count negative.
  if (d.as_secs() > static_cast<u64>(INT64_MAX)) return None;
  i64 secs;
  if (__builtin_add_overflow(tv_sec, static_cast<i64>(d.as_secs()), &secs)) return None;
  // Two parts below a second sum to less than 2,000,000,000, which fits u32 and needs at most one
  // carry.
  u32 nsec = d.subsec_nanos() + static_cast<u32>(tv_nsec);
  if (nsec >= static_cast<u32>(NSEC_PER_SEC)) {
    nsec -= static_cast<u32>(NSEC_PER_SEC);
    if (__builtin_add_overflow(secs, i64(1), &secs)) return None;
  }
  return Some(Timespec{secs, static_cast<i64>(nsec)});
}

Option<Timespec> Timespec::checked_sub_duration(Duration d) const {
  if (d.as_secs() > static_cast<u64>(INT64_MAX)) return None;
  i64 secs;
  if (__builtin_sub_overflow(tv_sec, static_cast<i64>(d.as_secs()), &secs)) return None;
  // Signed, so a shortfall shows as a negative value: 100 less 900 is -800, and the borrow makes
  // it 999,999,200.
  i32 nsec = static_cast<i32>(tv_nsec) - static_cast<i32>(d.subsec_nanos());
  if (nsec < 0) {
    nsec += static_cast<i32>(NSEC_PER_SEC);
    if (__builtin_sub_overflow(secs, i64(1), &secs)) return None;
  }
  return Some(Timespec{secs, static_cast<i64>(nsec)});
}

Timespec now(clockid_t clock) {
  timespec t{0, 0};
  if (::clock_gettime(clock, &t) == -1)
    core::panicking::panic_debug("called `Result::unwrap()` on an `Err` value",
                                 io::error::Error::last_os_error(), Location::caller());
  return Timespec::from(t);
}

}  // namespace tarn::std::sys::unix_::time
