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
  return 0;
}

TARN_MAIN(run)
