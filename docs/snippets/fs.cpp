// The examples of tarn::fs in the reference. The program runs as a test in a
// scratch directory; a wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [fs]
  tarn::fs::write("notes.txt", "one\ntwo\n").unwrap();
  tarn::String text = tarn::fs::read_to_string("notes.txt").unwrap();
  tarn::fs::create_dir_all("a/b/c").unwrap();
  tarn::fs::remove_dir_all("a").unwrap();
  //! [fs]
  if (text != "one\ntwo\n") return 1;

  //! [open_options]
  auto log = tarn::fs::OpenOptions().append(true).create(true).open("app.log").unwrap();
  log.write_all(tarn::Str("started\n").as_bytes()).unwrap();
  auto bad = tarn::fs::OpenOptions().create(true).open("app.log");  // no write: refused
  //! [open_options]
  if (!bad.is_err() || bad.unwrap_err().kind() != tarn::io::ErrorKind::InvalidInput) return 2;

  //! [file]
  {
    auto out = tarn::fs::File::create("data.bin").unwrap();  // closed at the '}'
    out.write_all(tarn::Str("abc").as_bytes()).unwrap();
  }
  auto f = tarn::fs::File::open("data.bin").unwrap();
  f.seek(tarn::io::SeekFrom::from_start(1)).unwrap();
  tarn::Vec<tarn::u8> rest;
  f.read_to_end(rest).unwrap();  // "bc"
  //! [file]
  if (rest.len() != 2 || rest[0] != 'b') return 3;

  //! [metadata]
  auto m = tarn::fs::metadata("notes.txt").unwrap();
  bool small = m.is_file() && m.len() == 8;
  bool writable = !m.permissions().readonly();
  //! [metadata]
  if (!small || !writable) return 4;

  //! [permissions]
  auto p = tarn::fs::Permissions::from_mode(0100444);
  tarn::fs::set_permissions("notes.txt", p).unwrap();
  bool ro = tarn::fs::metadata("notes.txt").unwrap().permissions().readonly();  // true
  //! [permissions]
  if (!ro) return 5;

  //! [read_dir]
  tarn::usize entries = 0;
  for (auto entry : tarn::fs::read_dir(".").unwrap()) {
    auto e = entry.unwrap();  // an error here ends the listing
    if (e.file_type().unwrap().is_file()) ++entries;
  }
  //! [read_dir]
  if (entries != 3) return 6;

  //! [dir_builder]
  tarn::fs::DirBuilder().recursive(true).mode(0700).create("private/cache").unwrap();
  auto again = tarn::fs::create_dir("private");  // exists: AlreadyExists
  //! [dir_builder]
  if (again.unwrap_err().kind() != tarn::io::ErrorKind::AlreadyExists) return 7;

  tarn::fs::create_dir_all("tree/sub").unwrap();
  tarn::fs::write("tree/sub/a.txt", "four").unwrap();
  tarn::fs::write("tree/b.txt", "six!!!").unwrap();
  //! [walk_dir]
  tarn::u64 total = 0;  // the sizes of the files below "tree"
  for (auto entry : tarn::fs::walk_dir("tree").min_depth(1)) {
    if (entry.is_err()) continue;  // a place that cannot be read
    const tarn::fs::WalkEntry& e = entry.value();
    if (e.file_type().is_file()) total += e.metadata().unwrap().len();
  }
  //! [walk_dir]
  if (total != 10) return 8;

  //! [walk_contents_first]
  // Each directory after what is in it, so it is empty when its turn comes.
  for (auto entry : tarn::fs::walk_dir("tree").contents_first(true)) {
    if (entry.is_err()) return 10;  // a place that cannot be read
    const tarn::fs::WalkEntry& e = entry.value();
    if (e.file_type().is_dir())
      tarn::fs::remove_dir(e.path()).unwrap();
    else
      tarn::fs::remove_file(e.path()).unwrap();
  }
  //! [walk_contents_first]
  if (tarn::Path("tree").exists()) return 9;
  return 0;
}

TARN_MAIN(run)
