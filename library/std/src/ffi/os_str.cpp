/*
 * Turns bytes into text, borrowing the input when the first chunk has no invalid part, and
 * otherwise building a new string from each chunk's valid text, with U+FFFD after it for an
 * invalid part.
 */
#include "std/src/ffi/os_str.hpp"

namespace tarn::std::ffi::os_str {

CowStr utf8_lossy(Bytes b) {
  sys_common::utf8_check::Utf8Chunks chunks(b);
  auto first = chunks.next();
  if (first.is_none()) return CowStr::borrowed(Str());
  if (first->invalid.is_empty()) return CowStr::borrowed(first->valid);
  String out = String::with_capacity(b.len());
  Option<sys_common::utf8_check::Utf8Chunk> c = static_cast<decltype(first)&&>(first);
  while (c.is_some()) {
    out.push_str(c->valid);
    if (!c->invalid.is_empty()) out.push_str("\xEF\xBF\xBD");
    c = chunks.next();
  }
  return CowStr::owned(static_cast<String&&>(out));
}

}  // namespace tarn::std::ffi::os_str
