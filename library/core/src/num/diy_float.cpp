#include "core/src/num/diy_float.hpp"

#include <initializer_list>

#include "core/src/panicking.hpp"

namespace tarn::core::num::diy_float {

Fp Fp::mul(const Fp& other) const {
  const u64 MASK = 0xFFFFFFFF;
  u64 a = f >> 32, b = f & MASK;
  u64 c = other.f >> 32, d = other.f & MASK;
  u64 ac = a * c, bc = b * c, ad = a * d, bd = b * d;
  u64 tmp = (bd >> 32) + (ad & MASK) + (bc & MASK) + (u64(1) << 31);
  u64 fr = ac + (ad >> 32) + (bc >> 32) + (tmp >> 32);
  i16 er = i16(u16(u16(e) + u16(other.e) + 64));
  return Fp{fr, er};
}

Fp Fp::normalize() const {
  u64 m = f;
  i16 x = e;
  for (unsigned step : {32u, 16u, 8u, 4u, 2u, 1u}) {
    if ((m >> (64 - step)) == 0) {
      m <<= step;
      x = i16(x - i16(step));
    }
  }
  return Fp{m, x};
}

Fp Fp::normalize_to(i16 target, const Location& loc) const {
  int edelta = int(e) - int(target);
  if (!(edelta >= 0)) [[unlikely]]
    panicking::panic("assertion failed: edelta >= 0", loc);
  // Shifts of 64 or more would be undefined; they keep nothing of f.
  u64 shifted = edelta < 64 ? f << edelta : 0;
  u64 back = edelta < 64 ? shifted >> edelta : 0;
  if (back != f) [[unlikely]]
    panicking::panic_two_numbers("assertion failed: `(left == right)`\n  left: `", back,
                                 "`,\n right: `", f, "`", loc);
  return Fp{shifted, target};
}

}  // namespace tarn::core::num::diy_float
