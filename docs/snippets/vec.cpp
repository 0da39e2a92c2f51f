// The examples of Vec in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [vec]
  tarn::Vec<int> v = {3, 1, 2};
  v.push(0);
  v.sort();                      // [0, 1, 2, 3]
  tarn::Vec<int> w = v.clone();  // `w = v` does not compile
  int last = v.pop().unwrap();   // 3
  auto missing = v.get(10);      // None; v[10] would panic
  //! [vec]
  if (last != 3 || missing.is_some() || w.len() != 4 || v.len() != 3 || v[0] != 0) return 1;

  //! [box]
  auto b = tarn::Box<tarn::String>::new_(tarn::String::from("boxed"));
  b->push_str("!");                                         // through the box
  auto copy = tarn::Box<tarn::String>::new_(b->clone());   // a copy is explicit
  //! [box]
  if (*b != "boxed!" || *copy != "boxed!") return 2;
  return 0;
}

TARN_MAIN(run)
