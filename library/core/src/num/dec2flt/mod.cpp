/*
 * Provides the instantiations for `f32` and `f64` that the header's `extern template` lines
 * promise; a width or function missing here would fail at link time.
 */
#include "tarn/core/num/dec2flt/mod.hpp"

namespace tarn::core::num::dec2flt::detail {

template TARN_EXPORT f32 convert<f32>(const Decimal& dec);
template TARN_EXPORT f64 convert<f64>(const Decimal& dec);
template TARN_EXPORT Option<f32> parse_one_pass_long<f32>(Str s);
template TARN_EXPORT Option<f64> parse_one_pass_long<f64>(Str s);
template TARN_EXPORT Option<f32> from_parts_rare<f32>(u64 w, i64 q);
template TARN_EXPORT Option<f64> from_parts_rare<f64>(u64 w, i64 q);

}  // namespace tarn::core::num::dec2flt::detail
