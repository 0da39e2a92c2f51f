// The examples of tarn::env in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [var]
  tarn::env::set_var("APP_MODE", "fast");
  auto mode = tarn::env::var("APP_MODE");  // Ok("fast")
  auto missing = tarn::env::var("APP_NO_SUCH_VARIABLE");
  bool absent = missing.is_err() && missing.error().tag() == tarn::env::VarError::NotPresent;
  tarn::env::remove_var("APP_MODE");
  //! [var]
  if (mode.unwrap() != "fast" || !absent || tarn::env::var_os("APP_MODE").is_some()) return 1;

  //! [args]
  tarn::Vec<tarn::String> words;
  for (auto a : tarn::env::args()) words.push(std::move(a));  // words[0] is the program
  tarn::usize given = tarn::env::args().skip(1).count();  // the arguments after the name
  tarn::Option<tarn::String> first = tarn::env::args().nth(1);  // the first of them, if any
  //! [args]
  if (words.len() != 1 || given != 0 || first.is_some()) return 2;

  //! [split_paths]
  tarn::usize dirs = 0;
  for (auto dir : tarn::env::split_paths("/bin:/usr/bin")) dirs += dir.is_absolute();  // 2
  auto joined = tarn::env::join_paths({"/opt/bin", "/bin"}).unwrap();  // "/opt/bin:/bin"
  bool refused = tarn::env::join_paths({"a:b"}).is_err();
  //! [split_paths]
  if (dirs != 2 || joined.as_os_str().to_str().unwrap() != "/opt/bin:/bin" || !refused) return 3;
  return 0;
}

TARN_MAIN(run)
