// The examples of formatting in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [display]
struct Celsius {
  int degrees;
  // "{}" and "{:>8}" both work: the text goes through `pad`, which applies
  // the width, fill and alignment of the placeholder.
  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const {
    tarn::String s = tarn::format("{}°C", degrees);
    return f.pad(s.as_str());
  }
};
//! [display]

//! [debug]
struct Point {
  int x, y;
  tarn::Vec<int> tags;
  // "Point { x: 1, y: 2, tags: [7] }"; "{:#?}" prints one field a line.
  tarn::fmt::Result fmt_debug(tarn::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).field("tags", tags).finish();
  }
};
//! [debug]

//! [format_args]
// Takes any request, as `tarn::format` does.
static tarn::String shout(const tarn::fmt::Arguments& args) {
  tarn::String s = tarn::alloc::fmt::format(args);
  s.push_str("!");
  return s;
}
//! [format_args]

static int run() {
  //! [format]
  tarn::String a = tarn::format("{} + {} = {}", 1, 2, 3);     // "1 + 2 = 3"
  tarn::String b = tarn::format("[{:>6.2}]", 3.14159);         // "[  3.14]"
  tarn::String c = tarn::format("{0:#x} {0:#b} {1:?}", 10, "a\tb");  // "0xa 0b1010 \"a\\tb\""
  tarn::String d = tarn::format("{:*^9}", "mid");              // "***mid***"
  tarn::String e = tarn::format("{:08.3} {:+}", -2.5, 7);      // "-002.500 +7"
  // tarn::format("{} {}", 1) does not compile: the template is checked.
  //! [format]
  if (a != "1 + 2 = 3" || b != "[  3.14]" || c != "0xa 0b1010 \"a\\tb\"" || d != "***mid***" ||
      e != "-002.500 +7")
    return 1;

  if (tarn::format("{}|{:>8}|{:<6}|", Celsius{21}, Celsius{-4}, Celsius{0}) != "21°C|    -4°C|0°C   |")
    return 2;

  Point p{1, 2, {7}};
  if (tarn::format("{:?}", p) != "Point { x: 1, y: 2, tags: [7] }") return 3;
  if (tarn::format("{:#?}", p) != "Point {\n    x: 1,\n    y: 2,\n    tags: [\n        7,\n    ],\n}") return 4;

  if (shout(tarn::format_args("{} and {}", "this", 2)) != "this and 2!") return 5;

  //! [sink]
  tarn::String out;
  tarn::write(out, "{}-{}", 1, 2).unwrap();  // a String sink never fails
  tarn::Option<int> three = tarn::Some(3);
  tarn::write(out, "; {:?}", three).unwrap();  // "1-2; Some(3)"
  //! [sink]
  if (out != "1-2; Some(3)") return 6;

  //! [builders]
  tarn::String t = tarn::format("{:?}", std::make_pair(1, tarn::Str("x")));  // "(1, \"x\")"
  tarn::Vec<int> v = {1, 2};
  tarn::String l = tarn::format("{:?} {:x?}", v, 255);            // "[1, 2] ff"
  //! [builders]
  if (t != "(1, \"x\")" || l != "[1, 2] ff") return 7;

  //! [to_string]
  tarn::String n = tarn::to_string(-42);        // "-42"
  tarn::String s = tarn::to_string(Celsius{5});  // "5°C"
  //! [to_string]
  if (n != "-42" || s != "5°C") return 8;
  return 0;
}

TARN_MAIN(run)
