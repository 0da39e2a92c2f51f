// Speed: `println` locks standard output and, as the standard output rules
// say, flushes every line, which is one system call per line. For bulk
// output take the lock once and put a `BufWriter` in front of it: the lines
// then leave in large blocks. (The ratio is measured in bench/io/bulk.cpp.)
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  // One line at a time: fine for messages, slow for a million lines.
  for (int i = 0; i < 3; ++i) tarn::println("line {}", i);

  // Bulk: lock once, buffer, flush at the end (dropping the writer flushes too).
  auto out = tarn::io::stdout();
  tarn::io::BufWriter<tarn::io::StdoutLock> w(out.lock());
  for (int i = 3; i < 10; ++i) tarn::write(w, "line {}\n", i).unwrap();
  w.flush().unwrap();
}

TARN_MAIN(run)
