// Each CASE is a template the builder must reject at compile time; the
// driver script checks the compiler names the problem.
#include "tarn/alloc.hpp"

struct NoForms {};

void f() {
  int one = 1;
  (void)one;
#if CASE == 1
  (void)tarn::format("{} {}", one);
#elif CASE == 2
  (void)tarn::format("{}", one, one);
#elif CASE == 3
  (void)tarn::format("{", one);
#elif CASE == 4
  (void)tarn::format("}", one);
#elif CASE == 5
  (void)tarn::format("{name}", one);
#elif CASE == 6
  (void)tarn::format("{:?}", NoForms{});
#elif CASE == 7
  (void)tarn::format("{:q}", one);
#elif CASE == 8
  (void)tarn::format("{:1$}", one, tarn::Str("w"));
#elif CASE == 9
  (void)tarn::format("{:x}", tarn::Str("s"));
#elif CASE == 10
  (void)tarn::format("{3}", one);
#elif CASE == 11
  (void)tarn::format("{:.}", one);
#else
  (void)tarn::format("{} {:>4} {0:#x} {{}}", one, one);  // the control: compiles
#endif
}
