// 64-bit approximations of 10^-305 .. 10^305 for the float-parsing
// approximation step: entry i is 10^(i + MIN_E) ~ POWERS_SIG[i] * 2^POWERS_EXP[i].
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::num::dec2flt::table {

inline constexpr i16 MIN_E = -305;
inline constexpr usize LEN = 611;

TARN_EXPORT extern const u64 POWERS_SIG[LEN];
TARN_EXPORT extern const i16 POWERS_EXP[LEN];

}  // namespace tarn::core::num::dec2flt::table
