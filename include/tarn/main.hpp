/// @file
/// @ingroup headers
/// The program side of the entry: `TARN_MAIN(f)` after the definition of `f`
/// gives the program its C `main`, which enters through the runtime.
#pragma once

#include <type_traits>

#include "tarn/std/rt.hpp"

/// The runtime side of `TARN_MAIN`.
namespace tarn::rt {

/// Internal: runs `main` inside the runtime and returns the exit code.
template <class F>
int lang_start(F main, int argc, char** argv) {
  auto run = [main]() -> i32 {
    if constexpr (::std::is_void_v<decltype(main())>) {
      main();
      return 0;
    } else {
      return static_cast<i32>(main());
    }
  };
  return static_cast<int>(::tarn::std::rt::lang_start_internal(
      FnRef<i32()>(run), argc, reinterpret_cast<const u8* const*>(argv)));
}

}  // namespace tarn::rt

/// Gives the program its C `main`, entering through the runtime, which
/// stores the arguments for `tarn::env::args`, names the main thread "main",
/// ignores `SIGPIPE` (so a closed pipe is a write error, and `println`'s
/// panic), installs the stack-overflow report, catches a panic (the exit
/// status is then 101) and flushes standard output at the end. `f` returns
/// nothing (exit code 0) or an `int` exit code. Without it a plain `main`
/// still gets the arguments and the flush, but a panic outside any
/// `tarn::catch_unwind` is fatal and `SIGPIPE` kills the process.
/// @snippet panic.cpp main
#define TARN_MAIN(f)                                                \
  int main(int argc, char** argv) { return ::tarn::rt::lang_start(f, argc, argv); }
