// `Duration`: a span of time as whole seconds plus nanoseconds below one
// second. Pure arithmetic, usable without an operating system.
#pragma once

#include <limits>

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::fmt {
// Builds, combines and prints time spans held as a normalised pair of seconds and nanoseconds.
// Factories and the chrono constructor split their input into that pair, and integer arithmetic
// restores it after each carry or borrow. The checked operations do the work and report failure as
// an empty option; the saturating forms turn that into a limit, and the panicking forms and
// operators turn it into a panic at the given location. Float scaling goes through seconds as a
// double instead. Printing picks a unit by magnitude and hands integer and fraction to a shared
// decimal writer, which rounds and pads into a caller-supplied sink.
class Formatter;
class Result;
}  // namespace tarn::core::fmt

namespace tarn::core::time {

/// Nanoseconds in a second.
inline constexpr u32 NANOS_PER_SEC = 1'000'000'000;
/// Nanoseconds in a millisecond.
inline constexpr u32 NANOS_PER_MILLI = 1'000'000;
/// Nanoseconds in a microsecond.
inline constexpr u32 NANOS_PER_MICRO = 1'000;
/// Milliseconds in a second.
inline constexpr u64 MILLIS_PER_SEC = 1'000;
/// Microseconds in a second.
inline constexpr u64 MICROS_PER_SEC = 1'000'000;

/// Internal: the failure path of every panicking arithmetic form.
[[noreturn]] TARN_EXPORT TARN_COLD void duration_panic(Str msg, const Location& loc);
/// Internal: the panic of a conversion to `std::chrono` that does not fit.
[[noreturn]] TARN_EXPORT TARN_COLD void to_chrono_overflow(const Location& loc = Location::caller());

/// A span of time: whole seconds (64-bit) plus nanoseconds below one second,
/// never negative. The operators panic on overflow ("overflow when adding
/// durations", ...); the `checked_` forms give `None` and the `saturating_`
/// forms stop at the limit. Debug shows it for people: "1.5s", "999ns",
/// "2ms". Converts to and from `std::chrono` durations.
/// @snippet time.cpp duration
class Duration {
 public:
  /// Zero.
  constexpr Duration() = default;

