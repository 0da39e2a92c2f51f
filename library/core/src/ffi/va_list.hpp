// `VaList`: the arguments of a C variadic function, read one at a time with
// `arg<T>()` in the types C promotes them to (int, long, long long, their
// unsigned forms, double, pointers). It owns one platform `va_list`, ends it
// when dropped, and `copy()` makes an independent one. `raw()` is the
// platform list, to hand to a `vprintf`-like function (pass a copy if the
// list is used again afterwards: the callee consumes it).
//
//   extern "C" int sum(int n, ...) {
//     TARN_VA_START(args, n);
//     int s = 0;
//     for (int i = 0; i < n; ++i) s += args.arg<int>();
//     return s;
//   }
#pragma once

#include <type_traits>

#include "tarn/core/primitive.hpp"

namespace tarn::core::ffi {

namespace detail {
// What a variadic call can pass: C promotes everything narrower than int to
// int and float to double, so these are the only types that arrive.
template <class T>
inline constexpr bool IS_PROMOTED =
    ::std::is_pointer_v<T> || ::std::is_same_v<T, int> || ::std::is_same_v<T, unsigned> ||
    ::std::is_same_v<T, long> || ::std::is_same_v<T, unsigned long> || ::std::is_same_v<T, long long> ||
    ::std::is_same_v<T, unsigned long long> || ::std::is_same_v<T, double>;
}  // namespace detail

/// The arguments of a C variadic function, read one at a time with
/// `arg<T>()` in the types C promotes them to. Declared and started with
/// `TARN_VA_START(name, last)` inside the variadic function; ended when
/// dropped. Neither copied nor moved: `copy()` makes an independent list.
///
///     extern "C" int sum(int n, ...) {
///       TARN_VA_START(args, n);
///       int s = 0;
///       for (int i = 0; i < n; ++i) s += args.arg<int>();
///       return s;
///     }
class VaList {
 public:
  /// Internal: the tag of a list `TARN_VA_START` starts at once.
  struct Unstarted {};
  /// Internal: for `TARN_VA_START`, which starts the list at once.
  explicit VaList(Unstarted) {}
  /// A copy of a list someone else started and will end (a `va_list`
  /// parameter, say): reading this one leaves theirs where it was.
  explicit VaList(__builtin_va_list from) { __builtin_va_copy(ap_, from); }
  /// Not copyable: `copy()` says so.
  VaList(const VaList&) = delete;
  /// Not copyable.
  VaList& operator=(const VaList&) = delete;
  /// Ends the list.
  ~VaList() { __builtin_va_end(ap_); }

  /// The next argument, as the caller passed it: `int`, `unsigned`, `long`,
  /// `long long`, their unsigned forms, `double` or a pointer (reading
  /// `char`, `short`, `bool` or `float` is a compile error naming the
  /// promoted type). Reading more arguments than were passed, or a type
  /// other than the one passed, is undefined in C.
  template <class T>
  T arg() {
    static_assert(detail::IS_PROMOTED<T>,
                  "variadic arguments arrive promoted: read char, short and bool as int (or unsigned), "
                  "float as double");
    return __builtin_va_arg(ap_, T);
  }
  /// An independent list at the same position.
  VaList copy() { return VaList(ap_); }
  /// The platform list, for a C function taking a `va_list` (`vsnprintf`);
  /// the callee consumes it, so pass `copy().raw()` if this list is read
  /// again afterwards.
  __builtin_va_list& raw() { return ap_; }

 private:
  __builtin_va_list ap_;
};

}  // namespace tarn::core::ffi

/// Declares `name` as a `VaList` of the variadic arguments after parameter
/// `last` of the enclosing variadic function (it has to be expanded in that
/// function).
#define TARN_VA_START(name, last)                                             \
  ::tarn::core::ffi::VaList name{::tarn::core::ffi::VaList::Unstarted{}}; \
  __builtin_va_start(name.raw(), last)

namespace tarn::ffi {
using ::tarn::core::ffi::VaList;
}  // namespace tarn::ffi
