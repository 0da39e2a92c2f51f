// The debug-information libraries are opened by the first symbolized
// backtrace, not at start-up. argv[1] "refuse" makes opening them fail, as
// on a machine without them: the backtrace then has names but no lines.
#include <cstdio>
#include <cstring>

#include "tarn/backtrace/symbolize/libs.hpp"
#include "tarn/main.hpp"
#include "tarn/std.hpp"

using tarn::Str;
namespace bt = tarn::std::backtrace;
namespace libs = tarn::std::backtrace_tn::symbolize::libs;

namespace {

// Whether a library called `name` is mapped (the file is name.so.N or, for
// elfutils, name-VERSION.so).
bool mapped(const char* name) {
  FILE* f = fopen("/proc/self/maps", "r");
  if (f == nullptr) return true;  // cannot tell: make the test fail
  char line[4096];
  bool found = false;
  while (!found && fgets(line, sizeof line, f) != nullptr) {
    const char* slash = strrchr(line, '/');
    size_t n = strlen(name);
    found = slash != nullptr && strncmp(slash + 1, name, n) == 0 && (slash[n + 1] == '.' || slash[n + 1] == '-');
  }
  fclose(f);
  return found;
}

void report(const char* when) {
  tarn::println("{}: libdw {} libelf {} libz {} loaded {}", Str(when, strlen(when)), mapped("libdw"), mapped("libelf"),
                mapped("libz"), libs::dwarf_loaded());
}

__attribute__((noinline)) bt::Backtrace capture_here() {
  auto b = bt::Backtrace::force_capture();
  __asm__ volatile("" ::: "memory");
  return b;
}

int run() {
  auto args = tarn::std::env::args();
  (void)args.next();
  auto mode = args.next();
  if (mode.is_some() && mode->as_str() == Str("refuse")) libs::testing::refuse_loading();
  report("start");
  auto b = capture_here();
  report("captured");
  tarn::println("{}", b);
  report("printed");
  return 0;
}

}  // namespace

TARN_MAIN(run)
