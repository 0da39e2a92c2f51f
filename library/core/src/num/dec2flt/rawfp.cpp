#include "tarn/core/num/dec2flt/rawfp.hpp"

namespace tarn::core::num::dec2flt::rawfp {

// The table ends at 10^22 because 5^22 still fits the 53-bit significand and 5^23 does not.
const f64 RawFloat<f64>::SHORT_POWERS[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const f32 RawFloat<f32>::SHORT_POWERS[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                            1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace tarn::core::num::dec2flt::rawfp

#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::num::dec2flt::rawfp {

fmt::Result Unpacked::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Unpacked").field("sig", sig).field("k", k).finish();
}

}  // namespace tarn::core::num::dec2flt::rawfp
