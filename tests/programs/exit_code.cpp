// main returns the number given as argv[1].
#include <cstdlib>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

static int run() {
  auto args = tarn::env::args_os();
  (void)args.next();
  auto arg = args.next().unwrap().into_vec();
  arg.push(0);
  return atoi(reinterpret_cast<const char*>(arg.as_ptr()));
}

TARN_MAIN(run)
