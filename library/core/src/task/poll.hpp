// `Poll<T>`: what one step of an asynchronous computation gives: `Ready`
// with the result, or `Pending`, after which the computation has arranged to
// be woken when it can make progress. `Poll<T&>` carries a reference.
//
//   tarn::task::Poll<int> p = tarn::task::Ready(7);
//   if (p.is_ready()) use(*p);
#pragma once

#include <type_traits>

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::task {

/// What `Ready(v)` makes: converts to a ready `Poll<T>` holding `v`.
template <class T>
struct ReadyTag {
  /// The result.
  T value;
};
/// A ready result for a `Poll`: `return Ready(n);`.
template <class T>
constexpr ReadyTag<::std::decay_t<T>> Ready(T&& v) {
  return {static_cast<T&&>(v)};
}
/// What `ReadyRef(x)` makes: converts to a ready `Poll<T&>`.
template <class T>
struct ReadyRefTag {
  /// The referred result.
  T* ptr;
};
/// A ready reference for a `Poll<T&>`: `return ReadyRef(slot);`.
template <class T>
constexpr ReadyRefTag<T> ReadyRef(T& v) {
  return {&v};
}
/// The type of `Pending`.
struct PendingType {
  /// Internal: only `Pending` is made.
  explicit constexpr PendingType(int) {}
};
/// Not ready yet: `return Pending;`.
inline constexpr PendingType Pending{0};

/// A result, or `Pending`. A computation that returns `Pending` has arranged
/// for the context's waker to be called once polling again can make
/// progress. `Poll<T&>` holds a reference, made with `ReadyRef`.
/// [[nodiscard]]: a poll's result is its whole point.
///
///     tarn::task::Poll<int> p = tarn::task::Ready(7);
///     if (p.is_ready()) n = *p;
template <class T>
class [[nodiscard]] Poll {
 public:
  /// The result's type, as the `Output` of a future.
  using value_type = T;
  /// Not ready.
  constexpr Poll(PendingType) {}
  /// Ready with `r`'s value.
  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Poll(ReadyTag<U>&& r) : v_(Some(T(static_cast<U&&>(r.value)))) {}
  /// Ready with a reference (for `Poll<T&>`).
  template <class U>
    requires ::std::is_lvalue_reference_v<T> && ::std::is_convertible_v<U*, ::std::remove_reference_t<T>*>
  constexpr Poll(ReadyRefTag<U> r) : v_(SomeRef(*r.ptr)) {}

  /// Holds a result.
  constexpr bool is_ready() const { return v_.is_some(); }
  /// Holds none yet.
  constexpr bool is_pending() const { return v_.is_none(); }
  /// The result, without a check.
  T& operator*() { return *v_; }
  /// The result, without a check.
  const T& operator*() const { return *v_; }
  /// The result's members, without a check.
  ::std::remove_reference_t<T>* operator->() { return &*v_; }
  /// The result; panics "called `Poll::unwrap()` on a `Pending` value" if
  /// there is none.
  T unwrap(const Location& loc = Location::caller()) && {
    if (v_.is_none()) panicking::panic("called `Poll::unwrap()` on a `Pending` value", loc);
    return static_cast<Option<T>&&>(v_).unwrap();
  }
  /// `Some(result)`, or `None` when pending.
  Option<T> into_option() && { return static_cast<Option<T>&&>(v_); }
  /// `Ready(f(result))`, or `Pending`; a reference `f` returns stays one.
  template <class F>
  auto map(F&& f) && -> Poll<::std::invoke_result_t<F, T&&>> {
    if (v_.is_none()) return Pending;
    if constexpr (::std::is_lvalue_reference_v<::std::invoke_result_t<F, T&&>>)
      return ReadyRef(f(static_cast<Option<T>&&>(v_).unwrap()));
    else
      return Ready(f(static_cast<Option<T>&&>(v_).unwrap()));
  }

  /// `p == Pending`.
  friend bool operator==(const Poll& a, PendingType) { return a.is_pending(); }

 private:
  Option<T> v_;
};

}  // namespace tarn::core::task
