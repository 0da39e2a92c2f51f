#include "std/src/panicking.hpp"

#include "panic_unwind/src/lib.hpp"

extern "C" tarn::i32 __tarn_try(void (*f)(void*), void* data, void (*catch_fn)(void*, void*));

namespace tarn::std::panicking {

namespace {

// Fast thread-local storage: the library is loaded with the program, so its
// slots live in the static TLS block.
#define TARN_FAST_TLS thread_local __attribute__((tls_model("initial-exec")))

TARN_FAST_TLS usize LOCAL_PANIC_COUNT = 0;
// Catchers active on this thread. With none, a raise could only end in
// foreign code or at the end of the stack, so the panic is not started.
TARN_FAST_TLS usize ACTIVE_CATCHERS = 0;

}  // namespace

namespace panic_count {

::std::atomic<usize> GLOBAL_PANIC_COUNT{0};

usize increase() {
  GLOBAL_PANIC_COUNT.fetch_add(1, ::std::memory_order_relaxed);
  return ++LOCAL_PANIC_COUNT;
}

usize decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, ::std::memory_order_relaxed);
  return --LOCAL_PANIC_COUNT;
}

usize get() { return LOCAL_PANIC_COUNT; }

bool is_zero_slow_path() { return LOCAL_PANIC_COUNT == 0; }

}  // namespace panic_count

bool catcher_active() { return ACTIVE_CATCHERS != 0; }

i32 try_raw(void (*f)(void*), void* data, void (*catch_fn)(void*, void*)) {
  ++ACTIVE_CATCHERS;
  i32 caught = __tarn_try(f, data, catch_fn);
  --ACTIVE_CATCHERS;
  return caught;
}

AnyRaw cleanup(void* exception) {
  AnyRaw payload = __tarn_panic_cleanup(exception);
  panic_count::decrease();
  return payload;
}

}  // namespace tarn::std::panicking