  /// `secs` seconds plus `nanos` nanoseconds; whole seconds are carried out of
  /// `nanos`. Panics "overflow in Duration::new".
  static constexpr Duration new_(u64 secs, u32 nanos, const Location& loc = Location::caller()) {
    u64 extra = nanos / NANOS_PER_SEC;
    u64 s = 0;
    if (__builtin_add_overflow(secs, extra, &s)) duration_panic("overflow in Duration::new", loc);
    return Duration(s, nanos % NANOS_PER_SEC, Raw{});
  }
  /// Whole seconds.
  static constexpr Duration from_secs(u64 secs) { return Duration(secs, 0, Raw{}); }
  /// Milliseconds.
  static constexpr Duration from_millis(u64 ms) {
    return Duration(ms / MILLIS_PER_SEC, static_cast<u32>(ms % MILLIS_PER_SEC) * NANOS_PER_MILLI,
                    Raw{});
  }
  /// Microseconds.
  static constexpr Duration from_micros(u64 us) {
    return Duration(us / MICROS_PER_SEC, static_cast<u32>(us % MICROS_PER_SEC) * NANOS_PER_MICRO,
                    Raw{});
  }
  /// Nanoseconds.
  static constexpr Duration from_nanos(u64 ns) {
    return Duration(ns / NANOS_PER_SEC, static_cast<u32>(ns % NANOS_PER_SEC), Raw{});
  }
  /// From a `std::chrono` duration: `Duration d = std::chrono::milliseconds(5);`.
  /// Sub-nanosecond parts are dropped; a negative span panics "cannot convert a
  /// negative std::chrono duration", one beyond `max()` "overflow converting a
  /// std::chrono duration"; a floating `rep` goes through `from_secs_f64`.
  template <class D>
    requires requires(const D& d) {
      typename D::rep;
      D::period::num;
      D::period::den;
      d.count();
    }
  constexpr Duration(const D& d, const Location& loc = Location::caller()) {
    using Rep = typename D::rep;
    if constexpr (::std::numeric_limits<Rep>::is_integer) {
      // count * num stays below 2^127 for any 64-bit count and num <= 10^18.
      i128 whole = static_cast<i128>(d.count()) * static_cast<i128>(D::period::num);
      i128 den = static_cast<i128>(D::period::den);
      if (whole < 0) duration_panic("cannot convert a negative std::chrono duration", loc);
      i128 secs = whole / den;
      if (secs > static_cast<i128>(~u64(0)))
        duration_panic("overflow converting a std::chrono duration", loc);
      secs_ = static_cast<u64>(secs);
      nanos_ = static_cast<u32>(whole % den * NANOS_PER_SEC / den);
    } else {
      f64 secs = static_cast<f64>(d.count()) * static_cast<f64>(D::period::num) /
                 static_cast<f64>(D::period::den);
      if (secs < 0) duration_panic("cannot convert a negative std::chrono duration", loc);
      *this = from_secs_f64(secs, loc);
    }
  }
  /// To a `std::chrono::duration`, by the same shape: implicit where no
  /// precision is lost, explicit otherwise (`std::chrono::seconds(d)`
  /// truncates). A span the target cannot hold panics "overflow converting a
  /// Duration to a std::chrono duration".
  template <class D>
    requires requires(const D& d) {
      typename D::rep;
      D::period::num;
      D::period::den;
      d.count();
    }
  constexpr explicit(::std::numeric_limits<typename D::rep>::is_integer &&
                     static_cast<u128>(D::period::den) %
                             (static_cast<u128>(D::period::num) * NANOS_PER_SEC) !=
                         0)
  operator D() const {
    using Rep = typename D::rep;
    if constexpr (!::std::numeric_limits<Rep>::is_integer) {
      return D(static_cast<Rep>(as_secs_f64() * static_cast<f64>(D::period::den) /
                                static_cast<f64>(D::period::num)));
    } else {
      // count = nanoseconds * den / (num * 10^9), the fraction reduced first
      // so that nothing below 2^128 overflows for the standard periods.
      u128 a = static_cast<u128>(D::period::den);
      u128 b = static_cast<u128>(D::period::num) * NANOS_PER_SEC;
      u128 x = a, y = b;
      while (y != 0) {
        u128 t = x % y;
        x = y;
        y = t;
      }
      a /= x;
      b /= x;
      u128 ns = as_nanos();
      if (a != 0 && ns > ~u128(0) / a) to_chrono_overflow();
      u128 count = ns * a / b;
      if (count > static_cast<u128>(::std::numeric_limits<Rep>::max())) to_chrono_overflow();
      return D(static_cast<Rep>(count));
    }
  }
  /// Zero.
  static constexpr Duration zero() { return Duration(); }
  /// The longest span: 2^64 - 1 seconds and 999999999 nanoseconds.
  static constexpr Duration max() { return Duration(~u64(0), NANOS_PER_SEC - 1, Raw{}); }

  /// Seconds as a float. Panics "cannot convert float seconds to Duration:
  /// value is negative", or "... value is either too big or NaN".
  TARN_EXPORT static Duration from_secs_f64(f64 secs, const Location& loc = Location::caller());
  /// Seconds as a float, as `from_secs_f64`.
  static Duration from_secs_f32(f32 secs, const Location& loc = Location::caller()) {
    return from_secs_f64(static_cast<f64>(secs), loc);
  }
  /// Seconds as a float; `None` where `from_secs_f64` panics.
  TARN_EXPORT static Option<Duration> try_from_secs_f64(f64 secs);

