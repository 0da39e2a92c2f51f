// Internal: a table of powers of ten for number printing and parsing.
// Powers of ten that fit a u64, shared by integer printing and float parsing.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::num {
// Entry i is 10^i, so an index must stay below 20; the array does not check it. The table ends at
// 10^19 because the u64 maximum is about 1.8 * 10^19 and 10^20 would not fit. That last entry is
// already above the i64 maximum of about 9.2 * 10^18, so a signed copy could not hold it.
inline constexpr u64 POW10_U64[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};
}  // namespace tarn::core::num
