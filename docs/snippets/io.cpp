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

  //! [bufreader]
  tarn::fs::write("lines.txt", "one\ntwo\n").unwrap();
  tarn::io::BufReader<tarn::fs::File> in(tarn::fs::File::open("lines.txt").unwrap());
  tarn::String both;
  while (in.read_line(both).unwrap() > 0) {  // one read(2) for both lines
  }
  //! [bufreader]
  if (both != "one\ntwo\n") return 4;

  //! [lines]
  tarn::io::BufReader<tarn::fs::File> text_in(tarn::fs::File::open("lines.txt").unwrap());
  tarn::Vec<tarn::String> words;
  for (auto line : text_in.lines()) {  // an io::Result<String> each, without the "\n"
    if (line.is_err()) break;          // or pass it up: TARN_TRY(line)
    words.push(std::move(line).unwrap());
  }
  tarn::usize fields = 0;
  for (auto field : tarn::io::Cursor(tarn::Str("a,b,c").as_bytes()).split(','))  // Vec<u8> pieces
    fields += field.is_ok();
  //! [lines]
  if (words.len() != 2 || words[1] != "two" || fields != 3) return 12;

  //! [bufwriter]
  {
    tarn::io::BufWriter<tarn::fs::File> w(tarn::fs::File::create("out.txt").unwrap());
    for (int i = 0; i < 1000; ++i) tarn::write(w, "{}\n", i).unwrap();  // a few large writes
    w.flush().unwrap();  // dropping would flush too, but would lose the error
  }
  //! [bufwriter]
  if (tarn::fs::read_to_string("out.txt").unwrap().len() != 3890) return 5;

  //! [into_inner]
  tarn::io::BufWriter<tarn::io::Cursor<tarn::Vec<tarn::u8>>> bw(tarn::io::Cursor(tarn::Vec<tarn::u8>{}));
  bw.write_all(tarn::Str("abc").as_bytes()).unwrap();
  auto done = bw.into_inner();  // flushes, then hands back the cursor
  if (done.is_err()) return 6;  // done.error().error() says why; done.unwrap_err().into_inner() keeps the bytes
  tarn::io::Cursor<tarn::Vec<tarn::u8>> back = std::move(done).unwrap();
  //! [into_inner]
  if (back.get_ref().len() != 3) return 7;

  //! [linewriter]
  tarn::io::LineWriter<tarn::io::Cursor<tarn::Vec<tarn::u8>>> lw(tarn::io::Cursor(tarn::Vec<tarn::u8>{}));
  lw.write_all(tarn::Str("done\nhalf").as_bytes()).unwrap();
  tarn::usize passed = lw.get_ref().get_ref().len();  // 5: "done\n"; "half" waits
  //! [linewriter]
  if (passed != 5 || lw.buf_writer().buffer().len() != 4) return 8;

  //! [cursor]
  tarn::io::Cursor<tarn::Vec<tarn::u8>> c(tarn::Vec<tarn::u8>{});
  c.write_all(tarn::Str("hello").as_bytes()).unwrap();
  c.seek(tarn::io::SeekFrom::from_start(1)).unwrap();
  tarn::String tail;
  c.read_to_string(tail).unwrap();  // "ello"
  c.set_position(7);
  c.write_all(tarn::Str("!").as_bytes()).unwrap();  // "hello\0\0!"
  //! [cursor]
  if (tail != "ello" || c.get_ref().len() != 8 || c.get_ref()[5] != 0) return 9;

  //! [slices]
  tarn::u8 stack[16];
  tarn::io::SliceWriter sw(tarn::Slice<tarn::u8>(stack, sizeof stack));
  tarn::write(sw, "{}-{}", 12, 34).unwrap();
  tarn::usize used = sizeof stack - sw.rest.len();  // 5
  tarn::io::SliceReader sr(tarn::Bytes(stack, used));
  tarn::String copy;
  sr.read_to_string(copy).unwrap();  // "12-34"
  //! [slices]
  if (copy != "12-34") return 10;

  //! [dyn_write]
  bool to_file = false;  // chosen at run time
  using Dyn = tarn::std::BoxDyn<tarn::io::DynWrite>;
  Dyn chosen = to_file ? Dyn::make<tarn::io::DynWriteOf<tarn::fs::File>>(tarn::fs::File::create("log").unwrap())
                       : Dyn::make<tarn::io::DynWriteOf<tarn::io::Sink>>();
  tarn::io::BoxWrite<> w(std::move(chosen));
  tarn::write(w, "entry {}\n", 1).unwrap();
  //! [dyn_write]

  //! [util]
  tarn::u8 zeros[4];
  tarn::io::repeat(0).read_exact(tarn::Slice<tarn::u8>(zeros, 4)).unwrap();
  tarn::Vec<tarn::u8> none;
  tarn::io::empty().read_to_end(none).unwrap();  // 0 bytes
  tarn::io::SliceReader ten(tarn::Str("0123456789").as_bytes());
  auto drop = tarn::io::sink();
  tarn::u64 n = tarn::io::copy(ten, drop).unwrap();  // 10 bytes copied, all dropped
  //! [util]
  if (none.len() != 0 || zeros[3] != 0 || n != 10) return 11;
  return 0;
}

TARN_MAIN(run)
