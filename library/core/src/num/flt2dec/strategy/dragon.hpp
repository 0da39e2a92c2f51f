// Dragon: exact digit generation on big integers. Slow but always right;
// it runs when Grisu cannot decide.
#pragma once

#include "tarn/core/num/bignum.hpp"
#include "tarn/core/num/flt2dec/decoder.hpp"
#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::num::flt2dec::strategy::dragon {

using bignum::Big32x40;
using decoder::Decoded;

#include "tarn/core/num/flt2dec/strategy/dragon_table.inc"

// x * 10^n for n < 512.
TARN_EXPORT Big32x40& mul_pow10(Big32x40& x, usize n);

TARN_EXPORT DigitsExp format_shortest(const Decoded& d, Slice<u8> buf);
TARN_EXPORT DigitsExp format_exact(const Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace tarn::core::num::flt2dec::strategy::dragon
