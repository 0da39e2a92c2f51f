// A second thread calls process::exit(2) while main waits; the at-exit
// action must run exactly once.
#include <pthread.h>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"
#include "tarn/std/sys_common/mod.hpp"

static void* worker(void*) { tarn::std::process::exit(2); }

static int run() {
  (void)tarn::std::sys_common::at_exit([] { (void)!::write(1, "at-exit ran\n", 12); });
  pthread_t t;
  pthread_create(&t, nullptr, worker, nullptr);
  pthread_join(t, nullptr);
  return 0;
}

TARN_MAIN(run)
