// Prints the stack size a spawned thread got, and the C library's minimum:
// "<size> <minimum>". argv[1], when given, is an explicit stack size.
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

int g_argc;
char** g_argv;

int run() {
  tarn::std::thread::Builder b;
  if (g_argc > 1) b = static_cast<tarn::std::thread::Builder&&>(b).stack_size(strtoull(g_argv[1], nullptr, 10));
  size_t got = 0;
  auto h = static_cast<tarn::std::thread::Builder&&>(b).spawn([&] {
    pthread_attr_t a;
    pthread_getattr_np(pthread_self(), &a);
    pthread_attr_getstacksize(&a, &got);
    pthread_attr_destroy(&a);
  });
  (void)static_cast<decltype(h)&&>(h).value().join();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t min = tarn::std::sys::unix_::thread::Thread::min_stack_size(&attr);
  pthread_attr_destroy(&attr);
  printf("%zu %zu\n", got, min);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  return tarn::rt::lang_start(run, argc, argv);
}
