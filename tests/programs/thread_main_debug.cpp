// Prints the Debug view of the initial thread's handle.
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

static int run() {
  tarn::String s = tarn::format("{:?}\n", tarn::std::thread::current());
  (void)!::write(1, s.as_ptr(), s.len());
  return 0;
}

TARN_MAIN(run)
