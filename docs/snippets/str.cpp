// The examples of Str, String and their operations in the reference. A wrong
// result exits non-zero.
#include <string>

#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [str]
  tarn::Str s = "Grüße, Jürgen";
  tarn::usize bytes = s.len();            // 16: lengths are in bytes
  tarn::usize chars = s.chars().count();  // 13
  auto at = s.find("Jürgen");             // Some(9)
  std::string cxx = "from C++";
  tarn::Str checked(cxx);  // checked: not UTF-8 panics
  //! [str]
  if (bytes != 16 || chars != 13 || at != tarn::Some(tarn::usize(9)) || checked != "from C++")
    return 1;

  //! [trim]
  tarn::Str line = "  key = value \r\n";
  tarn::Str bare = line.trim();                          // "key = value"
  tarn::Str digits = tarn::Str("0042").trim_start('0');  // "42"
  //! [trim]
  if (bare != "key = value" || digits != "42") return 2;

  //! [slice]
  tarn::Str word = "héllo";
  tarn::Str tail = word.slice_from(3);          // "llo": é takes bytes 1 and 2
  auto inside = word.get(0, 2);                 // None: byte 2 is inside é
  // word.slice(0, 2) panics, naming this line
  //! [slice]
  if (tail != "llo" || inside.is_some()) return 14;

  //! [strip]
  tarn::Str file = "main.cpp";
  auto stem = file.strip_suffix(".cpp");  // Some("main")
  auto none = file.strip_prefix('/');     // None
  //! [strip]
  if (stem != tarn::Some(tarn::Str("main")) || none.is_some()) return 3;

  //! [split]
  tarn::Vec<tarn::Str> fields;
  for (tarn::Str f : tarn::Str("a,b,,c").split(',')) fields.push(f);  // a, b, "", c
  auto words = tarn::Str(" two  words ").split_whitespace().count();  // 2
  //! [split]
  if (fields.len() != 4 || fields[2] != "" || words != 2) return 4;

  //! [splitn]
  tarn::Str path = "usr/local/lib/libtarn.so";
  auto it = path.rsplitn(2, '/');
  tarn::Str name = *it.next();  // "libtarn.so"
  tarn::Str dir = *it.next();   // "usr/local/lib"
  //! [splitn]
  if (name != "libtarn.so" || dir != "usr/local/lib" || it.next().is_some()) return 5;

  //! [split_once]
  if (auto kv = tarn::Str("port=8080").split_once('=')) {
    auto [key, value] = *kv;  // "port", "8080"
    if (key != "port" || value != "8080") return 6;
  }
  //! [split_once]

  //! [matches]
  tarn::Vec<tarn::usize> where;
  for (auto m : tarn::Str("a-b--c").match_indices('-')) where.push(m.index);  // 1, 3, 4
  auto last = tarn::Str("a-b--c").rmatch_indices("--").next();                // {3, "--"}
  //! [matches]
  if (where.len() != 3 || where[2] != 4 || last->index != 3) return 7;

  //! [replace]
  tarn::String out = tarn::Str("x.y.z").replace('.', "::");     // "x::y::z"
  tarn::String once = tarn::Str("x.y.z").replacen(".", "", 1);  // "xy.z"
  tarn::String loud = tarn::Str("Jürgen").to_uppercase();       // "JÜRGEN"
  //! [replace]
  if (out != "x::y::z" || once != "xy.z" || loud != "JÜRGEN") return 8;

  //! [string]
  tarn::String name2 = "Jürgen";
  name2 += ", hi";  // push_str
  name2.insert(0, U'¡');
  for (tarn::Str w : name2.split(", ")) (void)w;  // the Str members, on the String
  // `make().split(',')` on a temporary String does not compile: its text
  // would be gone before the loop ran.
  //! [string]
  if (name2 != "¡Jürgen, hi" || !name2.ends_with("hi")) return 9;

  //! [cow]
  const tarn::u8 raw[] = {'o', 'k', 0xFF};
  tarn::Cow<tarn::Str> fixed =
      tarn::String::from_utf8_lossy(tarn::Bytes(raw, 3));  // "ok\u{FFFD}", owned
  tarn::Cow<tarn::Str> same =
      tarn::String::from_utf8_lossy(tarn::Str("ok").as_bytes());  // borrowed
  //! [cow]
  if (!fixed.is_owned() || fixed.as_str() != "ok\xEF\xBF\xBD" || !same.is_borrowed()) return 10;

  //! [searcher]
  tarn::core::str::pattern::StrSearcher search("abcabc", "bc");
  auto first = search.next_match();           // Some(Match{1, 3})
  auto from_back = search.next_match_back();  // Some(Match{4, 6})
  //! [searcher]
  if (first->start != 1 || from_back->start != 4 || search.next_match().is_some()) return 11;

  //! [utf8_error]
  const tarn::u8 cut[] = {'a', 'b', 0xE2, 0x82};
  auto bad = tarn::str::from_utf8(tarn::Bytes(cut, 4));
  tarn::usize good = bad.error().valid_up_to();        // 2
  bool truncated = bad.error().error_len().is_none();  // true: more input might complete it
  //! [utf8_error]
  if (good != 2 || !truncated) return 12;

  //! [join]
  tarn::Vec<tarn::Str> parts = {"a", "b", "c"};
  tarn::String joined = tarn::str::join(parts, ", ");                                // "a, b, c"
  tarn::String words2 = tarn::str::join(tarn::Str("x  y").split_whitespace(), "+");  // "x+y"
  //! [join]
  if (joined != "a, b, c" || words2 != "x+y") return 13;
  return 0;
}

TARN_MAIN(run)
