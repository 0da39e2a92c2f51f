// The examples of error conversions in the reference. A wrong result exits
// non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [from]
struct AppError {  // a type that cannot be changed
  tarn::io::ErrorKind kind;
};
template <>
struct tarn::convert::From<AppError, tarn::io::Error> {
  static AppError from(tarn::io::Error&& e) { return AppError{e.kind()}; }
};
static tarn::Result<tarn::u64, AppError> size_of(tarn::Path p) {
  tarn::fs::Metadata m = TARN_TRY(tarn::fs::metadata(p));  // an io::Error leaves as AppError
  return tarn::Ok(m.len());
}
//! [from]

//! [static_from]
struct ToolError {  // a type of one's own says it itself
  int code;
  static ToolError from(tarn::num::ParseIntError&&) { return ToolError{2}; }
};
static tarn::Result<int, ToolError> level(tarn::Str s) {
  int n = TARN_TRY(tarn::str::parse<int>(s));
  return tarn::Ok(n);
}
//! [static_from]

static int run() {
  auto missing = size_of("no such file");
  if (!missing.is_err() || missing.error().kind != tarn::io::ErrorKind::NotFound) return 1;
  if (!size_of(".").is_ok()) return 2;
  if (level("7").unwrap() != 7 || level("seven").error().code != 2) return 3;
  static_assert(tarn::convert::Converts<AppError, tarn::io::Error>);
  static_assert(!tarn::convert::Converts<AppError, tarn::num::ParseIntError>);
  if (tarn::convert::convert<ToolError>(tarn::str::parse<int>("x").unwrap_err()).code != 2) return 4;
  return 0;
}

TARN_MAIN(run)
