#include "tarn/std/sys/unix/assert.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::std::sys::unix_ {

// Formatted lazily from the arguments, so a caught payload owns its text.
void assert_eq_failed(i64 left, i64 right, const Location& loc) {
  core::panicking::panic_fmt(
      format_args("assertion failed: `(left == right)`\n  left: `{:?}`,\n right: `{:?}`", left, right), loc);
}

}  // namespace tarn::std::sys::unix_
