// A shared object the backtrace program loads with dlopen after its first
// backtrace: its frame must still resolve.
#include "tarn/std.hpp"

extern "C" __attribute__((visibility("default"), noinline)) void plugin_prints_backtrace() {
  auto b = tarn::std::backtrace::Backtrace::force_capture();
  tarn::println("plugin:\n{}", b);
}
