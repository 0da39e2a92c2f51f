// `Layout`: size and power-of-two alignment of an allocation request.
#pragma once

#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::alloc::layout {

/// The error of building an invalid `Layout`: the alignment is not a power
/// of two, or the size rounded up to it overflows `isize`. Displays as
/// "invalid parameters to Layout::from_size_align"; Debug
/// "LayoutErr { private: () }".
struct LayoutErr {
  /// Nothing: every `LayoutErr` is the same.
  Unit private_;
  /// Always equal.
  friend constexpr bool operator==(LayoutErr, LayoutErr) { return true; }
};

/// The size and alignment of an allocation request; a block is released with
/// the layout it was allocated with. Debug "Layout { size_: 16, align_: 8 }".
/// @snippet alloc.cpp layout
struct Layout {
  /// Bytes.
  usize size_;
  /// Alignment in bytes, a non-zero power of two.
  usize align_;

  /// The layout of `size` bytes at `align`; `LayoutErr` when `align` is not
  /// a power of two or `size` rounded up to it overflows `isize`.
  static Result<Layout, LayoutErr> from_size_align(usize size, usize align) {
    if (align == 0 || (align & (align - 1)) != 0) return Err(LayoutErr{});
    if (size > static_cast<usize>(INTPTR_MAX) - (align - 1)) return Err(LayoutErr{});
    return Ok(Layout{size, align});
  }
  /// The same without the checks: the caller vouches for `align` and `size`.
  static constexpr Layout from_size_align_unchecked(usize size, usize align) {
    return Layout{size, align};
  }
  /// The layout of one `T`: `Layout::new_<u64>()` is 8 bytes at 8.
  template <class T>
  static constexpr Layout new_() {
    return Layout{sizeof(T), alignof(T)};
  }
  /// The layout of `n` values of `T` side by side; `LayoutErr` when the size
  /// overflows.
  template <class T>
  static Result<Layout, LayoutErr> array(usize n) {
    usize bytes;
    if (__builtin_mul_overflow(n, sizeof(T), &bytes)) return Err(LayoutErr{});
    return from_size_align(bytes, alignof(T));
  }
  /// Bytes.
  constexpr usize size() const { return size_; }
  /// Alignment in bytes.
  constexpr usize align() const { return align_; }
  /// Same size and alignment.
  friend constexpr bool operator==(Layout, Layout) = default;
};

}  // namespace tarn::core::alloc::layout

namespace tarn::core::alloc {
using layout::Layout;
using layout::LayoutErr;

/// The allocator failed. Displays as "memory allocation failed"; Debug
/// "AllocError".
struct AllocError {
  /// Always equal.
  friend constexpr bool operator==(AllocError, AllocError) { return true; }
};
}  // namespace tarn::core::alloc

namespace tarn {
using core::alloc::AllocError;
using core::alloc::Layout;
using core::alloc::LayoutErr;
}  // namespace tarn
