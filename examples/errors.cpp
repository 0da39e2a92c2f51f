// Option and Result: failures are values. `TARN_TRY(expr)` gives the success
// value of `expr`, or returns its error from the enclosing function,
// converted to that function's error type.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

// The errors of this program: a line without '=' or a bad number.
struct ConfigError {
  tarn::String message;

  ConfigError(tarn::Str m) : message(tarn::String::from(m)) {}
  // What lets TARN_TRY pass a number-parsing error on as a ConfigError.
  ConfigError(tarn::num::ParseIntError e) : message(tarn::format("bad number: {}", e)) {}

  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const { return f.write_str(message); }
};

struct Setting {
  tarn::Str key;
  int value;
};

tarn::Result<Setting, ConfigError> parse_line(tarn::Str line) {
  tarn::Option<tarn::usize> eq = tarn::str::find(line, "=");
  if (eq.is_none()) return tarn::Err(ConfigError("expected key=value"));
  tarn::Str key = tarn::str::slice_to(line, *eq);
  int value = TARN_TRY(tarn::str::parse<int>(tarn::str::slice_from(line, *eq + 1)));
  return tarn::Ok(Setting{key, value});
}

// Adds up the values; the first bad line ends it with its error.
tarn::Result<int, ConfigError> total(tarn::Slice<const tarn::Str> lines) {
  int sum = 0;
  for (tarn::Str line : lines) sum += TARN_TRY(parse_line(line)).value;
  return tarn::Ok(sum);
}

// A type you cannot give a constructor (or would rather not) gets a
// conversion by specialising tarn::convert::From; TARN_TRY then passes an
// io::Error on as a StoreError.
struct StoreError {
  tarn::String why;
};
template <>
struct tarn::convert::From<StoreError, tarn::io::Error> {
  static StoreError from(tarn::io::Error&& e) { return StoreError{tarn::format("store unreadable: {}", e)}; }
};

tarn::Result<tarn::String, StoreError> load(tarn::Path store) {
  tarn::String text = TARN_TRY(tarn::fs::read_to_string(store));
  return tarn::Ok(static_cast<tarn::String&&>(text));
}

static void run() {
  const tarn::Str good[] = {"width=80", "height=24"};
  const tarn::Str bad[] = {"width=80", "height=tall"};
  const tarn::Str worse[] = {"depth"};
  for (tarn::Slice<const tarn::Str> lines : {tarn::Slice(good), tarn::Slice(bad), tarn::Slice(worse)}) {
    auto r = total(lines);
    if (r.is_ok())
      tarn::println("total: {}", r.value());
    else
      tarn::println("error: {}", r.error());
  }

  // Option: a value or nothing, with the usual combinators.
  tarn::Option<int> port = tarn::str::parse<int>("8080").ok();
  tarn::Option<int> missing = tarn::str::parse<int>("").ok();
  tarn::println("{:?} {:?} {}", port.map([](int p) { return p + 1; }), missing, missing.unwrap_or(80));
  // unwrap on an error is a panic with the error's Debug form, at this line.

  tarn::println("{}", load("/nonexistent/store").error().why);
}

TARN_MAIN(run)
