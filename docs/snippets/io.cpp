// The examples of tarn::io in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::io::ErrorKind;

static int run() {
  //! [error]
  auto r = tarn::fs::File::open("/no/such/file");
  const tarn::io::Error& e = r.error();
  bool missing = e.kind() == ErrorKind::NotFound && e.raw_os_error() == tarn::Some(2);
  tarn::String text = tarn::format("{}", e);  // "No such file or directory (os error 2)"
  auto mine = tarn::io::Error::new_(ErrorKind::InvalidData, "bad header");  // Display: "bad header"
  //! [error]
  if (!missing || text != "No such file or directory (os error 2)" || mine.kind() != ErrorKind::InvalidData ||
      tarn::format("{}", mine) != "bad header")
    return 1;

  //! [read_write]
  struct Ones : tarn::io::Read<Ones> {  // a reader of endless 1 bytes
    tarn::io::Result<tarn::usize> read(tarn::Slice<tarn::u8> buf) {
      for (auto& b : buf) b = 1;
      return tarn::Ok(buf.len());
    }
  } ones;
  tarn::u8 four[4];
  ones.read_exact(tarn::Slice<tarn::u8>(four, 4)).unwrap();  // provided by io::Read
  tarn::io::Cursor<tarn::Vec<tarn::u8>> sink(tarn::Vec<tarn::u8>{});  // a writer into memory
  sink.write_fmt(tarn::format_args("{}+{}", four[0], four[3])).unwrap();  // provided by io::Write
  //! [read_write]
  if (sink.get_ref().len() != 3 || sink.get_ref()[1] != '+') return 2;

  //! [stdout]
  auto out = tarn::io::stdout().lock();  // one lock for many writes
  for (int i = 1; i <= 3; ++i) {
    auto r = tarn::write(out, "line {}\n", i);
    if (r.is_err()) return r.error().kind() == ErrorKind::BrokenPipe ? 0 : 1;  // `prog | head -1`
  }
  //! [stdout]

  //! [stdin]
  auto input = tarn::io::stdin().lock();
  tarn::String line;
  tarn::usize lines = 0;
  while (input.read_line(line).unwrap() > 0) {  // 0 at the end of input
    ++lines;
    line.clear();
  }
  //! [stdin]
  if (lines != 0) return 3;  // the test gives no input
  return 0;
}

TARN_MAIN(run)
