// An allocation that cannot succeed; with argv[1] == "hook" a hook that
// reports the layout is installed first.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

using namespace tarn;

static void hook(Layout l) {
  char buf[96];
  int n = snprintf(buf, sizeof buf, "hook: size %zu align %zu\n", l.size(), l.align());
  (void)!::write(2, buf, static_cast<size_t>(n));
}

static int run() {
  auto args = tarn::env::args_os();
  if (args.len() > 1) tarn::std::alloc::set_alloc_error_hook(hook);
  Vec<u64> v = Vec<u64>::with_capacity(usize(1) << 58);
  v.push(1);
  return 0;
}

TARN_MAIN(run)
