// The program side of the entry: `TARN_MAIN(f)` after the definition of `f`
// gives the program its C `main`, which enters through the runtime. `f`
// returns nothing (exit code 0) or an `int` exit code.
#pragma once

#include <type_traits>

#include "tarn/std/rt.hpp"

namespace tarn::rt {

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

#define TARN_MAIN(f)                                                \
  int main(int argc, char** argv) { return ::tarn::rt::lang_start(f, argc, argv); }
