// Writes a formatted line with dumb_print, then takes the fatal runtime
// error path with a formatted message.
#include "tarn/main.hpp"
#include "tarn/std.hpp"
#include "tarn/std/sys_common/util.hpp"

static int run() {
  namespace util = tarn::std::sys_common::util;
  util::dumb_print(tarn::format_args("line {} of {:>3}\n", 1, tarn::Str("ab")));
  util::abort(tarn::format_args("broken invariant {:#x}", 255));
}

TARN_MAIN(run)
