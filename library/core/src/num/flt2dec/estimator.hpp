// A quick guess of the decimal exponent of a binary value, off by at most one.
#pragma once

#include <bit>

#include "tarn/core/primitive.hpp"

namespace tarn::core::num::flt2dec::estimator {

// floor(log10(mant * 2^exp)) or one less; 1292913986 = floor(2^32 * log10(2)).
// mant = 1 gives nbits 0 (countl_zero(0) is 64).
inline i16 estimate_scaling_factor(u64 mant, i16 exp) {
  i64 nbits = 64 - ::std::countl_zero(mant - 1);
  return i16(((nbits + exp) * 1292913986) >> 32);
}

}  // namespace tarn::core::num::flt2dec::estimator
