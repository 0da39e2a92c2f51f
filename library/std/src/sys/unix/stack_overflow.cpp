#include "tarn/std/sys/unix/stack_overflow.hpp"

#include <atomic>
#include <csignal>
#include <sys/mman.h>

#include "tarn/core/panicking.hpp"
#include "tarn/std/sys/unix/thread.hpp"
#include "tarn/std/sys_common/thread_info.hpp"
#include "tarn/std/sys_common/util.hpp"

namespace tarn::std::sys::unix_::stack_overflow {

namespace {

bool NEED_ALTSTACK = false;  // written only during start-up
void* MAIN_ALTSTACK = nullptr;

void signal_handler(int signum, siginfo_t* info, void*) {
  // A thread with no recorded guard gets the empty range [0, 0), which contains no address, so its
  // fault takes the default path.
  thread::guard::Guard guard = sys_common::thread_info::stack_guard().unwrap_or(thread::guard::Guard{});
  usize addr = reinterpret_cast<usize>(info->si_addr);
  if (guard.contains(addr)) {
    sys_common::util::report_overflow();
    sys_common::util::abort_str("stack overflow");
  }
  // Not ours: with the default action back, the faulting instruction runs
  // again and ends the process as usual.
  struct sigaction dfl;
  __builtin_memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  ::sigaction(signum, &dfl, nullptr);
}

// Alternate stacks of threads that have ended, kept for the next threads:
// mapping, protecting and unmapping one per thread would cost three system
// calls each time, and the unmapping a flush of every core running this
// process. A slot holds a stack's usable start, or null.
constexpr usize SPARE_SLOTS = 16;
::std::atomic<void*> SPARE[SPARE_SLOTS];

void* take_spare() {
  for (auto& slot : SPARE)
    if (slot.load(::std::memory_order_relaxed) != nullptr)
      if (void* sp = slot.exchange(nullptr, ::std::memory_order_acquire)) return sp;
  return nullptr;
}

bool keep_spare(void* sp) {
  for (auto& slot : SPARE) {
    void* empty = nullptr;
    if (slot.compare_exchange_strong(empty, sp, ::std::memory_order_release, ::std::memory_order_relaxed))
      return true;
  }
  return false;
}

// Makes `sp` this thread's alternate stack; `old` receives the one it
// replaces. False when the system refused.
bool install(void* sp, stack_t* old) {
  stack_t st;
  st.ss_sp = sp;
  st.ss_flags = 0;
  st.ss_size = SIGSTKSZ_BYTES;
  return ::sigaltstack(&st, old) == 0;
}

void* map_stack() {
  usize page = thread::guard::page_size();
  void* map = ::mmap(nullptr, SIGSTKSZ_BYTES + page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) core::panicking::panic("failed to allocate an alternative stack");
  if (::mprotect(map, page, PROT_NONE) != 0)
    core::panicking::panic("failed to set up alternative stack guard page");
  void* sp = static_cast<u8*>(map) + page;
  install(sp, nullptr);
  return sp;
}

// False when the system refused: this thread is running on the stack.
bool disable() {
  stack_t st;
  st.ss_sp = nullptr;
  st.ss_flags = SS_DISABLE;
  st.ss_size = SIGSTKSZ_BYTES;
  return ::sigaltstack(&st, nullptr) == 0;
}

// Whether `data` is the calling thread's alternate stack now.
bool installed_here(void* data) {
  stack_t cur;
  __builtin_memset(&cur, 0, sizeof cur);
  if (::sigaltstack(nullptr, &cur) != 0) return false;
  return (cur.ss_flags & SS_DISABLE) == 0 && cur.ss_sp == data;
}

void unmap(void* data) {
  usize page = thread::guard::page_size();
  ::munmap(static_cast<u8*>(data) - page, SIGSTKSZ_BYTES + page);
}

// A stack still installed (or in use) stays mapped: a signal would land on
// whatever took its addresses.
void release(void* data) {
  if (data == nullptr) return;
  if (disable()) unmap(data);
}

// A thread's stack, once this thread no longer uses it, goes to the spares
// (or is unmapped when they are full).
void retire(void* data) {
  if (data == nullptr) return;
  if (!disable()) return;
  if (!keep_spare(data)) unmap(data);
}

}  // namespace

Handler Handler::new_() {
  if (!NEED_ALTSTACK) return null();
  if (void* sp = take_spare()) {
    // Installing a spare tells in the same call whether the thread had one.
    stack_t old;
    __builtin_memset(&old, 0, sizeof old);
    bool installed = install(sp, &old);
    if (installed && (old.ss_flags & SS_DISABLE) != 0) return Handler(sp);
    // Someone already gave this thread an alternate stack: it goes back.
    if (installed) ::sigaltstack(&old, nullptr);
    if (!keep_spare(sp)) unmap(sp);
    return null();
  }
  stack_t cur;
  __builtin_memset(&cur, 0, sizeof cur);
  ::sigaltstack(nullptr, &cur);
  // Someone already gave this thread an alternate stack: keep it.
  if ((cur.ss_flags & SS_DISABLE) == 0) return null();
  return Handler(map_stack());
}

Handler::~Handler() { retire(data_); }

namespace imp {

void init() {
  struct sigaction action;
  __builtin_memset(&action, 0, sizeof action);
  for (int sig : {SIGSEGV, SIGBUS}) {
    ::sigaction(sig, nullptr, &action);
    // Someone else's handler stays in place.
    if (action.sa_handler == SIG_DFL) {
      // An overflowed stack has no room for the handler's frame, hence SA_ONSTACK.
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      action.sa_sigaction = signal_handler;
      ::sigaction(sig, &action, nullptr);
      NEED_ALTSTACK = true;
    }
  }
  // Owned by MAIN_ALTSTACK until cleanup.
  MAIN_ALTSTACK = Handler::new_().into_raw();
}

void cleanup() {
  void* data = MAIN_ALTSTACK;
  // Only the initial thread can take its stack down; run elsewhere (an exit
  // from another thread), clean-up leaves it to the initial thread, which
  // may still overflow before the process ends.
  if (data == nullptr || !installed_here(data)) return;
  MAIN_ALTSTACK = nullptr;
  release(data);
}

bool need_altstack() { return NEED_ALTSTACK; }

}  // namespace imp

}  // namespace tarn::std::sys::unix_::stack_overflow
