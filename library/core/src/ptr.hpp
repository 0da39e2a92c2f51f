// Moving values between slots of raw storage: a relocation is a move
// construction followed by the destruction of the source, a byte copy for
// trivially copyable types. The containers and sorts move elements only
// through these, and require moves that cannot fail.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "tarn/core/primitive.hpp"

namespace tarn::core::ptr {

/// Whether a move construction of `T` cannot fail (the destructor may: the
/// type trait would count it, placement new does not). The containers and
/// sorts require it of their elements.
template <class T>
concept NothrowMove = requires(void* p, T&& v) {
  { ::new (p) T(static_cast<T&&>(v)) } noexcept;
};

/// Moves the value at `src` into the raw storage at `dst` and ends its life
/// at `src`: a byte copy for trivially copyable types. Does not compile for
/// a type without `NothrowMove` ("elements must move without failing").
template <class T>
inline void relocate(T* dst, T* src) {
  static_assert(NothrowMove<T>, "elements must move without failing");
  if constexpr (::std::is_trivially_copyable_v<T>) {
    ::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
  } else {
    ::new (static_cast<void*>(dst)) T(static_cast<T&&>(*src));
    src->~T();
  }
}

/// Relocates `n` values from `src` to `dst`; the ranges may overlap.
/// @code
/// tarn::core::ptr::relocate_n(p + 1, p, len);  // opens a gap at p[0]
/// @endcode
template <class T>
inline void relocate_n(T* dst, T* src, usize n) {
  if constexpr (::std::is_trivially_copyable_v<T>) {
    if (n) ::memmove(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
  } else if (dst < src) {
    for (usize i = 0; i < n; ++i) relocate(dst + i, src + i);
  } else if (dst > src) {
    for (usize i = n; i > 0; --i) relocate(dst + i - 1, src + i - 1);
  }
}

/// Storage for one value that may or may not be live; never constructs nor
/// destroys it, the owner does.
/// @code
/// tarn::core::ptr::Slot<T> s;
/// ::new (s.get()) T(args);  // live now; the owner calls s.get()->~T()
/// @endcode
template <class T>
union Slot {
  /// Empty storage.
  Slot() {}
  /// Leaves the value alone.
  ~Slot() {}
  /// The value, when live.
  T value;
  /// Where the value lives.
  T* get() { return &value; }
};

}  // namespace tarn::core::ptr
