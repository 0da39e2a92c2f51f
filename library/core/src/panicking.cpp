#include "core/src/panicking.hpp"

#include "std/src/sys/unix/mod.hpp"
#include "std/src/sys_common/util.hpp"

namespace tarn::core::panicking {

namespace {

// Until unwinding exists a panic reports itself on descriptor 2 and aborts.
// Every core entry point funnels through here, so this is the one place the
// real panic machinery replaces.
[[noreturn]] void begin_panic_seam(Str a, const char* num1, usize n1, Str b, const char* num2,
                                   usize n2, Str c, const Location& loc) {
  using std::sys_common::util::dumb_write;
  char line[24];
  char* end = line + sizeof line;
  char* start = std::sys_common::util::write_decimal(loc.line(), end);
  char col[24];
  char* cend = col + sizeof col;
  char* cstart = std::sys_common::util::write_decimal(loc.column(), cend);
  dumb_write(Str("panicked at '"));
  dumb_write(a);
  dumb_write(Str(num1, n1));
  dumb_write(b);
  dumb_write(Str(num2, n2));
  dumb_write(c);
  dumb_write(Str("', "));
  dumb_write(loc.file());
  dumb_write(Str(":"));
  dumb_write(Str(start, static_cast<usize>(end - start)));
  dumb_write(Str(":"));
  dumb_write(Str(cstart, static_cast<usize>(cend - cstart)));
  dumb_write(Str("\n"));
  std::sys::unix_::abort_internal();
}

}  // namespace

void panic(Str expr, const Location& loc) {
  begin_panic_seam(expr, "", 0, Str(), "", 0, Str(), loc);
}

void panic_two_numbers(Str a, usize x, Str b, usize y, Str c, const Location& loc) {
  char bx[24], by[24];
  char* sx = std::sys_common::util::write_decimal(x, bx + sizeof bx);
  char* sy = std::sys_common::util::write_decimal(y, by + sizeof by);
  begin_panic_seam(a, sx, static_cast<usize>(bx + sizeof bx - sx), b, sy,
                   static_cast<usize>(by + sizeof by - sy), c, loc);
}

void panic_one_number(Str a, usize x, Str b, const Location& loc) {
  char bx[24];
  char* sx = std::sys_common::util::write_decimal(x, bx + sizeof bx);
  begin_panic_seam(a, sx, static_cast<usize>(bx + sizeof bx - sx), b, "", 0, Str(), loc);
}

void panic_bounds_check(usize index, usize len, const Location& loc) {
  panic_two_numbers("index out of bounds: the len is ", len, " but the index is ", index, "", loc);
}

}  // namespace tarn::core::panicking

namespace tarn::core::option {
void expect_failed(Str msg, const Location& loc) { panicking::panic(msg, loc); }
}  // namespace tarn::core::option
