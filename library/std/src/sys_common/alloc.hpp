// Internal (the code the platforms share): programs use the public modules, not this header.
// Platform-independent helpers of the system allocator.
#pragma once

#include <cstring>

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::std::sys_common::alloc {

// The alignment malloc, calloc and realloc guarantee on x86-64 for blocks at
// least this large.
inline constexpr usize MIN_ALIGN = 16;

// Allocate, copy, free: the resize for alignments realloc cannot keep. On
// failure the old block is left alone.
template <class A>
u8* realloc_fallback(A allocator, u8* ptr, Layout old_layout, usize new_size) {
  u8* fresh = allocator.alloc(Layout::from_size_align_unchecked(new_size, old_layout.align_));
  if (!fresh) return nullptr;
  usize n = old_layout.size_ < new_size ? old_layout.size_ : new_size;
  if (n != 0) ::memcpy(fresh, ptr, n);
  allocator.dealloc(ptr, old_layout);
  return fresh;
}

}  // namespace tarn::std::sys_common::alloc
