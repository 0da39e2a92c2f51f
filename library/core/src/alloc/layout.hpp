// `Layout`: size and power-of-two alignment of an allocation request.
#pragma once

#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::alloc::layout {

// Display "invalid parameters to Layout::from_size_align"; Debug
// `LayoutErr { private: () }`.
struct LayoutErr {
  Unit private_;
  friend constexpr bool operator==(LayoutErr, LayoutErr) { return true; }
};

struct Layout {
  usize size_;
  usize align_;

  // `align` must be a power of two and `size` rounded up to it must not
  // overflow `isize`.
  static Result<Layout, LayoutErr> from_size_align(usize size, usize align) {
    if (align == 0 || (align & (align - 1)) != 0) return Err(LayoutErr{});
    if (size > static_cast<usize>(INTPTR_MAX) - (align - 1)) return Err(LayoutErr{});
    return Ok(Layout{size, align});
  }
  static constexpr Layout from_size_align_unchecked(usize size, usize align) {
    return Layout{size, align};
  }
  template <class T>
  static constexpr Layout new_() {
    return Layout{sizeof(T), alignof(T)};
  }
  // The layout of `n` values of `T`, or an error when the size overflows.
  template <class T>
  static Result<Layout, LayoutErr> array(usize n) {
    usize bytes;
    if (__builtin_mul_overflow(n, sizeof(T), &bytes)) return Err(LayoutErr{});
    return from_size_align(bytes, alignof(T));
  }
  constexpr usize size() const { return size_; }
  constexpr usize align() const { return align_; }
  friend constexpr bool operator==(Layout, Layout) = default;
};

}  // namespace tarn::core::alloc::layout

namespace tarn::core::alloc {
using layout::Layout;
using layout::LayoutErr;

// The allocator failed. Display "memory allocation failed"; Debug "AllocError".
struct AllocError {
  friend constexpr bool operator==(AllocError, AllocError) { return true; }
};
}  // namespace tarn::core::alloc

namespace tarn {
using core::alloc::AllocError;
using core::alloc::Layout;
using core::alloc::LayoutErr;
}  // namespace tarn
