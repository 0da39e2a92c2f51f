#include "tarn/core/time.hpp"

#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::time {

void duration_panic(Str msg, const Location& loc) { option::expect_failed(msg, loc); }
void to_chrono_overflow(const Location& loc) {
  duration_panic("overflow converting a Duration to a std::chrono duration", loc);
}

namespace {
// Keeps the first failure of the formatter's sink.
struct FormatterSink {
  fmt::Formatter& f;
  bool failed = false;
  void write(Str s) {
    if (!failed) failed = f.write_str(s).is_err();
  }
};
}  // namespace

fmt::Result Duration::fmt_debug(fmt::Formatter& f) const {
  FormatterSink out{f};
  write_debug(out, f.sign_plus(), f.precision());
  return fmt::Result::from_failed(out.failed);
}

Option<Duration> Duration::try_from_secs_f64(f64 secs) {
  // Also rejects NaN: every comparison with it is false.
  if (!(secs >= 0.0) || !(secs < 18446744073709551616.0)) return None;
  u64 whole = static_cast<u64>(secs);
  // Exact: a double minus its own integer part loses no bits.
  f64 frac = secs - static_cast<f64>(whole);
  u64 nanos = static_cast<u64>(frac * static_cast<f64>(NANOS_PER_SEC));
  if (nanos >= NANOS_PER_SEC) nanos = NANOS_PER_SEC - 1;
  return Some(Duration(whole, static_cast<u32>(nanos), Raw{}));
}

Duration Duration::from_secs_f64(f64 secs, const Location& loc) {
  Option<Duration> d = try_from_secs_f64(secs);
  if (d.is_some()) return *d;
  if (secs < 0.0) duration_panic("cannot convert float seconds to Duration: value is negative", loc);
  duration_panic("cannot convert float seconds to Duration: value is either too big or NaN", loc);
}

}  // namespace tarn::core::time
