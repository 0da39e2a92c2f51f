// Built against an installed copy: grows a vector and exits with its length.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  tarn::Vec<int> v;
  for (int i = 0; i < 42; ++i) v.push(i);
  return static_cast<int>(v.len());
}

TARN_MAIN(run)
