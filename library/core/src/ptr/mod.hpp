// Destroying values in place. A Tarn drop may panic, so an owning type's
// destructor is `noexcept` exactly when its elements' destructors are, and a
// panic in one element's destructor still lets the others be destroyed.
#pragma once

#include <type_traits>

#include "tarn/core/primitive.hpp"

namespace tarn::core::ptr {

/// Whether destroying a `T` cannot panic: the `noexcept` of an owning
/// type's destructor.
template <class T>
inline constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<T>;

/// Destroys `p[0..n)` front to back. When one destructor panics, the rest
/// are destroyed while the panic unwinds (a second panic then is a double
/// panic, which stops the process); none is destroyed twice.
template <class T>
void drop_in_place(T* p, usize n) noexcept(NOTHROW_DROP<T>) {
  if constexpr (::std::is_trivially_destructible_v<T>) {
    (void)p, (void)n;
  } else if constexpr (NOTHROW_DROP<T>) {
    for (usize i = 0; i < n; ++i) p[i].~T();
  } else {
    struct Rest {
      T* p;
      usize i, n;
      ~Rest() noexcept(false) {
        while (i < n) p[i++].~T();
      }
    } rest{p, 0, n};
    while (rest.i < rest.n) p[rest.i++].~T();
  }
}

}  // namespace tarn::core::ptr
