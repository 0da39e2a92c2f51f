// Internal (the platform layer): programs use the public modules, not this header.
// The equality assertion that thin platform wrappers use for results POSIX
// says cannot happen.
#pragma once

#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::std::sys::unix_ {

// "assertion failed: `(left == right)`\n  left: `{left}`,\n right: `{right}`"
[[noreturn]] TARN_EXPORT TARN_COLD void assert_eq_failed(i64 left, i64 right,
                                                         const Location& loc);

inline void assert_eq_i64(i64 left, i64 right, const Location& loc = Location::caller()) {
  if (left != right) [[unlikely]]
    assert_eq_failed(left, right, loc);
}

}  // namespace tarn::std::sys::unix_
