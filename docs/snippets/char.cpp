// The examples of characters and escapes in the reference. A wrong result
// exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  namespace ch = tarn::char_;
  //! [case]
  tarn::String up = tarn::format("{}", ch::to_uppercase(U'ß'));  // "SS": one character, two out
  tarn::String low = tarn::format("{}", ch::to_lowercase(U'Σ'));  // "σ"
  bool letter = ch::is_alphabetic(U'é');                         // true
  auto digit = ch::to_digit(U'f', 16);                           // Some(15)
  //! [case]
  if (up != "SS" || low != "σ" || !letter || digit.unwrap() != 15 || ch::to_digit(U'8', 8).is_some()) return 1;
  if (ch::to_uppercase(U'ß').len() != 2) return 2;

  //! [escape]
  tarn::String a = tarn::format("{}", ch::escape_default(U'\n'));   // "\\n"
  tarn::String b = tarn::format("{}", ch::escape_default(U'é'));    // "\\u{e9}"
  tarn::String c = tarn::format("{}", ch::escape_debug(U'é'));      // "é": printable
  tarn::String d = tarn::format("{}", ch::escape_unicode(U'A'));    // "\\u{41}"
  tarn::String e = tarn::format("{}", tarn::str::escape_debug("tab\there"));  // "tab\\there"
  //! [escape]
  if (a != "\\n" || b != "\\u{e9}" || c != "é" || d != "\\u{41}" || e != "tab\\there") return 3;
  if (tarn::format("{}", ch::escape_debug(U'\0')) != "\\u{0}") return 4;
  if (tarn::format("{}", ch::escape_unicode(U'\U0001F600')) != "\\u{1f600}") return 5;

  //! [ascii]
  tarn::String x = tarn::format("{}", tarn::core::ascii::escape_default(0x9d));  // "\\x9d"
  tarn::String y = tarn::format("{}", tarn::core::ascii::escape_default('A'));   // "A"
  //! [ascii]
  if (x != "\\x9d" || y != "A") return 6;
  return 0;
}

TARN_MAIN(run)
