/*
 * Compiles the exact steps once for `Big32x40` by forwarding to the header's templates, and holds
 * the panic for rounding a zero.
 */
#include "tarn/core/num/dec2flt/algorithm.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::core::num::dec2flt::algorithm {

void big_to_fp_zero(const Location& loc) {
  panicking::panic("big_to_fp: unexpectedly, input is zero", loc);
}

Fp big_to_fp(const Big32x40& x, const Location& loc) { return big_to_fp_n(x, loc); }

void make_ratio(Big32x40& x, Big32x40& y, i64 e, i64 k) { make_ratio_n(x, y, e, k); }

}  // namespace tarn::core::num::dec2flt::algorithm
