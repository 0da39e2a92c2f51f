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

}  // namespace geometry

static void run() {
  tarn::String text = geometry::measure();
  // The listing runs on into the runtime's start-up frames; show the frames
  // of this program's own namespace, each file name without its directory
  // (which depends on where the program was built and is run).
  auto lines = tarn::str::split(tarn::str::slice_from(text.as_str(), 1), "\n");
  bool keep = false;
  while (auto line = lines.next()) {
    tarn::Option<tarn::usize> slash = tarn::str::rfind(*line, "/");
    if (tarn::str::contains(*line, " at ")) {
      if (keep) tarn::println("      at {}", tarn::str::slice_from(*line, slash.is_some() ? *slash + 1 : 0));
    } else {
      keep = tarn::str::contains(*line, "geometry::");
      if (keep) tarn::println("{}", *line);
    }
  }
  tarn::println("captured: {:?}", tarn::backtrace::Backtrace::force_capture().status());
}

TARN_MAIN(run)
