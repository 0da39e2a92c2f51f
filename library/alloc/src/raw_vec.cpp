#include "tarn/alloc/raw_vec.hpp"

namespace tarn::alloc::raw_vec {

Result<Grown, TryReserveError> finish_grow(Result<Layout, LayoutErr> new_layout, u8* current_ptr,
                                           Layout current) {
  if (new_layout.is_err()) return Err(TryReserveError::capacity_overflow());
  Layout nl = new_layout.value();
  u8* p;
  if (current_ptr != nullptr && current.size_ != 0) {
    p = Global::realloc(current_ptr, current, nl.size_);
  } else if (nl.size_ != 0) {
    p = Global::alloc(nl);
  } else {
    return Ok(Grown{reinterpret_cast<u8*>(nl.align_), 0});
  }
  if (!p) return Err(TryReserveError::alloc_error(nl));
  return Ok(Grown{p, nl.size_});
}

void capacity_overflow() { core::panicking::panic("capacity overflow"); }

void shrink_too_far() { core::panicking::panic("Tried to shrink to a larger capacity"); }

}  // namespace tarn::alloc::raw_vec
