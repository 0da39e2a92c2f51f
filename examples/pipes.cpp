// Output that may meet a closed pipe, as in `prog | head -1`: `println`
// panics there by design, so a program that expects it writes through a
// locked handle and stops at the first error.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static tarn::io::Result<tarn::Unit> emit(int lines) {
  auto out = tarn::io::stdout();
  auto lock = out.lock();  // one lock for the whole loop
  for (int i = 1; i <= lines; ++i) TARN_TRY(tarn::write(lock, "line {}\n", i));
  return lock.flush();
}

static int run() {
  auto r = emit(3);
  if (r.is_err() && r.error().kind() == tarn::io::ErrorKind::BrokenPipe) return 0;  // the reader left
  if (r.is_err()) return 1;

  // Move-only types copy on request.
  tarn::Vec<int> a = {1, 2, 3};
  tarn::Vec<int> b = a.clone();  // `b = a` does not compile
  b.push(4);
  tarn::println("{:?} {:?}", a, b);
  return 0;
}

TARN_MAIN(run)
