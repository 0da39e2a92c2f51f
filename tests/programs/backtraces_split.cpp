// Backtraces of functions that GCC splits and copies at -O2 (built with
// -O2 -g): a panic on the cold path of an `extern "C"` function and in a
// constant-specialised copy must name the functions themselves.
#include "tarn/main.hpp"
#include "tarn/std.hpp"

extern "C" __attribute__((noinline)) int checked_half(int x) {
  if (__builtin_expect(x < 0, 0)) tarn::core::panicking::panic("negative");
  return x / 2;
}

namespace {

// Called only with k = 3: GCC makes a copy for that constant.
__attribute__((noinline)) int scaled(int x, int k) {
  if (__builtin_expect(x > 1000, 0)) tarn::core::panicking::panic("too big");
  return x * k + 1;
}

int run() {
  auto args = tarn::std::sys::unix_::args::args();
  volatile int v = args.len() > 1 ? 5000 : -4;
  if (args.len() > 1) return scaled(v, 3) + scaled(v + 1, 3);
  return checked_half(v);
}

}  // namespace

TARN_MAIN(run)
