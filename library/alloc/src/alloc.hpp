/// @file
/// The global heap: the exported allocation entry points that compiled code
/// calls, the `Global` handle over them, and the never-returning failure path.
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/primitive.hpp"

extern "C" {
/// A new uninitialised block of `size` bytes (not 0) at `align` (a power of
/// two), or null when the system allocator has none. All heap memory of Tarn
/// programs and of the library comes from these four entry points, which
/// forward to the system allocator (`std::alloc::System`).
TARN_EXPORT tarn::u8* __tarn_alloc(tarn::usize size, tarn::usize align);
/// Releases a block from these entry points; `size` and `align` are those it
/// was allocated (or last resized) with.
TARN_EXPORT void __tarn_dealloc(tarn::u8* ptr, tarn::usize size, tarn::usize align);
/// The block resized to `new_size` bytes (not 0), keeping the first
/// `min(old_size, new_size)` bytes, or null with the old block untouched.
TARN_EXPORT tarn::u8* __tarn_realloc(tarn::u8* ptr, tarn::usize old_size, tarn::usize align,
                                     tarn::usize new_size);
/// Like `__tarn_alloc`, with every byte zero.
TARN_EXPORT tarn::u8* __tarn_alloc_zeroed(tarn::usize size, tarn::usize align);
/// Allocation failure that cannot be reported: runs the allocation-error
/// hook (`std::alloc::set_alloc_error_hook`; by default the line "memory
/// allocation of {size} bytes failed" on standard error) and aborts the
/// process. Never unwinds.
[[noreturn]] TARN_EXPORT void __tarn_alloc_error_handler(tarn::usize size, tarn::usize align);
}

namespace tarn::alloc::alloc {

/// The handle over the exported entry points, the allocator of `Vec`,
/// `String`, `Box` and every other owning type. A null result is the
/// caller's to handle; `handle_alloc_error` is the usual end. Debug "Global".
/// @snippet alloc.cpp global
struct Global {
  /// A new uninitialised block for `l` (size not 0), or null.
  static u8* alloc(Layout l) { return __tarn_alloc(l.size_, l.align_); }
  /// A new zeroed block for `l` (size not 0), or null.
  static u8* alloc_zeroed(Layout l) { return __tarn_alloc_zeroed(l.size_, l.align_); }
  /// Releases `p`, allocated with layout `l`.
  static void dealloc(u8* p, Layout l) { __tarn_dealloc(p, l.size_, l.align_); }
  /// `p` (allocated with `old`) resized to `new_size` bytes at the same
  /// alignment, its contents kept up to the smaller size; null leaves `p` as
  /// it was.
  static u8* realloc(u8* p, Layout old, usize new_size) {
    return __tarn_realloc(p, old.size_, old.align_, new_size);
  }
};

/// Allocation failure that cannot be reported: runs the allocation-error
/// hook with `layout` (by default the line "memory allocation of {size}
/// bytes failed" on standard error), then aborts the process (`SIGABRT`), even
/// when the hook returns. No unwinding: `catch_unwind` cannot catch it.
[[noreturn]] TARN_EXPORT TARN_COLD void handle_alloc_error(Layout layout);

/// Releases an owned value's storage after its destructor ran; storage of
/// size 0 was never allocated and is not released.
inline void box_free(void* ptr, Layout layout) {
  if (layout.size_ != 0) __tarn_dealloc(static_cast<u8*>(ptr), layout.size_, layout.align_);
}

}  // namespace tarn::alloc::alloc

namespace tarn {
using alloc::alloc::Global;
using alloc::alloc::handle_alloc_error;
}  // namespace tarn
