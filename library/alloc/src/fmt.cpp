#include "alloc/src/fmt.hpp"

namespace tarn::alloc::fmt {

string::String format(const Arguments& args) {
  string::String s = string::String::with_capacity(args.capacity_hint());
  core::fmt::write_fmt(s, args).expect("a formatting trait implementation returned an error");
  return s;
}

}  // namespace tarn::alloc::fmt
