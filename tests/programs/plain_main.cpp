// A C++ program with its own `main`, not entering through the runtime.
// argv[1] picks what it does before returning; every mode that prints ends
// without a newline, so only the cleanup at exit can flush it.
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tarn/std.hpp"
#include "tarn/std/sys_common/mod.hpp"

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Tells the test each time the at-exit queue runs.
void note_cleanup() {
  (void)tarn::std::sys_common::at_exit([] { (void)!::write(2, "cleanup\n", 8); });
}

struct PrintsWhenDestroyed {
  ~PrintsWhenDestroyed() { tarn::print(" destroyed"); }
};

pthread_mutex_t never = PTHREAD_MUTEX_INITIALIZER;
void* blocked(void*) {
  tarn::print("thread ");
  pthread_mutex_lock(&never);  // held by main: waits until the process ends
  return nullptr;
}
void* printing(void*) {
  for (;;) tarn::print("x");
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "partial";
  note_cleanup();
  if (is(mode, "partial")) {
    tarn::print("partial");
  } else if (is(mode, "process-exit")) {
    tarn::print("partial");
    tarn::std::process::exit(3);
  } else if (is(mode, "late")) {
    // The program's own handlers run first; what they print is flushed too.
    std::atexit([] { tarn::print(" at-exit"); });
    static PrintsWhenDestroyed d;
    tarn::print("partial");
  } else if (is(mode, "blocked-thread")) {
    pthread_mutex_lock(&never);
    pthread_t t;
    pthread_create(&t, nullptr, blocked, nullptr);
    ::usleep(10000);
    tarn::print("partial");
  } else if (is(mode, "printing-thread")) {
    pthread_t t;
    pthread_create(&t, nullptr, printing, nullptr);
    tarn::print("partial");
  } else if (is(mode, "name")) {
    auto name = tarn::std::thread::current().name();
    if (name.is_some())
      tarn::print("named");
    else
      tarn::print("unnamed");
  } else if (is(mode, "line")) {
    tarn::println("line");
  } else if (is(mode, "panic")) {
    tarn::panic("outside any catcher");
  }
  return 0;
}
