/*
 * Picks a grown capacity and obtains its block without knowing the element type: grow_erased
 * applies the policy and panics or aborts on failure, while finish_grow allocates and returns
 * errors as values.
 */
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
    // Zero bytes need no block, so the alignment itself serves as a non-null, aligned pointer.
    return Ok(Grown{reinterpret_cast<u8*>(nl.align_), 0});
  }
  if (!p) return Err(TryReserveError::alloc_error(nl));
  return Ok(Grown{p, nl.size_});
}

ErasedParts grow_erased(u8* ptr, usize cap, usize len, usize additional, bool exact, usize size,
                        usize align) {
  usize new_cap;
  if (__builtin_add_overflow(len, additional, &new_cap)) capacity_overflow();
  if (!exact) {
    // The growth policy of RawVec<T>::grow_amortized.
    if (cap * 2 > new_cap) new_cap = cap * 2;
    usize min_cap = size == 1 ? 8 : 4;
    // Adding one 4-byte element to an empty buffer asks for 1, raised here to 4; the next growth
    // by one doubles to 8.
    if (new_cap < min_cap) new_cap = min_cap;
  }
  usize bytes;
  // An overflowing byte count travels as an Err, which finish_grow rejects before touching the old
  // block.
  Result<Layout, LayoutErr> nl = __builtin_mul_overflow(new_cap, size, &bytes)
                                     ? Result<Layout, LayoutErr>(Err(LayoutErr{}))
                                     : Layout::from_size_align(bytes, align);
  Layout cur = cap != 0 ? Layout::from_size_align_unchecked(cap * size, align) : Layout{0, align};
  auto r = finish_grow(static_cast<Result<Layout, LayoutErr>&&>(nl), cap != 0 ? ptr : nullptr, cur);
  if (r.is_err()) {
    // The block is still the caller's.
    Result<Unit, TryReserveError> e = Err(r.error());
    // Does not return on an error, so the value below is read only on success.
    handle_reserve(e);
  }
  return ErasedParts{r.value().ptr, new_cap};
}

void capacity_overflow() { core::panicking::panic("capacity overflow"); }

void shrink_too_far() { core::panicking::panic("Tried to shrink to a larger capacity"); }

}  // namespace tarn::alloc::raw_vec
