// An optional reference with a temporary default gives a value, never a
// reference to the destroyed default; a named default gives a reference.
#include "tarn/std.hpp"

struct Base {
  int v = 1;
};
struct Derived : Base {};

int use() {
  tarn::HashMap<tarn::String, tarn::String> map;
  map.insert(tarn::String::from("k"), tarn::String::from("v"));
  int seven = 7;
  Derived d;
  tarn::Option<int&> some = tarn::SomeRef(seven);
  tarn::Option<const Base&> base = tarn::None;
  // The control: named defaults give references, temporaries values.
  tarn::String dflt = tarn::String::from("30");
  const tarn::String& got = map.get("k").unwrap_or(dflt);
  int& i = some.unwrap_or(seven);
  const Base& b = base.unwrap_or(d);
  tarn::String owned = map.get("x").unwrap_or("30");
  int n = some.unwrap_or(0);
#if CASE == 1  // error: bind
  int& dangling = some.unwrap_or(0);
  (void)dangling;
#elif CASE == 2  // error: bind
  tarn::String& dangling = map.get("k").unwrap_or("30");
  (void)dangling;
#endif
  return static_cast<int>(got.len()) + i + b.v + static_cast<int>(owned.len()) + n;
}
