// Panics whose location a user reads: an index through `operator[]` names
// the line of this file where it was written (printed on stdout first), and
// a panic inside the library names the library file relative to the source
// root. The mode is argv[1].
#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

int run() {
  auto args = tarn::env::args();
  (void)args.next();
  tarn::String mode = args.next().unwrap();
  tarn::Vec<int> v{1, 2, 3};
  tarn::Slice<const int> s = v.as_slice();
  int ten = 10;
  if (mode == "vec") {
    tarn::println("{}", __LINE__); (void)v[ten];
  } else if (mode == "slice") {
    tarn::println("{}", __LINE__); (void)s[7];
  } else if (mode == "negative") {
    tarn::println("{}", __LINE__); (void)v[-1];
  } else if (mode == "library") {
    (void)tarn::Vec<tarn::u64>::with_capacity(tarn::usize(-1));
  }
  return 0;
}

}  // namespace

TARN_MAIN(run)
