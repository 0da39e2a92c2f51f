// A debugger stops a panic before unwinding by the symbol `tarn_panic`
// alone, with or without debug information: every way into a panic raises
// from that function's own frame.
#include <dlfcn.h>
#include <unwind.h>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

extern "C" void tarn_test_watch_frame(void (*f)(void*), void* data);

namespace {

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;

void* TARN_PANIC = nullptr;
bool seen = false;

// Whether the stack holds a frame of `tarn_panic` itself, not one inlined
// into another function (the unwinder knows only real frames).
_Unwind_Reason_Code look(_Unwind_Context* ctx, void*) {
  int before = 0;
  uintptr_t ip = _Unwind_GetIPInfo(ctx, &before);
  if (ip != 0 && _Unwind_FindEnclosingFunction(reinterpret_cast<void*>(ip - (before ? 0 : 1))) == TARN_PANIC)
    seen = true;
  return _URC_NO_REASON;
}

}  // namespace

extern "C" _Unwind_Reason_Code tarn_test_watch_personality(int, _Unwind_Action actions, _Unwind_Exception_Class,
                                                           _Unwind_Exception*, _Unwind_Context*) {
  // The search phase runs on top of the raising frames.
  if ((actions & _UA_SEARCH_PHASE) != 0) _Unwind_Backtrace(look, nullptr);
  return _URC_CONTINUE_UNWIND;
}

namespace {

TEST(PanicEntry, EveryPanicRaisesFromTheTarnPanicFrame) {
  TARN_PANIC = ::dlsym(RTLD_DEFAULT, "tarn_panic");
  ASSERT_NE(TARN_PANIC, nullptr);
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  struct Case {
    const char* name;
    void (*raise)(void*);
  };
  const Case cases[] = {
      {"literal", [](void*) { tarn::core::panicking::panic("literal"); }},
      {"formatted", [](void*) { tarn::panic("formatted {}", 1); }},
      {"bounds", [](void*) { tarn::core::panicking::panic_bounds_check(3, 2); }},
      {"unwrap", [](void*) { (void)Option<int>(None).unwrap(); }},
      {"payload", [](void*) { panicking::begin_panic(7); }},
      {"resume", [](void*) { panic::resume_unwind(tarn::BoxAny::new_(7)); }},
  };
  for (const Case& c : cases) {
    seen = false;
    auto r = panic::catch_unwind([&] { tarn_test_watch_frame(c.raise, nullptr); });
    EXPECT_TRUE(r.is_err()) << c.name;
    EXPECT_TRUE(seen) << c.name << ": no frame of tarn_panic while the panic was raised";
  }
  (void)panicking::take_hook();
}

}  // namespace
