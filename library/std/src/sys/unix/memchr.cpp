#include "tarn/std/sys/unix/memchr.hpp"

#include <string.h>

namespace tarn::std::sys::unix_::memchr {

Option<usize> memchr(u8 x, Bytes text) {
  if (text.len_ == 0) return None;
  const void* r = ::memchr(text.ptr, x, text.len_);
  if (!r) return None;
  return Some(static_cast<usize>(static_cast<const u8*>(r) - text.ptr));
}

Option<usize> memrchr(u8 x, Bytes text) {
  // An empty array may have no valid pointer to pass on.
  if (text.len_ == 0) return None;
  const void* r = ::memrchr(text.ptr, x, text.len_);
  if (!r) return None;
  return Some(static_cast<usize>(static_cast<const u8*>(r) - text.ptr));
}

}  // namespace tarn::std::sys::unix_::memchr
