/*
 * Holds the code behind Fp that need not be inline: normalize_to calls the two panic functions,
 * for a target exponent above e and for bits lost in the shift, and fmt_debug prints the raw
 * fields.
 */
#include "tarn/core/num/diy_float.hpp"

#include "tarn/core/fmt/num.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num::diy_float {

void panic_negative_edelta(const Location& loc) {
  panicking::panic("assertion failed: edelta >= 0", loc);
}

void panic_lossy_shift(u64 back, u64 f, const Location& loc) {
  panicking::panic_fmt(format_args("assertion failed: `(left == right)`\n  left: `{:?}`,\n right: `{:?}`", back, f),
                       loc);
}

fmt::Result Fp::fmt_debug(fmt::Formatter& fm) const {
  return fm.debug_struct("Fp").field("f", f).field("e", e).finish();
}

}  // namespace tarn::core::num::diy_float
