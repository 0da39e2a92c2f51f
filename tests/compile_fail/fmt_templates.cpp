// Each CASE is a template the builder must reject at compile time; the
// driver script (run) checks the compiler names the problem.
#include <string>

#include "tarn/alloc.hpp"
#include "tarn/core/macros.hpp"

struct NoForms {};

void f() {
  int one = 1;
  (void)one;
#if CASE == 1  // error: placeholder refers to a missing argument
  (void)tarn::format("{} {}", one);
#elif CASE == 2  // error: an argument is never used by the format template
  (void)tarn::format("{}", one, one);
#elif CASE == 3  // error: unterminated placeholder
  (void)tarn::format("{", one);
#elif CASE == 4  // error: unmatched '}'
  (void)tarn::format("}", one);
#elif CASE == 5  // error: named arguments are not supported
  (void)tarn::format("{name}", one);
#elif CASE == 6  // error: does not implement Debug
  (void)tarn::format("{:?}", NoForms{});
#elif CASE == 7  // error: invalid format options in placeholder
  (void)tarn::format("{:q}", one);
#elif CASE == 8  // error: a width or precision argument must be an integer
  (void)tarn::format("{:1$}", one, tarn::Str("w"));
#elif CASE == 9  // error: does not implement LowerHex
  (void)tarn::format("{:x}", tarn::Str("s"));
#elif CASE == 10  // error: placeholder refers to a missing argument
  (void)tarn::format("{3}", one);
#elif CASE == 11  // error: expected a precision after '.'
  (void)tarn::format("{:.}", one);
#elif CASE == 12  // error: argument 1 does not implement Display: .*<tarn/cxx.hpp>
  (void)tarn::format("{} {}", one, std::string("s"));
#elif CASE == 13  // error: display_missing<std::(__cxx11::)?basic_string|FormatString<int, std::(__cxx11::)?basic_string
  (void)tarn::format("{} {}", one, std::string("s"));
#elif CASE == 14  // error: argument 0 does not implement Display
  (void)tarn::format("{}", NoForms{});
#elif CASE == 15  // error: an argument does not implement Display
  (void)tarn::format("{}{}{}{}{}{}{}{}{}{}{}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, NoForms{});
#elif CASE == 16  // error: text made at run time
  tarn::panic(tarn::format("{}", one));
#elif CASE == 17  // error: text made at run time
  tarn::assert_(one == 1, tarn::Str("why"));
#elif CASE == 18  // error: argument 1 has no Display form, only Debug: write \{:\?\}
  (void)tarn::format("{} {}", one, tarn::Option<int>(tarn::Some(1)));
#elif CASE == 19  // error: argument 0 does not implement Display: .*<tarn/cxx.hpp>
  const char* c = "c";
  (void)tarn::format("{}", c);
#else
  (void)tarn::format("{} {:>4} {0:#x} {{}}", one, one);  // the control: compiles
  if (one != 1) tarn::panic("{}", tarn::format("{}", one));
#endif
}
