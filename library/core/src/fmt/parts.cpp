/*
 * Measures and renders number output held as a sign and a list of parts. Writing relies on len()
 * for both the space check and the digit positions, so the two must agree for each kind.
 */
#include "tarn/core/fmt/parts.hpp"

#include <string.h>

namespace tarn::core::fmt::parts {

usize Part::len() const {
  switch (kind) {
    case Kind::Zero:
      return zeros;
    case Kind::Num:
      return num < 10 ? 1 : num < 100 ? 2 : num < 1000 ? 3 : num < 10000 ? 4 : 5;
    case Kind::Copy:
      return copy.len();
  }
  return 0;
}

Option<usize> Part::write(Slice<u8> out) const {
  usize n = len();
  if (out.len() < n) return None;
  switch (kind) {
    case Kind::Zero:
      memset(out.as_ptr(), '0', n);
      break;
    case Kind::Num: {
      u16 v = num;
      // Fills from the last digit back; n is the exact digit count, so no leading zeros appear.
      for (usize i = n; i-- > 0;) {
        out.get_unchecked(i) = u8('0' + v % 10);
        v = u16(v / 10);
      }
      break;
    }
    case Kind::Copy:
      // An empty text may have a null pointer, which memcpy must not be given.
      if (n > 0) memcpy(out.as_ptr(), copy.as_ptr(), n);
      break;
  }
  return Some(n);
}

usize Formatted::len() const {
  usize n = sign.len();
  for (const Part& p : parts) n += p.len();
  return n;
}

Option<usize> Formatted::write(Slice<u8> out) const {
  if (out.len() < sign.len()) return None;
  for (usize i = 0; i < sign.len(); ++i) out.get_unchecked(i) = u8(sign.data()[i]);
  usize written = sign.len();
  for (const Part& p : parts) {
    // Each part gets only the space after what is already written.
    Option<usize> n = p.write(out.from(written));
    if (n.is_none()) return None;
    written += n.unwrap();
  }
  return Some(written);
}

}  // namespace tarn::core::fmt::parts
