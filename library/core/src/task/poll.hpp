// `Poll<T>`: what one step of an asynchronous computation gives: `Ready`
// with the result, or `Pending`, after which the computation has arranged to
// be woken when it can make progress.
//
//   tarn::task::Poll<int> p = tarn::task::Ready(7);
//   if (p.is_ready()) use(*p);
#pragma once

#include <type_traits>

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::task {

template <class T>
struct ReadyTag {
  T value;
};
template <class T>
constexpr ReadyTag<::std::decay_t<T>> Ready(T&& v) {
  return {static_cast<T&&>(v)};
}
struct PendingType {
  explicit constexpr PendingType(int) {}
};
inline constexpr PendingType Pending{0};

template <class T>
class [[nodiscard]] Poll {
 public:
  using value_type = T;
  constexpr Poll(PendingType) {}
  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Poll(ReadyTag<U>&& r) : v_(Some(T(static_cast<U&&>(r.value)))) {}

  constexpr bool is_ready() const { return v_.is_some(); }
  constexpr bool is_pending() const { return v_.is_none(); }
  T& operator*() { return *v_; }
  const T& operator*() const { return *v_; }
  T* operator->() { return &*v_; }
  // The result; panics "called `Poll::unwrap()` on a `Pending` value" if none.
  T unwrap(const Location& loc = Location::caller()) && {
    if (v_.is_none()) panicking::panic("called `Poll::unwrap()` on a `Pending` value", loc);
    return static_cast<Option<T>&&>(v_).unwrap();
  }
  Option<T> into_option() && { return static_cast<Option<T>&&>(v_); }
  template <class F>
  auto map(F&& f) && -> Poll<::std::invoke_result_t<F, T&&>> {
    if (v_.is_none()) return Pending;
    return Ready(f(static_cast<Option<T>&&>(v_).unwrap()));
  }

  friend bool operator==(const Poll& a, PendingType) { return a.is_pending(); }

 private:
  Option<T> v_;
};

}  // namespace tarn::core::task
