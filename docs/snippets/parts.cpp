// The example of rendered number output in the reference. A wrong result
// exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [parts]
// A million, rendered without a buffer of zeros and padded like a number.
struct Million {
  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const {
    namespace fmt = tarn::fmt;
    const fmt::Part parts[] = {fmt::Part::Num(1), fmt::Part::Zero(6), fmt::Part::Copy(tarn::Str(".0"))};
    return f.pad_formatted_parts(fmt::Formatted{"-", tarn::Slice<const fmt::Part>(parts, 3)});
  }
};
// tarn::format("{:>12}", Million{}) is "  -1000000.0"
//! [parts]

static int run() {
  if (tarn::format("{:>12}", Million{}) != "  -1000000.0") return 1;
  if (tarn::format("{:012}", Million{}) != "-001000000.0") return 2;
  const tarn::fmt::Part two[] = {tarn::fmt::Part::Num(255), tarn::fmt::Part::Zero(2)};
  tarn::fmt::Formatted f{"+", tarn::Slice<const tarn::fmt::Part>(two, 2)};
  tarn::u8 buf[8];
  if (f.len() != 6 || f.write(tarn::Slice<tarn::u8>(buf, 8)).unwrap() != 6) return 3;
  if (tarn::Str(buf, 6) != "+25500") return 4;
  if (f.write(tarn::Slice<tarn::u8>(buf, 3)).is_some()) return 5;
  if (tarn::fmt::Part::Num(7).write(tarn::Slice<tarn::u8>(buf, 0)).is_some()) return 6;
  return 0;
}

TARN_MAIN(run)
