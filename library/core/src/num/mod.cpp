/*
 * Holds the one out-of-line panic that the from_str_radix instantiations share, keeping message
 * formatting out of the template.
 */
#include "tarn/core/num/mod.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num {

void from_str_radix_bad_radix(u32 radix, const Location& loc) {
  panicking::panic_fmt(format_args("from_str_radix_int: must lie in the range `[2, 36]` - found {}", radix),
                       loc);
}

}  // namespace tarn::core::num
