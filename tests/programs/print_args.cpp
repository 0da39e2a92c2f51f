// Prints each argument after argv[0] as hex bytes, one per line.
#include <cstdio>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

static int run() {
  auto args = tarn::env::args_os();
  (void)args.next();
  while (auto a = args.next()) {
    for (tarn::u8 b : a->as_bytes()) printf("%02x", b);
    printf("\n");
  }
  fflush(stdout);
  return 0;
}

TARN_MAIN(run)
