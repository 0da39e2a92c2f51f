// Panics as a whole process shows them; argv[1] picks the scenario.
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "support/thread_state.hpp"
#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;
using tarn::Str;

// Goes straight to descriptor 1, past the library's stdout buffer, so this text comes out ahead of
// the buffered "started".
void say(const char* s) { (void)!::write(1, s, strlen(s)); }

// Destructors are implicitly noexcept; without `noexcept(false)` a panic leaving this one would
// end in std::terminate.
struct PanicsWhenDropped {
  ~PanicsWhenDropped() noexcept(false) { tarn::core::panicking::panic("second"); }
};

struct SetsHookWhenDropped {
  ~SetsHookWhenDropped() noexcept(false) { panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {})); }
};

// Needs no return statement only because the panic never returns.
void* panic_without_catcher(void*) { tarn::core::panicking::panic("nobody catches this"); }

void* panic_in_catcher(void*) {
  auto r = panic::catch_unwind([] { tarn::core::panicking::panic("in a thread"); });
  say(r.is_err() ? "caught in thread\n" : "not caught\n");
  return nullptr;
}

// Kernel thread id of the thread in swap_hook, zero until it has started; atomic because the hook
// polls it from the panicking thread.
std::atomic<pid_t> hook_writer{0};

using support::asleep;

// Waits for the hook lock: the panicking thread's hook holds it for reading.
void* swap_hook(void*) {
  // Must be stored before set_hook, which blocks: the hook waits for a nonzero id and then for
  // that thread to sleep.
  hook_writer = static_cast<pid_t>(::syscall(SYS_gettid));
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  return nullptr;
}

// Uses bare pthreads, so the library's thread Builder adds neither a name nor a catcher around
// `f`.
void run_thread(void* (*f)(void*)) {
  pthread_t t;
  pthread_create(&t, nullptr, f, nullptr);
  pthread_join(t, nullptr);
}

// The modes are independent tests: one that survives its scenario falls through to the final
// return 0, as does an unknown mode.
int run() {
  auto args = tarn::env::args_os();
  (void)args.next();
  auto arg = args.next().unwrap().into_vec();
  // Borrows the bytes of `arg`, which must therefore outlive `mode`.
  Str mode = Str(arg.as_ptr(), arg.len());
  // Line-buffered and without a newline: only the exit path's flush writes it.
  (void)tarn::std::io::stdout().write_all(Str("started").as_bytes());
  if (mode == Str("literal")) tarn::core::panicking::panic("boom");
  if (mode == Str("payload")) panicking::begin_panic(42);
  if (mode == Str("resume")) panic::resume_unwind(tarn::BoxAny::new_(7));
  if (mode == Str("twice")) {
    // Each panic is caught before the next starts, so they never nest; status 3 shows that control
    // got past both.
    for (int i = 0; i < 2; ++i) (void)panic::catch_unwind([] { tarn::core::panicking::panic("again"); });
    return 3;
  }
  if (mode == Str("drop_panics")) {
    // Destroyed while "first" unwinds, so "second" starts during that unwinding.
    PanicsWhenDropped d;
    tarn::core::panicking::panic("first");
  }
  if (mode == Str("set_hook_while_panicking")) {
    SetsHookWhenDropped d;
    tarn::core::panicking::panic("first");
  }
  if (mode == Str("hook_panics")) {
    panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {
      say("hook ran\n");
      tarn::core::panicking::panic("from the hook");
    }));
    tarn::core::panicking::panic("first");
  }
  if (mode == Str("hook_reenters_past_writer")) {
    panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {
      // Static, so it counts across runs of the hook: the first panic makes it 1 and starts the
      // writer, the nested one makes it 2 and goes straight to "hook 2".
      static int calls = 0;
      if (++calls == 1) {
        pthread_t t;
        // Never joined: the writer waits for the lock this hook holds, so a join here would
        // deadlock.
        pthread_create(&t, nullptr, swap_hook, nullptr);
        while (hook_writer.load() == 0 || !asleep(hook_writer.load())) sched_yield();
        say("hook 1, a writer waits\n");
        // The double panic runs this hook again, under a second read lock.
        tarn::core::panicking::panic("from the hook");
      }
      say("hook 2\n");
    }));
    tarn::core::panicking::panic("first");
  }
  // Throws a plain int, not a panic of the library, through catch_unwind.
  if (mode == Str("foreign")) (void)panic::catch_unwind([] { throw 1; });
  if (mode == Str("swallow")) {
    try {
      tarn::core::panicking::panic("swallowed");
    } catch (...) {
    }
  }
  if (mode == Str("no_catcher")) run_thread(panic_without_catcher);
  if (mode == Str("unnamed")) run_thread(panic_in_catcher);
  if (mode == Str("spawned") || mode == Str("named")) {
    auto builder = tarn::std::thread::Builder();
    // `name` consumes the builder, so it is moved in and the result assigned back.
    if (mode == Str("named")) builder = static_cast<tarn::std::thread::Builder&&>(builder).name(tarn::String::from("worker"));
    auto h = static_cast<tarn::std::thread::Builder&&>(builder).spawn([] { tarn::core::panicking::panic("in a spawned thread"); });
    auto joined = static_cast<decltype(h)&&>(h).value().join();
    say(joined.is_err() ? "\njoined: panicked\n" : "\njoined: returned\n");
  }
  return 0;
}

}  // namespace

TARN_MAIN(run)
