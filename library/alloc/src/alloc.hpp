// The global heap: the exported allocation entry points that compiled code
// calls, the `Global` handle over them, and the never-returning failure path.
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/primitive.hpp"

extern "C" {
// A new uninitialised block, or null.
TARN_EXPORT tarn::u8* __tarn_alloc(tarn::usize size, tarn::usize align);
TARN_EXPORT void __tarn_dealloc(tarn::u8* ptr, tarn::usize size, tarn::usize align);
// The resized block, or null with the old block untouched.
TARN_EXPORT tarn::u8* __tarn_realloc(tarn::u8* ptr, tarn::usize old_size, tarn::usize align,
                                     tarn::usize new_size);
TARN_EXPORT tarn::u8* __tarn_alloc_zeroed(tarn::usize size, tarn::usize align);
[[noreturn]] TARN_EXPORT void __tarn_alloc_error_handler(tarn::usize size, tarn::usize align);
}

namespace tarn::alloc::alloc {

// The handle over the exported entry points. Debug "Global".
struct Global {
  static u8* alloc(Layout l) { return __tarn_alloc(l.size_, l.align_); }
  static u8* alloc_zeroed(Layout l) { return __tarn_alloc_zeroed(l.size_, l.align_); }
  static void dealloc(u8* p, Layout l) { __tarn_dealloc(p, l.size_, l.align_); }
  static u8* realloc(u8* p, Layout old, usize new_size) {
    return __tarn_realloc(p, old.size_, old.align_, new_size);
  }
};

// Allocation failure that cannot be reported: the hook, then abort.
[[noreturn]] TARN_EXPORT TARN_COLD void handle_alloc_error(Layout layout);

// Releases an owned value's storage after its destructor ran; storage of size
// 0 was never allocated and is not released.
inline void box_free(void* ptr, Layout layout) {
  if (layout.size_ != 0) __tarn_dealloc(static_cast<u8*>(ptr), layout.size_, layout.align_);
}

}  // namespace tarn::alloc::alloc

namespace tarn {
using alloc::alloc::Global;
using alloc::alloc::handle_alloc_error;
}  // namespace tarn
