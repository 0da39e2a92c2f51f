// A whole program for the reference of tarn::io: numbered lines of a file.
//! [program]
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::io::ErrorKind;

// Copies `in` to standard output line by line, each line numbered as
// `cat -n` does. Output goes out in large blocks through a BufWriter.
template <class In>
static tarn::io::Result<tarn::Unit> number_lines(In& in) {
  tarn::io::BufWriter out(tarn::io::stdout().lock());
  tarn::String line;
  for (tarn::usize n = 1; TARN_TRY(in.read_line(line)) > 0; ++n) {
    TARN_TRY(tarn::write(out, "{:>6}  {}", n, line));  // the line keeps its "\n"
    line.clear();
  }
  return out.flush();  // dropping flushes too, but would lose the error
}

// number FILE, or number < FILE
static int run() {
  tarn::Option<tarn::String> path = tarn::env::args().nth(1);  // nth(0) is the program's name
  tarn::io::Result<tarn::Unit> done = tarn::Ok();
  if (path.is_some()) {
    auto file = tarn::fs::File::open(path->as_str());
    if (file.is_err()) {
      tarn::eprintln("number: {}: {}", *path, file.error());
      return 1;
    }
    tarn::io::BufReader in(std::move(file).unwrap());
    done = number_lines(in);
  } else {
    auto in = tarn::io::stdin().lock();  // already buffered
    done = number_lines(in);
  }
  // `number FILE | head` closes the pipe early: stop quietly.
  if (done.is_err() && done.error().kind() != ErrorKind::BrokenPipe) {
    tarn::eprintln("number: {}", done.error());
    return 1;
  }
  return 0;
}

TARN_MAIN(run)
//! [program]
