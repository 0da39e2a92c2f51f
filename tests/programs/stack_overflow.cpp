// Faults for the overflow handler, chosen by argv[1]: "main" recursion on
// the initial thread, "worker"/"unnamed" recursion on a spawned thread, "null"
// a write through a null pointer, "altstack" reports whether a spawned
// thread's alternate stack is released when it ends.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

// Each frame keeps a buffer live so the recursion cannot become a loop; the
// opaque limit keeps the compiler from calling it infinite.
volatile int limit = 1 << 30;
int recurse(int depth) {
  volatile char buf[512];
  buf[0] = static_cast<char>(depth);
  if (depth == limit) return 0;
  return recurse(depth + 1) + buf[0];
}

int run(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (!strcmp(mode, "main")) return recurse(0);
  if (!strcmp(mode, "worker") || !strcmp(mode, "unnamed")) {
    tarn::std::thread::Builder b;
    if (!strcmp(mode, "worker")) b = static_cast<tarn::std::thread::Builder&&>(b).name(tarn::String::from("worker"));
    auto h = static_cast<tarn::std::thread::Builder&&>(b).spawn([] { return recurse(0); });
    (void)static_cast<decltype(h)&&>(h).value().join();
    return 0;
  }
  if (!strcmp(mode, "null")) {
    volatile int* p = nullptr;
    *p = 1;
    return 0;
  }
  if (!strcmp(mode, "altstack")) {
    void* sp = nullptr;
    (void)tarn::std::thread::spawn([&] {
      stack_t st;
      sigaltstack(nullptr, &st);
      if (!(st.ss_flags & SS_DISABLE)) sp = st.ss_sp;
    }).join();
    if (sp == nullptr) {
      puts("no altstack");
      return 1;
    }
    unsigned char vec;
    long page = sysconf(_SC_PAGESIZE);
    bool gone = mincore(static_cast<char*>(sp) - page, 1, &vec) == -1 && errno == ENOMEM;
    puts(gone ? "released" : "still mapped");
    return 0;
  }
  return 2;
}

int g_argc;
char** g_argv;
int entry() { return run(g_argc, g_argv); }

}  // namespace

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  return tarn::rt::lang_start(entry, argc, argv);
}
