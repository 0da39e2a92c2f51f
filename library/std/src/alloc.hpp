/// @file
/// The system allocator over the C library's malloc family, and the
/// process-wide allocation-error hook.
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/primitive.hpp"

extern "C" {
/// The system allocator's allocation: `malloc` when `align` is at most 16
/// and at most `size`, else `posix_memalign`; null when there is no memory.
TARN_EXPORT tarn::u8* __tdl_alloc(tarn::usize size, tarn::usize align);
/// The system allocator's release: `free`.
TARN_EXPORT void __tdl_dealloc(tarn::u8* ptr, tarn::usize size, tarn::usize align);
/// The system allocator's resize: `realloc` where it keeps the alignment,
/// else a new block, a copy and a release; null leaves the old block as it
/// was.
TARN_EXPORT tarn::u8* __tdl_realloc(tarn::u8* ptr, tarn::usize old_size, tarn::usize align,
                                    tarn::usize new_size);
/// The system allocator's zeroed allocation: `calloc`, or an aligned block
/// cleared.
TARN_EXPORT tarn::u8* __tdl_alloc_zeroed(tarn::usize size, tarn::usize align);
/// Runs the installed allocation-error hook (or `default_alloc_error_hook`)
/// with `layout`, then aborts the process.
[[noreturn]] TARN_EXPORT void tarn_oom(tarn::Layout layout);
/// The error handler for programs without the `std` level: panics
/// "memory allocation of {size} bytes failed".
[[noreturn]] TARN_EXPORT void __tdl_oom(tarn::usize size, tarn::usize align);
}

namespace tarn::std::alloc {

/// The default system allocator over `malloc`, `calloc`, `realloc`,
/// `posix_memalign` and `free`, which `Global` forwards to. Null is its only
/// failure. Debug "System".
/// @snippet alloc.cpp global
struct System {
  /// A new uninitialised block for `l` (size not 0), or null.
  static u8* alloc(Layout l) { return __tdl_alloc(l.size_, l.align_); }
  /// A new zeroed block for `l` (size not 0), or null.
  static u8* alloc_zeroed(Layout l) { return __tdl_alloc_zeroed(l.size_, l.align_); }
  /// Releases `p`, allocated with layout `l`.
  static void dealloc(u8* p, Layout l) { __tdl_dealloc(p, l.size_, l.align_); }
  /// `p` (allocated with `old`) resized to `new_size` bytes at the same
  /// alignment, its contents kept up to the smaller size; null leaves `p` as
  /// it was.
  static u8* realloc(u8* p, Layout old, usize new_size) {
    return __tdl_realloc(p, old.size_, old.align_, new_size);
  }
};

/// What runs when an allocation fails for good (`handle_alloc_error`), with
/// the layout that failed. The process aborts when it returns.
using AllocErrorHook = void (*)(Layout);

/// Installs `hook` for the whole process, replacing the one before.
/// @snippet alloc.cpp hook
TARN_EXPORT void set_alloc_error_hook(AllocErrorHook hook);
/// The installed hook, leaving none installed, or `default_alloc_error_hook`
/// when there was none: a second call gives the default.
TARN_EXPORT AllocErrorHook take_alloc_error_hook();
/// Writes "memory allocation of {size} bytes failed" and a newline to
/// descriptor 2 (without allocating); it does not abort by itself.
TARN_EXPORT void default_alloc_error_hook(Layout layout);

}  // namespace tarn::std::alloc

/// @cond
namespace tarn::core::fmt {
template <>
struct Debug<::tarn::std::alloc::System> {
  static Result fmt(const ::tarn::std::alloc::System&, Formatter& f) { return f.write_str("System"); }
};
}  // namespace tarn::core::fmt
/// @endcond
