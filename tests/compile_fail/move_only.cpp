// Owning types move; a copy is written out with `clone()`, and an attempted
// copy says so in the compiler's message. Dropping a new text unused is
// diagnosed; skipping an item or an old value is not.
#pragma GCC diagnostic error "-Wunused-result"
#include "tarn/std.hpp"



void owners() {
  tarn::String s = tarn::String::from("text");
  tarn::Vec<int> v = {1, 2};
  tarn::path::PathBuf p = tarn::path::PathBuf::from("a/b");
  tarn::collections::BTreeMap<int, int> m;
  // The control: moves and clones.
  tarn::String s2 = s.clone();
  tarn::Vec<int> v2 = static_cast<tarn::Vec<int>&&>(v);
  tarn::path::PathBuf p2 = p.clone();
  auto m2 = m.clone();
  (void)s2, (void)v2, (void)p2, (void)m2;
  auto args = tarn::env::args();
  args.next();  // past the program's name
  m.insert(1, 2);
#if CASE == 1  // error: clone\(\)
  tarn::String copy = s;
#elif CASE == 2  // error: clone\(\)
  tarn::Vec<int> copy = v;
#elif CASE == 3  // error: clone\(\)
  tarn::path::PathBuf copy = p;
#elif CASE == 4  // error: clone\(\)
  auto copy = m;
#elif CASE == 5  // error: clone\(\)
  tarn::std::ffi::CString c = tarn::std::ffi::CString::new_("x").unwrap();
  tarn::std::ffi::CString copy = c;
#elif CASE == 6  // error: Box<T>::new_\(\*b\)
  tarn::Box<int> b = tarn::Box<int>::new_(1);
  tarn::Box<int> copy = b;
#elif CASE == 7  // error: ignoring return value|unused
  s.clone();
#endif
}
