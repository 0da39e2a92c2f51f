#include "core/src/slice/mod.hpp"

#include "core/src/panicking.hpp"

namespace tarn::core::slice {

void index_out_of_bounds(usize index, usize len) { panicking::panic_bounds_check(index, len); }

}  // namespace tarn::core::slice
