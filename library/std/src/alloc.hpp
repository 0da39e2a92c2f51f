// The system allocator over the C library's malloc family, and the
// process-wide allocation-error hook.
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/primitive.hpp"

extern "C" {
TARN_EXPORT tarn::u8* __tdl_alloc(tarn::usize size, tarn::usize align);
TARN_EXPORT void __tdl_dealloc(tarn::u8* ptr, tarn::usize size, tarn::usize align);
TARN_EXPORT tarn::u8* __tdl_realloc(tarn::u8* ptr, tarn::usize old_size, tarn::usize align,
                                    tarn::usize new_size);
TARN_EXPORT tarn::u8* __tdl_alloc_zeroed(tarn::usize size, tarn::usize align);
// Runs the hook (or the default one) with `layout`, then aborts.
[[noreturn]] TARN_EXPORT void tarn_oom(tarn::Layout layout);
// The panicking error handler for programs without the `std` level.
[[noreturn]] TARN_EXPORT void __tdl_oom(tarn::usize size, tarn::usize align);
}

namespace tarn::std::alloc {

// The default system allocator. Debug "System".
struct System {
  static u8* alloc(Layout l) { return __tdl_alloc(l.size_, l.align_); }
  static u8* alloc_zeroed(Layout l) { return __tdl_alloc_zeroed(l.size_, l.align_); }
  static void dealloc(u8* p, Layout l) { __tdl_dealloc(p, l.size_, l.align_); }
  static u8* realloc(u8* p, Layout old, usize new_size) {
    return __tdl_realloc(p, old.size_, old.align_, new_size);
  }
};

using AllocErrorHook = void (*)(Layout);

TARN_EXPORT void set_alloc_error_hook(AllocErrorHook hook);
// The installed hook (leaving none), or the default one.
TARN_EXPORT AllocErrorHook take_alloc_error_hook();
// "memory allocation of {size} bytes failed\n" on descriptor 2; no abort.
TARN_EXPORT void default_alloc_error_hook(Layout layout);

}  // namespace tarn::std::alloc

namespace tarn::core::fmt {
template <>
struct Debug<::tarn::std::alloc::System> {
  static Result fmt(const ::tarn::std::alloc::System&, Formatter& f) { return f.write_str("System"); }
};
}  // namespace tarn::core::fmt
