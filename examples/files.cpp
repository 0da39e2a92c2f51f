// Files: `tarn::fs` opens, reads, writes and lists; every operation returns
// an `io::Result` whose error carries the OS error and prints its text.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static tarn::io::Result<tarn::Unit> run_files() {
  tarn::PathBuf dir = tarn::env::temp_dir().join("tarn_guide_files");
  TARN_TRY(tarn::fs::create_dir_all(dir));

  // Write through a buffer: one system call for many small writes.
  tarn::PathBuf table = dir.join("squares.txt");
  {
    tarn::io::BufWriter<tarn::fs::File> w(TARN_TRY(tarn::fs::File::create(table)));
    for (int k = 1; k <= 4; ++k) TARN_TRY(tarn::write(w, "{} squared is {}\n", k, k * k));
    TARN_TRY(w.flush());
  }

  // Read it back line by line: each line is an io::Result<String> without its "\n".
  tarn::io::BufReader<tarn::fs::File> r(TARN_TRY(tarn::fs::File::open(table)));
  tarn::Vec<tarn::String> lines;
  for (auto line : r.lines()) lines.push(TARN_TRY(line));
  tarn::println("{} lines:", lines.len());
  for (const tarn::String& line : lines) tarn::println("{}", line);

  // Whole files in one call, and what the directory holds.
  TARN_TRY(tarn::fs::write(dir.join("note.txt"), "short note\n"));
  tarn::String note = TARN_TRY(tarn::fs::read_to_string(dir.join("note.txt")));
  tarn::println("note: {:?}, {} bytes on disk", note, TARN_TRY(tarn::fs::metadata(dir.join("note.txt"))).len());
  tarn::Vec<tarn::String> names;
  for (auto entry : TARN_TRY(tarn::fs::read_dir(dir)))
    names.push(TARN_TRY(entry).file_name().into_string().unwrap());
  tarn::println("{} entries in {}", names.len(), dir.file_name().unwrap().to_str().unwrap());

  // The whole tree, depth-first: each directory before what is in it.
  TARN_TRY(tarn::fs::create_dir_all(dir.join("src/net")));
  TARN_TRY(tarn::fs::write(dir.join("src/net/tcp.cpp"), ""));
  TARN_TRY(tarn::fs::create_dir_all(dir.join("build/cache")));
  tarn::usize files = 0;
  auto walk = tarn::fs::walk_dir(dir);
  while (auto entry = walk.next()) {
    if (entry->is_err()) {  // one unreadable place; the walk goes on
      tarn::eprintln("skipped: {}", entry->error());
      continue;
    }
    const tarn::fs::WalkEntry& e = entry->value();
    if (e.file_type().is_dir() && e.path().ends_with("build")) {
      walk.skip_current_dir();  // not entered
      continue;
    }
    files += e.file_type().is_file();
    if (e.depth() == 3) tarn::println("deepest: {}", e.path().strip_prefix(dir).unwrap().display());
  }
  tarn::println("{} files in the tree", files);

  // Contents first, each directory comes after what is in it, the root last:
  // the order to remove a tree in (what fs::remove_dir_all does in one call).
  tarn::usize removed = 0;
  tarn::PathBuf last;
  for (auto entry : tarn::fs::walk_dir(dir).contents_first(true)) {
    if (entry.is_err()) return tarn::Err(static_cast<tarn::fs::WalkError&&>(entry.error()).into_io_error());
    const tarn::fs::WalkEntry& e = entry.value();
    TARN_TRY(e.file_type().is_dir() ? tarn::fs::remove_dir(e.path()) : tarn::fs::remove_file(e.path()));
    ++removed;
    last = tarn::PathBuf(e.path());
  }
  tarn::println("removed {} entries, the last {}", removed, last.file_name().unwrap().to_str().unwrap());
  return tarn::Ok();
}

static int run() {
  // A failure is a value: here, opening what is not there.
  auto missing = tarn::fs::File::open("/nonexistent/file.txt");
  tarn::println("open failed: {} ({:?})", missing.error(), missing.error().kind());

  auto r = run_files();
  if (r.is_err()) {
    tarn::eprintln("files: {}", r.error());
    return 1;
  }
  return 0;
}

TARN_MAIN(run)
