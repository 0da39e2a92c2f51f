// Writes just inside ("inside") or just below ("below") the page under the
// initial thread's stack as the C library reports it (pthread_getattr_np):
// inside must be reported as main's stack overflow, below must be a plain
// fault. With "limit N" first (bytes, or "unlimited") it sets the stack limit
// and runs itself again, since the limit shapes the stack at exec.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

const char* g_where = "";

int run() {
  pthread_attr_t a;
  if (pthread_getattr_np(pthread_self(), &a) != 0) {
    printf("no attributes\n");
    return 1;
  }
  void* addr = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&a, &addr, &size);
  pthread_attr_destroy(&a);
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t low = (reinterpret_cast<size_t>(addr) + page - 1) / page * page;
  size_t target = strcmp(g_where, "inside") == 0 ? low - 1 : low - page - 1;
  *reinterpret_cast<volatile char*>(target) = 1;
  printf("no fault\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "limit") == 0) {
    rlimit rl;
    getrlimit(RLIMIT_STACK, &rl);
    rl.rlim_cur = strcmp(argv[2], "unlimited") == 0 ? RLIM_INFINITY : strtoull(argv[2], nullptr, 10);
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_cur > rl.rlim_max) rl.rlim_cur = rl.rlim_max;
    if (setrlimit(RLIMIT_STACK, &rl) != 0) {
      perror("setrlimit");
      return 2;
    }
    char* args[] = {argv[0], argv[3], nullptr};
    execv("/proc/self/exe", args);
    perror("execv");
    return 2;
  }
  if (argc > 1) g_where = argv[1];
  return tarn::rt::lang_start(run, argc, argv);
}
