#include "core/src/panicking.hpp"

#include "alloc/src/string.hpp"
#include "std/src/panicking.hpp"
#include "std/src/sys_common/util.hpp"

namespace tarn::core::panicking {

namespace {

// Until the formatting engine is here, fixed texts with numbers are built by
// hand into an owned payload. This is the one place that changes.
[[noreturn]] void panic_text(Str a, const char* num1, usize n1, Str b, const char* num2, usize n2,
                             Str c, const Location& loc) {
  String text;
  text.push_str(a);
  text.push_str(Str(num1, n1));
  text.push_str(b);
  text.push_str(Str(num2, n2));
  text.push_str(c);
  std::panicking::begin_panic(static_cast<String&&>(text), loc);
}

}  // namespace

void panic(Str expr, const Location& loc) { std::panicking::begin_panic(expr, loc); }

void panic_two_numbers(Str a, usize x, Str b, usize y, Str c, const Location& loc) {
  char bx[24], by[24];
  char* sx = std::sys_common::util::write_decimal(x, bx + sizeof bx);
  char* sy = std::sys_common::util::write_decimal(y, by + sizeof by);
  panic_text(a, sx, static_cast<usize>(bx + sizeof bx - sx), b, sy,
                   static_cast<usize>(by + sizeof by - sy), c, loc);
}

void panic_one_number(Str a, usize x, Str b, const Location& loc) {
  char bx[24];
  char* sx = std::sys_common::util::write_decimal(x, bx + sizeof bx);
  panic_text(a, sx, static_cast<usize>(bx + sizeof bx - sx), b, "", 0, Str(), loc);
}

void panic_bounds_check(usize index, usize len, const Location& loc) {
  panic_two_numbers("index out of bounds: the len is ", len, " but the index is ", index, "", loc);
}

}  // namespace tarn::core::panicking

namespace tarn::core::option {
void expect_failed(Str msg, const Location& loc) { panicking::panic(msg, loc); }
}  // namespace tarn::core::option
