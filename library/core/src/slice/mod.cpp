#include "core/src/slice/mod.hpp"

#include "core/src/panicking.hpp"

namespace tarn::core::slice {

void index_out_of_bounds(usize index, usize len) { panicking::panic_bounds_check(index, len); }

void Index::out_of_bounds(usize len) const {
#if defined(__clang__)
  Location loc = Location::internal_constructor(Str::from_c(file), line, col);
#else
  Location loc = Location::internal_constructor(Str::from_c(at.file_name()), at.line(), at.column());
#endif
  panicking::panic_bounds_check(value, len, loc);
}

}  // namespace tarn::core::slice
