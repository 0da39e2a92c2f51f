// Internal (the platform layer): programs use the public modules, not this header.
// The system-call wrappers every call of the library goes through: `cvt`
// turns -1 into the last OS error, `cvt_r` repeats a call interrupted by a
// signal, `cvt_nz` reads interfaces that return the error number.
#pragma once

#include <concepts>
#include <type_traits>

#include "tarn/std/io/error.hpp"

namespace tarn::std::sys::unix_ {

TARN_EXPORT io::ErrorKind decode_error_kind(i32 errno_value);

template <class T>
concept IsMinusOne = ::std::same_as<T, i8> || ::std::same_as<T, i16> || ::std::same_as<T, i32> ||
                     ::std::same_as<T, i64> || ::std::same_as<T, isize> ||
                     ::std::same_as<T, long long> || ::std::same_as<T, long>;

template <IsMinusOne T>
constexpr bool is_minus_one(T t) {
  return t == T(-1);
}

template <IsMinusOne T>
io::Result<T> cvt(T t) {
  if (is_minus_one(t)) [[unlikely]]
    return Err(io::Error::last_os_error());
  return Ok(t);
}

// No retry limit: a signal storm keeps the call going, as the caller asked.
template <class F>
auto cvt_r(F&& f) -> io::Result<::std::invoke_result_t<F&>> {
  for (;;) {
    auto r = cvt(f());
    if (r.is_ok() || r.error().kind() != io::ErrorKind::Interrupted) return r;
  }
}

inline io::Result<Unit> cvt_nz(i32 error) {
  if (error == 0) return Ok();
  return Err(io::Error::from_raw_os_error(error));
}

}  // namespace tarn::std::sys::unix_