  /// Zero long.
  constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }
  /// The whole seconds.
  constexpr u64 as_secs() const { return secs_; }
  /// The milliseconds below the whole seconds.
  constexpr u32 subsec_millis() const { return nanos_ / NANOS_PER_MILLI; }
  /// The microseconds below the whole seconds.
  constexpr u32 subsec_micros() const { return nanos_ / NANOS_PER_MICRO; }
  /// The nanoseconds below the whole seconds.
  constexpr u32 subsec_nanos() const { return nanos_; }
  /// The whole span in milliseconds.
  constexpr u128 as_millis() const {
    return u128(secs_) * MILLIS_PER_SEC + nanos_ / NANOS_PER_MILLI;
  }
  /// The whole span in microseconds.
  constexpr u128 as_micros() const {
    return u128(secs_) * MICROS_PER_SEC + nanos_ / NANOS_PER_MICRO;
  }
  /// The whole span in nanoseconds.
  constexpr u128 as_nanos() const { return u128(secs_) * NANOS_PER_SEC + nanos_; }
  /// The span in seconds as a float.
  constexpr f64 as_secs_f64() const {
    return static_cast<f64>(secs_) + static_cast<f64>(nanos_) / static_cast<f64>(NANOS_PER_SEC);
  }
  /// The span in seconds as a float.
  constexpr f32 as_secs_f32() const {
    return static_cast<f32>(secs_) + static_cast<f32>(nanos_) / static_cast<f32>(NANOS_PER_SEC);
  }

  /// The sum, or `None` on overflow.
  Option<Duration> checked_add(Duration o) const {
    u64 s = 0;
    if (__builtin_add_overflow(secs_, o.secs_, &s)) return None;
    u32 n = nanos_ + o.nanos_;
    // One subtraction is enough, since both parts are below a second. 1.6 s + 0.7 s sums to
    // 1'300'000'000 ns, leaving 300'000'000 and a carry that makes 2.3 s. The carry can itself
    // overflow, hence the second check.
    if (n >= NANOS_PER_SEC) {
      n -= NANOS_PER_SEC;
      if (__builtin_add_overflow(s, u64(1), &s)) return None;
    }
    return Some(Duration(s, n, Raw{}));
  }
  /// The difference, or `None` when `o` is longer.
  Option<Duration> checked_sub(Duration o) const {
    u64 s = 0;
    if (__builtin_sub_overflow(secs_, o.secs_, &s)) return None;
    u32 n = 0;
    if (nanos_ >= o.nanos_) {
      n = nanos_ - o.nanos_;
    } else {
      // Borrows a second when the nanoseconds fall short. For 2.2 s - 0.5 s, s drops from 2 to 1
      // and n is 200'000'000 + 10^9 - 500'000'000 = 700'000'000. With equal seconds, s is 0 and
      // the borrow fails, which is how a larger `o` is caught.
      if (__builtin_sub_overflow(s, u64(1), &s)) return None;
      n = nanos_ + NANOS_PER_SEC - o.nanos_;
    }
    return Some(Duration(s, n, Raw{}));
  }
  /// `k` times as long, or `None` on overflow.
  Option<Duration> checked_mul(u32 k) const {
    // Below 10^9 * 2^32, so it cannot overflow a u64. For 1.5 s * 3 the total is 1'500'000'000:
    // one extra second and 500'000'000 ns, giving 4.5 s.
    u64 total = u64(nanos_) * k;
    u64 extra = total / NANOS_PER_SEC;
    u32 n = static_cast<u32>(total % NANOS_PER_SEC);
    u64 s = 0;
    if (__builtin_mul_overflow(secs_, u64(k), &s)) return None;
    if (__builtin_add_overflow(s, extra, &s)) return None;
    return Some(Duration(s, n, Raw{}));
  }
  /// A `k`th, or `None` for 0.
  Option<Duration> checked_div(u32 k) const {
    if (k == 0) return None;
    u64 s = secs_ / k;
    u64 carry = secs_ % k;
    // The seconds left over are spread as nanoseconds: 5 s / 2 leaves carry 1, which adds
    // 500'000'000 ns to 2 s. As carry is below k, the product fits a u64 and the sum stays under
    // one second.
    u64 n = nanos_ / k + carry * NANOS_PER_SEC / k;
    return Some(Duration(s, static_cast<u32>(n), Raw{}));
  }
  /// The sum, at most `max()`.
  Duration saturating_add(Duration o) const {
    Option<Duration> r = checked_add(o);
    return r.is_some() ? *r : max();
  }
  /// The difference, at least zero.
  Duration saturating_sub(Duration o) const {
    Option<Duration> r = checked_sub(o);
    return r.is_some() ? *r : zero();
  }
  /// `k` times as long, at most `max()`.
  Duration saturating_mul(u32 k) const {
    Option<Duration> r = checked_mul(k);
    return r.is_some() ? *r : max();
  }
  /// Scaled by `k`; panics as `from_secs_f64` for a negative or too large
  /// result.
  Duration mul_f64(f64 k, const Location& loc = Location::caller()) const {
    return from_secs_f64(as_secs_f64() * k, loc);
  }
  /// Divided by `k`; panics as `from_secs_f64` for a negative or too large
  /// result.
  Duration div_f64(f64 k, const Location& loc = Location::caller()) const {
    return from_secs_f64(as_secs_f64() / k, loc);
  }

