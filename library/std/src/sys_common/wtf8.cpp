#include "std/src/sys_common/wtf8.hpp"

namespace tarn::std::sys_common::wtf8 {

String Wtf8::to_string_lossy() const {
  String out = String::with_capacity(len());
  usize pos = 0;
  for (;;) {
    Option<usize> s = next_surrogate(pos);
    usize end = s.is_some() ? *s : len();
    out.push_str(Str(bytes_.ptr + pos, end - pos));
    if (s.is_none()) return out;
    out.push_str("\xEF\xBF\xBD");
    pos = end + 3;
  }
}

}  // namespace tarn::std::sys_common::wtf8
