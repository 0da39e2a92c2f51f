#include "tarn/std/sys_common/mod.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>

#include "tarn/std/panicking.hpp"
#include "tarn/std/sync/once.hpp"
#include "tarn/std/sys/unix/args.hpp"
#include "tarn/std/sys/unix/stack_overflow.hpp"

namespace tarn::std::sys_common {

namespace {

sync::Once CLEANUP;
// Set on the thread running the cleanup: an `exit` called from inside it
// must not wait for itself.
constinit thread_local bool CLEANING_HERE = false;

// The flush of a closed pipe at exit fails with EPIPE instead of raising
// SIGPIPE, as in a program whose entry ignores SIGPIPE: the data has no
// reader, and the exit status stays the program's.
void without_sigpipe(void (*f)()) {
  sigset_t pipe_only, old;
  ::sigemptyset(&pipe_only);
  ::sigaddset(&pipe_only, SIGPIPE);
  if (::pthread_sigmask(SIG_BLOCK, &pipe_only, &old) != 0) return f();
  sigset_t pending;
  bool was_pending = ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1;
  f();
  if (!::sigismember(&old, SIGPIPE) && !was_pending) {
    // Take the SIGPIPE the flush raised, if any, before unblocking.
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  (void)::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A program that does not enter through the runtime (a C++ `main` of its
// own) gets the cleanup when the library is unloaded at exit, so buffered
// standard output is not lost. It runs after the program's own at-exit
// handlers and static destructors; where the runtime entry or
// `process::exit` ran the cleanup already, this does nothing.
[[gnu::destructor]] void cleanup_at_exit() {
  if (CLEANUP.is_completed() || CLEANING_HERE) return;
  if (CLEANUP.state_word() == sync::once::POISONED) return;
  without_sigpipe([] {
    // A panicking at-exit action has been reported; exit goes on.
    (void)panicking::try_([] { cleanup(); });
  });
}

}  // namespace

void cleanup() {
  if (CLEANUP.is_completed()) return;
  CLEANUP.call_once([] {
    struct Mark {
      Mark() { CLEANING_HERE = true; }
      ~Mark() { CLEANING_HERE = false; }
    } mark;
    sys::unix_::args::cleanup();
    sys::unix_::stack_overflow::imp::cleanup();
    at_exit_imp::cleanup();
  });
}

}  // namespace tarn::std::sys_common
