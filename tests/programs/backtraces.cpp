// Backtraces as a whole process prints them; argv[1] picks the scenario.
// Built with -g (and as stripped and compressed-debug copies) so that names,
// files, lines and inlined frames are known.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

using tarn::Str;
namespace bt = tarn::std::backtrace;

namespace {

__attribute__((noinline)) void inner_panics() {
  tarn::core::panicking::panic("boom");
}

__attribute__((always_inline)) inline void inlined_helper() { inner_panics(); }

__attribute__((noinline)) void outer_with_inlined() {
  inlined_helper();
  __asm__ volatile("" ::: "memory");
}

__attribute__((noinline)) int recurse(int n) {
  if (n <= 0) tarn::core::panicking::panic("deep");
  int r = n > 0 ? recurse(n - 1) : 0;
  __asm__ volatile("" ::: "memory");
  return r + 1;
}

struct PanicsWhenDropped {
  ~PanicsWhenDropped() noexcept(false) { tarn::core::panicking::panic("second"); }
};

__attribute__((noinline)) void drop_panics() {
  PanicsWhenDropped d;
  tarn::core::panicking::panic("first");
}

__attribute__((noinline)) void print_captured(const bt::Backtrace& b) {
  tarn::println("status: {:?}", b.status());
  tarn::println("display:\n{}", b);
  tarn::println("full:\n{:#}", b);
  tarn::println("debug: {:?}", b);
}

__attribute__((noinline)) bt::Backtrace capture_here(bool force) {
  auto b = force ? bt::Backtrace::force_capture() : bt::Backtrace::capture();
  __asm__ volatile("" ::: "memory");
  return b;
}

int run() {
  auto args = tarn::std::sys::unix_::args::args();
  (void)args.next();
  auto arg = args.next().unwrap().into_vec();
  Str mode = Str(arg.as_ptr(), arg.len());
  if (mode == Str("panic")) outer_with_inlined();
  if (mode == Str("recurse")) return recurse(500);
  if (mode == Str("double")) drop_panics();
  if (mode == Str("capture") || mode == Str("force")) {
    auto b = capture_here(mode == Str("force"));
    print_captured(b);
    // A second print resolves nothing again and prints the same.
    tarn::println("again:\n{}", b);
    tarn::println("trimmed:\n{}", b.trimmed());
  }
  if (mode == Str("hook")) {
    // A hook of the program's own: the stack it captures holds the hook and
    // the panic machinery above the panic, the runtime's start below.
    tarn::std::panic::set_hook([](const tarn::core::panic::PanicInfo&) {
      auto b = bt::Backtrace::force_capture();
      tarn::println("trimmed:\n{}", b.trimmed());
      tarn::println("trimmed debug: {:?}", b.trimmed());
      tarn::println("whole:\n{}", b);
    });
    outer_with_inlined();
  }
  if (mode == Str("thread")) {
    auto h = tarn::std::thread::spawn([] { inner_panics(); });
    (void)static_cast<decltype(h)&&>(h).join();
  }
  if (mode == Str("dlopen")) {
    // The first resolution reads the list of loaded objects...
    tarn::println("{}", capture_here(true));
    // ...and the plugin comes after it.
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 64);
    if (n < 0) return 2;
    path[n] = 0;
    strcpy(strrchr(path, '/') + 1, "libbacktrace_plugin.so");
    void* h = dlopen(path, RTLD_NOW);
    if (h == nullptr) return 3;
    auto f = reinterpret_cast<void (*)()>(dlsym(h, "plugin_prints_backtrace"));
    if (f == nullptr) return 4;
    f();
  }
  return 0;
}

}  // namespace

TARN_MAIN(run)
