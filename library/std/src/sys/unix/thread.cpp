#include "tarn/std/sys/unix/thread.hpp"

#include <cerrno>
#include <climits>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

extern "C" void* __libc_stack_end;  // the loader's record of the initial stack pointer

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/sys/unix/assert.hpp"
#include "tarn/std/sys/unix/stack_overflow.hpp"
#include "tarn/std/sys/unix/weak.hpp"

namespace tarn::std::sys::unix_::thread {

namespace {

weak::Weak PTHREAD_GET_MINSTACK("__pthread_get_minstack");

void* thread_start(void* arg) {
  // Declared before `f` and so destroyed after it: the alternate stack covers both the callable's
  // run and its destruction.
  stack_overflow::Handler handler = stack_overflow::Handler::new_();
  // Moved onto this stack so that the box can be freed before the call rather than held while the
  // thread runs.
  BoxFnOnce<void()> f = static_cast<BoxFnOnce<void()>&&>(*static_cast<BoxFnOnce<void()>*>(arg));
  Box<BoxFnOnce<void()>>::from_raw(static_cast<BoxFnOnce<void()>*>(arg));  // frees the slot
  f.call_once();
  return nullptr;
}

usize page_size_now() { return static_cast<usize>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

usize Thread::min_stack_size(const pthread_attr_t* attr) {
  Option<void*> f = PTHREAD_GET_MINSTACK.get();
  // Without this symbol the fixed minimum below is used. Where glibc provides it, the figure also
  // allows for static thread-local storage, which is carved out of the thread's stack.
  if (f.is_some()) {
    using Fn = usize (*)(const pthread_attr_t*);
    return reinterpret_cast<Fn>(*f)(attr);
  }
  return 16384;  // PTHREAD_STACK_MIN
}

Result<Thread, i32> Thread::new_(usize stack, BoxFnOnce<void()> start) {
  Box<BoxFnOnce<void()>> boxed = Box<BoxFnOnce<void()>>::new_(static_cast<BoxFnOnce<void()>&&>(start));
  pthread_attr_t attr;
  __builtin_memset(&attr, 0, sizeof attr);
  assert_eq_i64(::pthread_attr_init(&attr), 0);

  usize min = min_stack_size(&attr);
  usize stack_size = stack > min ? stack : min;
  int r = ::pthread_attr_setstacksize(&attr, stack_size);
  if (r != 0) {
    // Some C libraries insist on whole pages.
    assert_eq_i64(r, EINVAL);
    usize page = page_size_now();
    // Rounds up to a whole page: with 4096-byte pages, 20000 becomes 24095 / 4096 * 4096 = 20480.
    stack_size = (stack_size + page - 1) / page * page;
    assert_eq_i64(::pthread_attr_setstacksize(&attr, stack_size), 0);
  }

  pthread_t native;
  // From here no destructor frees the box: either `thread_start` takes it over or the failure
  // branch below does.
  BoxFnOnce<void()>* raw = boxed.into_raw();
  int created = ::pthread_create(&native, &attr, thread_start, raw);
  assert_eq_i64(::pthread_attr_destroy(&attr), 0);
  if (created != 0) {
    // The thread never ran: the callable is released here.
    Box<BoxFnOnce<void()>>::from_raw(raw);
    return Err(created);
  }
  return Ok(Thread(native));
}

Thread::~Thread() {
  if (live_) (void)::pthread_detach(id_);
}

void Thread::join() && {
  live_ = false;
  int r = ::pthread_join(id_, nullptr);
  // The OS error's Display form follows once errors format.
  if (r != 0)
    core::panicking::panic_fmt(
        format_args("failed to join thread: {}", io::error::Error::from_raw_os_error(r)), Location::caller());
}

void Thread::set_name(const char* cname) { (void)::prctl(PR_SET_NAME, cname, 0, 0, 0); }

void Thread::sleep(core::time::Duration dur) {
  u64 secs = dur.as_secs();
  i64 nsecs = dur.subsec_nanos();
  while (secs > 0 || nsecs > 0) {
    timespec ts;
    // An unsigned second count can exceed what the signed field holds; the excess stays in `secs`
    // for later rounds.
    u64 chunk = secs < static_cast<u64>(INT64_MAX) ? secs : static_cast<u64>(INT64_MAX);
    ts.tv_sec = static_cast<time_t>(chunk);
    ts.tv_nsec = nsecs;
    secs -= chunk;
    // `ts` is both request and remainder: a 5 s sleep interrupted after 2 s leaves 3 s in it,
    // which goes back into `secs` and `nsecs` for the next round.
    if (::nanosleep(&ts, &ts) == -1) {
      assert_eq_i64(errno, EINTR);
      // Interrupted: sleep the remainder.
      secs += static_cast<u64>(ts.tv_sec);
      nsecs = ts.tv_nsec;
    } else {
      nsecs = 0;
    }
  }
}

void Thread::yield_now() { (void)::sched_yield(); }

namespace guard {

namespace {
usize PAGE_SIZE = 0;
}

usize page_size() { return PAGE_SIZE != 0 ? PAGE_SIZE : page_size_now(); }

namespace {

// The initial thread's lowest stack address as the C library reports it,
// without its reading of /proc/self/maps (a file the kernel writes out line
// by line, nine system calls here): the C library takes the top of the
// mapping that holds the initial stack pointer, minus the stack limit, less
// what lies above that pointer. The kernel puts the program's file name
// (the auxiliary vector's AT_EXECFN) at the very top of that mapping, with
// one pointer-sized zero after it. Nothing when any part is not as expected;
// the caller then asks the C library.
Option<usize> initial_stack_low(usize page) {
  rlimit rl;
  if (::getrlimit(RLIMIT_STACK, &rl) != 0) return None;
  // An unlimited (or huge) limit ends the stack at the mapping below it,
  // which only the maps file tells; a finite limit keeps other mappings at
  // least that far away (the kernel's gap below the stack).
  if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur >= (rlim_t{1} << 40)) return None;
  const char* execfn = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  usize sp = reinterpret_cast<usize>(__libc_stack_end);
  if (execfn == nullptr || sp == 0) return None;
  usize top = reinterpret_cast<usize>(execfn) + __builtin_strlen(execfn) + 1 + sizeof(void*);
  usize stack_end = (sp & ~(page - 1)) + page;
  if (top % page != 0 || top < stack_end || top - stack_end > rl.rlim_cur) return None;
  usize size = (static_cast<usize>(rl.rlim_cur) - (top - stack_end)) & ~(page - 1);
  if (size > stack_end) return None;
  return Some(stack_end - size);
}

}  // namespace

Option<Guard> init() {
  PAGE_SIZE = page_size_now();
  if (PAGE_SIZE == 0) core::panicking::panic("assertion failed: page_size != 0");
  if (Option<usize> low = initial_stack_low(PAGE_SIZE); low.is_some()) {
    usize stackaddr = *low;  // already a page multiple
    return Some(Guard{stackaddr - PAGE_SIZE, stackaddr});
  }
  pthread_attr_t attr;
  __builtin_memset(&attr, 0, sizeof attr);
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  void* addr = nullptr;
  usize size = 0;
  assert_eq_i64(::pthread_attr_getstack(&attr, &addr, &size), 0);
  assert_eq_i64(::pthread_attr_destroy(&attr), 0);
  usize stackaddr = reinterpret_cast<usize>(addr);
  usize rem = stackaddr % PAGE_SIZE;
  if (rem != 0) stackaddr += PAGE_SIZE - rem;
  // The kernel's own guard gap lies just below the usable stack.
  return Some(Guard{stackaddr - PAGE_SIZE, stackaddr});
}

Option<Guard> current() {
  pthread_attr_t attr;
  __builtin_memset(&attr, 0, sizeof attr);
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  usize guardsize = 0;
  assert_eq_i64(::pthread_attr_getguardsize(&attr, &guardsize), 0);
  // A guard size of zero panics, whereas unreadable attributes merely give None.
  if (guardsize == 0) core::panicking::panic("there is no guard page");
  void* addr = nullptr;
  usize size = 0;
  assert_eq_i64(::pthread_attr_getstack(&attr, &addr, &size), 0);
  // A reported start of 0x10000 with a 4096-byte guard gives [0xf000, 0x11000), which covers both
  // placements.
  usize stackaddr = reinterpret_cast<usize>(addr);
  assert_eq_i64(::pthread_attr_destroy(&attr), 0);
  // The C library may put its guard below or inside the reported stack.
  return Some(Guard{stackaddr - guardsize, stackaddr + guardsize});
}

}  // namespace guard

}  // namespace tarn::std::sys::unix_::thread
