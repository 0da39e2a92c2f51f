/*
 * Backs the library's heap with the C allocator and reports allocations that fail. Two families of
 * exported functions share the same inline bodies, which use malloc, calloc or realloc where those
 * align well enough and posix_memalign or a copying fallback elsewhere. Blocks from both paths are
 * released with free. A failed request returns null; tarn_oom runs the hook kept in one
 * process-wide atomic, or the default one, and aborts.
 */
#include "tarn/std/alloc.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/process.hpp"
#include "tarn/std/sys_common/alloc.hpp"
#include "tarn/std/sys_common/util.hpp"

namespace tarn::std::alloc {

namespace {
::std::atomic<AllocErrorHook> HOOK{nullptr};
}

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.store(hook, ::std::memory_order_seq_cst); }

AllocErrorHook take_alloc_error_hook() {
  // Reading and clearing in one step keeps two callers from both receiving the same installed
  // hook.
  AllocErrorHook h = HOOK.exchange(nullptr, ::std::memory_order_seq_cst);
  return h ? h : default_alloc_error_hook;
}

// Fills the buffer from its end backwards, so the digit count need not be known first. For size 64
// the tail starts at offset 66, the digits at 64 and the head at 43, giving 37 bytes. The largest
// 64-bit size needs 21 + 20 + 14 = 55 of the 80 bytes.
void default_alloc_error_hook(Layout layout) {
  char buf[80];
  char* end = buf + sizeof buf;
  const char tail[] = " bytes failed\n";
  end -= sizeof tail - 1;
  ::memcpy(end, tail, sizeof tail - 1);
  char* start = sys_common::util::write_decimal(layout.size_, end);
  const char head[] = "memory allocation of ";
  start -= sizeof head - 1;
  ::memcpy(start, head, sizeof head - 1);
  sys_common::util::dumb_write(Str(start, static_cast<usize>(buf + sizeof buf - start)));
}

}  // namespace tarn::std::alloc

using namespace tarn;
using tarn::std::sys_common::alloc::MIN_ALIGN;

namespace {

// The block for an over-aligned or tiny request. posix_memalign wants at
// least pointer alignment.
u8* aligned_malloc(usize size, usize align) {
  void* out = nullptr;
  if (::posix_memalign(&out, align > 8 ? align : 8, size) != 0) return nullptr;
  return static_cast<u8*>(out);
}

[[noreturn]] void tg_oom(usize size, usize align) {
  tarn_oom(Layout::from_size_align_unchecked(size, align));
}

// The system allocator's bodies. Exported names call these directly, so no
// call inside the library goes through the PLT.
inline u8* sys_alloc(usize size, usize align) {
  // malloc may align a small block only as far as its size needs, so 8 bytes at alignment 16 take
  // the aligned path while 32 bytes at 16 do not.
  if (align <= MIN_ALIGN && align <= size) [[likely]]
    return static_cast<u8*>(::malloc(size));
  return aligned_malloc(size, align);
}

inline u8* sys_alloc_zeroed(usize size, usize align) {
  if (align <= MIN_ALIGN && align <= size) [[likely]]
    return static_cast<u8*>(::calloc(size, 1));
  u8* p = aligned_malloc(size, align);
  if (p) ::memset(p, 0, size);
  return p;
}

inline u8* sys_realloc(u8* ptr, usize old_size, usize align, usize new_size) {
  // Tests the new size because realloc may move the block and promises no more alignment than
  // malloc; shrinking 64 bytes to 8 at alignment 16 uses the fallback.
  if (align <= MIN_ALIGN && align <= new_size) [[likely]]
    return static_cast<u8*>(::realloc(ptr, new_size));
  return tarn::std::sys_common::alloc::realloc_fallback(
      tarn::std::alloc::System{}, ptr, Layout::from_size_align_unchecked(old_size, align),
      new_size);
}

}  // namespace

extern "C" {

u8* __tdl_alloc(usize size, usize align) { return sys_alloc(size, align); }
u8* __tdl_alloc_zeroed(usize size, usize align) { return sys_alloc_zeroed(size, align); }
void __tdl_dealloc(u8* ptr, usize, usize) { ::free(ptr); }
u8* __tdl_realloc(u8* ptr, usize old_size, usize align, usize new_size) {
  return sys_realloc(ptr, old_size, align, new_size);
}

u8* __tarn_alloc(usize size, usize align) { return sys_alloc(size, align); }
void __tarn_dealloc(u8* ptr, usize, usize) { ::free(ptr); }
u8* __tarn_realloc(u8* ptr, usize old_size, usize align, usize new_size) {
  return sys_realloc(ptr, old_size, align, new_size);
}
u8* __tarn_alloc_zeroed(usize size, usize align) { return sys_alloc_zeroed(size, align); }
void __tarn_alloc_error_handler(usize size, usize align) { tg_oom(size, align); }

void tarn_oom(Layout layout) {
  // Loads without clearing, so the hook stays installed for other threads that fail at the same
  // time.
  tarn::std::alloc::AllocErrorHook h = tarn::std::alloc::HOOK.load(::std::memory_order_seq_cst);
  (h ? h : tarn::std::alloc::default_alloc_error_hook)(layout);
  tarn::std::process::abort();
}

void __tdl_oom(usize size, usize) {
  tarn::core::panicking::panic_fmt(tarn::format_args("memory allocation of {} bytes failed", size),
                                   Location::caller());
}

}  // extern "C"
