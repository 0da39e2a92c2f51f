// Backtraces: `tarn::backtrace::Backtrace` captures the stack where it is
// made and prints it later, one frame per line with the function's name and
// its file and line (from the program's debug information).
#include <tarn/main.hpp>
#include <tarn/std.hpp>

namespace geometry {

// Kept out of line so each is a frame of its own.
[[gnu::noinline]] tarn::String where_we_are(int depth) {
  auto bt = tarn::backtrace::Backtrace::force_capture();
  tarn::String text = tarn::format("{}", bt);
  asm volatile("" ::: "memory");
  return tarn::format("{}{}", depth, text);
}

[[gnu::noinline]] tarn::String measure() {
  tarn::String s = where_we_are(1);
  asm volatile("" ::: "memory");
  return s;
}

[[gnu::noinline]] int checked_area(int side) {
  if (side < 0) tarn::panic("negative side");
  asm volatile("" ::: "memory");
  return side * side;
}

}  // namespace geometry

// Prints the frames of this program's own namespace, each file name without
// its directory (which depends on where the program was built and is run).
// With `entry`, the listing's first frame too, and names without numbers
// (how many frames the panic machinery takes is the library's business).
static void show(tarn::Str text, bool entry) {
  auto lines = tarn::str::split(text, "\n");
  bool keep = false, first = entry;
  while (auto line = lines.next()) {
    tarn::Option<tarn::usize> slash = tarn::str::rfind(*line, "/");
    if (tarn::str::contains(*line, " at ")) {
      if (keep) tarn::println("      at {}", tarn::str::slice_from(*line, slash.is_some() ? *slash + 1 : 0));
      continue;
    }
    keep = tarn::str::contains(*line, "geometry::");
    tarn::Option<tarn::usize> colon = tarn::str::find(*line, ": ");
    if (entry && colon.is_some() && (keep || first)) tarn::println("{}", tarn::str::slice_from(*line, *colon + 2));
    else if (keep) tarn::println("{}", *line);
    first = false;
  }
}

static void run() {
  tarn::String text = geometry::measure();
  // The listing runs on into the runtime's start-up frames.
  show(tarn::str::slice_from(text.as_str(), 1), false);
  tarn::println("captured: {:?}", tarn::backtrace::Backtrace::force_capture().status());

  tarn::set_hook([](const tarn::PanicInfo&) {
    auto bt = tarn::backtrace::Backtrace::force_capture();
    // Without the hook and the panic machinery above, or the start-up below.
    tarn::String text = tarn::format("{}", bt.trimmed());
    tarn::println("in the hook:");
    show(text.as_str(), true);
  });
  auto caught = tarn::catch_unwind([] { return geometry::checked_area(-2); });
  (void)tarn::take_hook();
  tarn::println("caught: {}", caught.is_err());
}

TARN_MAIN(run)
