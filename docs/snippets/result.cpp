// The examples of Option and Result in the reference. A wrong result exits
// non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [result]
static tarn::Result<int, tarn::String> parse_digit(char c) {
  if (c < '0' || c > '9') return tarn::Err(tarn::format("not a digit: {:?}", c));
  return tarn::Ok(c - '0');
}

static tarn::Result<int, tarn::String> sum_digits(tarn::Str s) {
  int sum = 0;
  for (char c : s) sum += TARN_TRY(parse_digit(c));  // an error returns at once
  return tarn::Ok(sum);
}
//! [result]

static int run() {
  if (sum_digits("123").unwrap() != 6) return 1;
  auto bad = sum_digits("1x3");
  if (!bad.is_err() || bad.error() != "not a digit: 'x'") return 2;
  if (sum_digits("12").map([](int n) { return n * 10; }).unwrap() != 30) return 3;

  //! [option]
  tarn::Option<int> found = tarn::Some(7), missing = tarn::None;
  int a = found ? *found : 0;            // 7: test, then take
  int b = missing.unwrap_or(-1);         // -1
  auto doubled = found.map([](int v) { return v * 2; });  // Some(14)
  //! [option]
  if (a != 7 || b != -1 || doubled != tarn::Some(14)) return 4;
  return 0;
}

TARN_MAIN(run)
