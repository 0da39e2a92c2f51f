/*
 * Turns failed index checks into bounds panics, out of line; Index passes its location as plain
 * values, rebuilt here into a Location.
 */
#include "tarn/core/slice/mod.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::core::slice {

void index_out_of_bounds(usize index, usize len) { panicking::panic_bounds_check(index, len); }

void Index::out_of_bounds(usize index, usize len, const char* file, u32 line, u32 col) {
  panicking::panic_bounds_check(index, len, Location::internal_constructor(Str::from_c(file), line, col));
}

}  // namespace tarn::core::slice
