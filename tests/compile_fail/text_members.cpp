// The text members refuse what would not work or would dangle, and say what
// to write instead: a value that is no pattern, a view of a temporary
// String, an iterator that would keep a view of a temporary pattern, and a
// member used with only the header that declares it. A result dropped
// unused (`s.trim();` changes nothing) is diagnosed.
#pragma GCC diagnostic error "-Wunused-result"
#include <string>

#if CASE == 4
#include "tarn/core/str/mod.hpp"
#else
#include "tarn/std.hpp"
#endif

#if CASE != 4
tarn::String make() { return tarn::String::from("a, b"); }

void members() {
  tarn::String s = make();
  tarn::Str v = s;
  std::string sep = ",";
  // The control: views of a named String, patterns of every kind.
  tarn::Str t = s.trim();
  auto pieces = s.split(sep);
  auto more = v.split(std::string_view(","));
  bool has = make().contains(std::string(","));  // a value, not a view
  tarn::String low = make().to_lowercase();
  (void)t, (void)pieces, (void)more, (void)has, (void)low;
#if CASE == 1  // error: not a text pattern: pass a character
  (void)v.find(42);
#elif CASE == 2  // error: temporary String, freed at the end of the statement
  for (tarn::Str w : make().split(',')) (void)w;
#elif CASE == 3  // error: keeps a view of its pattern
  auto it = v.split(std::string(","));
#elif CASE == 5  // error: not a text: pass a literal
  (void)v.eq_ignore_ascii_case(U'x');
#elif CASE == 6  // error: temporary String, freed at the end of the statement
  tarn::Str trimmed = make().trim();
#elif CASE == 7  // error: ignoring return value|unused-result
  v.trim();
#elif CASE == 8  // error: ignoring return value|unused-result
  s.trim_end(',');
#elif CASE == 9  // error: ignoring return value|unused-result
  v.replace(",", ";");
#endif
}
#else
void members() {
#if CASE == 4  // error: before deduction of .auto.|deduced return type cannot be used before it is defined
  (void)tarn::Str("x").trim();
#endif
}
#endif
