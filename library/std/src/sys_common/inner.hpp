// Internal (the code the platforms share): programs use the public modules, not this header.
// The one way into what the public types keep to themselves. A public type
// that wraps a platform value keeps its constructors from that value and its
// `as_inner`/`as_inner_mut`/`into_inner` private and befriends `Inner`; the
// library's own code (and its tests) reach them through here, so that no
// signature a program sees names the platform layer.
#pragma once

namespace tarn::std::sys_common {

struct Inner {
  // The platform value behind `v`.
  template <class T>
  static decltype(auto) as_inner(const T& v) {
    return v.as_inner();
  }
  template <class T>
  static decltype(auto) as_inner_mut(T& v) {
    return v.as_inner_mut();
  }
  // Gives up the platform value of an rvalue `v`.
  template <class T>
  static decltype(auto) into_inner(T&& v) {
    return static_cast<T&&>(v).into_inner();
  }
  // A public `T` wrapping the platform value made from `a`.
  template <class T, class... A>
  static T from_inner(A&&... a) {
    return T(static_cast<A&&>(a)...);
  }
};

}  // namespace tarn::std::sys_common