  /// The sum. Panics "overflow when adding durations".
  Duration add(Duration o, const Location& loc = Location::caller()) const {
    return expect(checked_add(o), "overflow when adding durations", loc);
  }
  /// The difference. Panics "overflow when subtracting durations" when `o` is
  /// longer.
  Duration sub(Duration o, const Location& loc = Location::caller()) const {
    return expect(checked_sub(o), "overflow when subtracting durations", loc);
  }
  /// `k` times as long. Panics "overflow when multiplying duration by scalar".
  Duration mul(u32 k, const Location& loc = Location::caller()) const {
    return expect(checked_mul(k), "overflow when multiplying duration by scalar", loc);
  }
  /// A `k`th. Panics "divide by zero error when dividing duration by scalar".
  Duration div(u32 k, const Location& loc = Location::caller()) const {
    return expect(checked_div(k), "divide by zero error when dividing duration by scalar", loc);
  }

  /// `add`.
  friend Duration operator+(Duration a, Duration b) { return a.add(b); }
  /// `sub`.
  friend Duration operator-(Duration a, Duration b) { return a.sub(b); }
  /// `mul`.
  friend Duration operator*(Duration a, u32 k) { return a.mul(k); }
  /// `mul`.
  friend Duration operator*(u32 k, Duration a) { return a.mul(k); }
  /// `div`.
  friend Duration operator/(Duration a, u32 k) { return a.div(k); }
  /// `add` in place.
  Duration& operator+=(Duration o) { return *this = add(o); }
  /// `sub` in place.
  Duration& operator-=(Duration o) { return *this = sub(o); }
  /// `mul` in place.
  Duration& operator*=(u32 k) { return *this = mul(k); }
  /// `div` in place.
  Duration& operator/=(u32 k) { return *this = div(k); }

  /// The same span.
  friend constexpr bool operator==(Duration, Duration) = default;
  /// Shorter spans order first.
  friend constexpr auto operator<=>(Duration, Duration) = default;

  /// The human-readable form ("1.5s", "999ns", "+2ms") into `out`.
  template <class Sink>
  void write_debug(Sink& out, bool plus, Option<usize> precision) const;
  // The same under the formatter's `+` flag and precision.
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  // Tag for the constructor that stores its arguments unchecked; whoever passes it must already
  // have n below NANOS_PER_SEC.
  struct Raw {};
  constexpr Duration(u64 s, u32 n, Raw) : secs_(s), nanos_(n) {}
  static Duration expect(Option<Duration> r, Str msg, const Location& loc) {
    if (r.is_none()) duration_panic(msg, loc);
    return *r;
  }

  u64 secs_ = 0;
  u32 nanos_ = 0;  // always below NANOS_PER_SEC
};

