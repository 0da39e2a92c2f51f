// Installs its own SIGSEGV and SIGBUS handlers before the runtime starts:
// the runtime must keep them, and then gives spawned threads no alternate
// stack.
#include <csignal>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

void on_segv(int) {
  (void)!write(1, "own handler\n", 12);
  _exit(3);
}

__attribute__((constructor)) void install() {
  signal(SIGSEGV, on_segv);
  signal(SIGBUS, on_segv);
}

int run() {
  bool thread_has_altstack = true;
  (void)tarn::std::thread::spawn([&] {
    stack_t st;
    sigaltstack(nullptr, &st);
    thread_has_altstack = !(st.ss_flags & SS_DISABLE);
  }).join();
  if (thread_has_altstack) (void)!write(1, "thread altstack\n", 16);
  volatile int* p = nullptr;
  *p = 1;
  return 0;
}

}  // namespace

TARN_MAIN(run)
