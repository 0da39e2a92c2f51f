// The examples of tarn::process in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::process::Command;
using tarn::process::Stdio;

static int run() {
  //! [command]
  auto out = Command("sh", {"-c", "echo hi; exit 3"}).env("LANG", "C").output().unwrap();
  bool three = out.status.code() == tarn::Some(3);  // and out.stdout holds "hi\n"
  auto missing = Command("no-such-program-here").status();  // Err, kind NotFound
  //! [command]
  if (!three || out.stdout.len() != 3 || missing.unwrap_err().kind() != tarn::io::ErrorKind::NotFound) return 1;

  //! [child]
  auto child = Command("tr", {"a-z", "A-Z"}).stdin(Stdio::piped()).stdout(Stdio::piped()).spawn().unwrap();
  child.stdin.take().unwrap().write_all(tarn::Str("shout").as_bytes()).unwrap();  // closed at the ';'
  tarn::Vec<tarn::u8> upper;
  child.stdout->read_to_end(upper).unwrap();  // "SHOUT"
  bool ok = child.wait().unwrap().success();
  //! [child]
  if (!ok || upper.len() != 5 || upper[0] != 'S') return 2;
  return 0;
}

TARN_MAIN(run)