namespace detail {

// Decimal digits of `v` (up to 2^64, which rounding can reach) ending at `end`.
inline char* write_u128(u128 v, char* end) {
  // Runs at least once, so zero prints as "0". Digits are written backwards without a terminator,
  // and the caller takes the length from the returned pointer.
  do {
    *--end = static_cast<char>('0' + static_cast<unsigned>(v % 10));
    v /= 10;
  } while (v != 0);
  return end;
}

// Writes `integer.fraction` where `fractional` holds the digits below the
// point scaled so that its first digit is `fractional / divisor`. Digits past
// the precision round half up, carrying into the integer part when needed.
template <class Sink>
void fmt_decimal(Sink& out, u64 integer, u32 fractional, u32 divisor, Option<usize> precision) {
  // Prefilled with zeros so that a precision beyond the significant digits pads by itself: 1.5
  // with precision 3 prints "1.500".
  char buf[9] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
  usize pos = 0;
  usize limit = precision.is_some() ? *precision : 9;
  // Stops as soon as the remainder is zero, which drops trailing zeros when no precision is given.
  while (fractional > 0 && pos < limit && pos < 9) {
    buf[pos] = static_cast<char>('0' + fractional / divisor);
    fractional %= divisor;
    divisor /= 10;
    ++pos;
  }
  u128 whole = integer;
  // After the loop, divisor is the weight of the first dropped digit, so this asks whether that
  // digit is 5 or more. 1.95 s at precision 1 stores '9' and leaves 50'000'000 against 5 *
  // 10'000'000; the carry turns '9' into '0' and the integer into 2, printing "2.0".
  if (fractional > 0 && fractional >= divisor * 5) {
    bool carry = true;
    usize rev = pos;
    while (carry && rev > 0) {
      --rev;
      if (buf[rev] < '9') {
        ++buf[rev];
        carry = false;
      } else {
        buf[rev] = '0';
      }
    }
    // u128 keeps u64::MAX + 1 printable instead of wrapping to zero.
    if (carry) whole += 1;
  }
  usize end = precision.is_some() ? (*precision < 9 ? *precision : 9) : pos;
  char ibuf[40];
  char* istart = write_u128(whole, ibuf + sizeof ibuf);
  out.write(Str(istart, static_cast<usize>(ibuf + sizeof ibuf - istart)));
  if (end == 0) return;
  out.write(Str("."));
  out.write(Str(buf, end));
  usize width = precision.is_some() ? *precision : pos;
  static constexpr char ZEROS[] = "0000000000000000000000000000000000000000000000000000000000000000";
  // Only a precision above 9 needs this; the extra zeros go out in chunks of at most 64, so no
  // buffer depends on the requested width.
  for (usize pad = width > end ? width - end : 0; pad > 0;) {
    usize n = pad < sizeof ZEROS - 1 ? pad : sizeof ZEROS - 1;
    out.write(Str(ZEROS, n));
    pad -= n;
  }
}

}  // namespace detail

template <class Sink>
void Duration::write_debug(Sink& out, bool plus, Option<usize> precision) const {
  if (plus) out.write(Str("+"));
  // The unit is chosen before rounding and is not revisited: 999'999'600 ns at precision 2 prints
  // "1000.00ms", not "1.00s".
  if (secs_ > 0) {
    detail::fmt_decimal(out, secs_, nanos_, NANOS_PER_SEC / 10, precision);
    out.write(Str("s"));
  } else if (nanos_ >= NANOS_PER_MILLI) {
    detail::fmt_decimal(out, nanos_ / NANOS_PER_MILLI, nanos_ % NANOS_PER_MILLI,
                        NANOS_PER_MILLI / 10, precision);
    out.write(Str("ms"));
  } else if (nanos_ >= NANOS_PER_MICRO) {
    detail::fmt_decimal(out, nanos_ / NANOS_PER_MICRO, nanos_ % NANOS_PER_MICRO,
                        NANOS_PER_MICRO / 10, precision);
    out.write(Str("\xC2\xB5s"));
  } else {
    // Nanoseconds have no fraction, so a precision only adds zeros. A zero span also ends up here
    // and prints "0ns".
    detail::fmt_decimal(out, nanos_, 0, 1, precision);
    out.write(Str("ns"));
  }
}

}  // namespace tarn::core::time

namespace tarn {
using core::time::Duration;
}
