// Internal: the buffer and growth policy under `Vec`, `String` and the other growable arrays.
// `RawVec<T>`: the growable buffer under `Vec`, `String` and every other
// growable array. It fixes the growth policy; it does not track length.
#pragma once

#include <type_traits>

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/collections/mod.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/result.hpp"

namespace tarn::alloc::raw_vec {

struct Grown {
  u8* ptr;
  usize size;
};

// The element-independent half of growing: `new_layout` is the block wanted
// (an `Err` means its size overflowed), `current` the block owned now (null
// with size 0 when none). Shared by every element type.
TARN_EXPORT Result<Grown, TryReserveError> finish_grow(Result<Layout, LayoutErr> new_layout,
                                                       u8* current_ptr, Layout current);

// The panicking growth for elements of `size` bytes aligned to `align`
// (amortized, or to exactly `len + additional`): the new block and capacity.
// Out of line and shared by every element type, so a program compiles it
// once, in the library, however many vector types it uses.
struct ErasedParts {
  u8* ptr;
  usize cap;
};
TARN_EXPORT ErasedParts grow_erased(u8* ptr, usize cap, usize len, usize additional, bool exact,
                                    usize size, usize align);

[[noreturn]] TARN_EXPORT TARN_COLD void capacity_overflow();
[[noreturn]] TARN_EXPORT TARN_COLD void shrink_too_far();

// Turns a growth error into its panic or abort.
inline void handle_reserve(const Result<Unit, TryReserveError>& r) {
  if (r.is_err()) [[unlikely]] {
    if (r.error().is_capacity_overflow()) capacity_overflow();
    alloc::handle_alloc_error(r.error().layout);
  }
}

template <class T>
class RawVec {
  static_assert(sizeof(T) != 0);

 public:
  static constexpr usize MIN_NON_ZERO_CAP = sizeof(T) == 1 ? 8 : 4;

  constexpr RawVec() : ptr_(dangling()), cap_(0) {}
  static RawVec with_capacity(usize capacity) { return allocate_in(capacity, false); }
  static RawVec with_capacity_zeroed(usize capacity) { return allocate_in(capacity, true); }
  // Adopts a block obtained with this layout.
  static RawVec from_raw_parts(T* ptr, usize cap) {
    RawVec v;
    v.ptr_ = ptr;
    v.cap_ = cap;
    return v;
  }
  RawVec(RawVec&& o) noexcept : ptr_(o.ptr_), cap_(o.cap_) {
    o.ptr_ = dangling();
    o.cap_ = 0;
  }
  RawVec& operator=(RawVec&& o) noexcept {
    if (this != &o) {
      release();
      ptr_ = o.ptr_;
      cap_ = o.cap_;
      o.ptr_ = dangling();
      o.cap_ = 0;
    }
    return *this;
  }
  RawVec(const RawVec&) = delete;
  RawVec& operator=(const RawVec&) = delete;
  ~RawVec() { release(); }

  T* ptr() const { return ptr_; }
  usize capacity() const { return cap_; }

  static RawVec allocate_in(usize capacity, bool zeroed) {
    usize size;
    if (__builtin_mul_overflow(capacity, sizeof(T), &size) || size > usize(INTPTR_MAX))
      capacity_overflow();
    RawVec v;
    if (size == 0) return v;
    Layout l = Layout::from_size_align_unchecked(size, alignof(T));
    u8* p = zeroed ? Global::alloc_zeroed(l) : Global::alloc(l);
    if (!p) alloc::handle_alloc_error(l);
    v.ptr_ = reinterpret_cast<T*>(p);
    v.cap_ = capacity;
    return v;
  }

  void reserve(usize len, usize additional) {
    if (cap_ - len >= additional) [[likely]]
      return;
    adopt(grow_parts(ptr_, cap_, len, additional, false, nullptr));
  }
  // Reserves as `reserve` for appending from `src`, which may point into
  // this very block (a view of the receiver's own elements). Returns `src`
  // as it is after the growth: moved along with the block when it pointed
  // into it, unchanged otherwise. The check is made only when the block
  // grows, so appends that fit cost nothing more.
  const T* reserve_from(usize len, usize additional, const T* src, bool exact = false) {
    if (cap_ - len >= additional) [[likely]]
      return src;
    Parts p = grow_parts(ptr_, cap_, len, additional, exact, src);
    adopt(p);
    return p.src;
  }
  void reserve_exact(usize len, usize additional) {
    if (cap_ - len >= additional) return;
    adopt(grow_parts(ptr_, cap_, len, additional, true, nullptr));
  }
  Result<Unit, TryReserveError> try_reserve(usize len, usize additional) {
    if (cap_ - len >= additional) return Ok();
    return grow_amortized(len, additional);
  }
  Result<Unit, TryReserveError> try_reserve_exact(usize len, usize additional) {
    if (cap_ - len >= additional) return Ok();
    return grow_exact(len, additional);
  }
  // Grows for one more element. The work is out of line and sees only the
  // buffer's two words, never the vector: a vector whose address is never
  // taken keeps its fields in registers across a loop of pushes.
  void grow_one(usize len) { adopt(grow_parts(ptr_, cap_, len, 1, false, nullptr)); }

  void shrink_to_fit(usize amount) {
    if (amount > cap_) shrink_too_far();
    if (cap_ == 0) return;
    if (amount == 0) {
      release();
      ptr_ = dangling();
    } else {
      usize new_size = amount * sizeof(T);
      u8* p = Global::realloc(reinterpret_cast<u8*>(ptr_), current_layout(), new_size);
      if (!p) alloc::handle_alloc_error(Layout::from_size_align_unchecked(new_size, alignof(T)));
      ptr_ = reinterpret_cast<T*>(p);
    }
    cap_ = amount;
  }

  // Hands the block over: the caller now owns `ptr()` with `capacity()`.
  T* leak() {
    T* p = ptr_;
    ptr_ = dangling();
    cap_ = 0;
    return p;
  }

  static T* dangling() { return reinterpret_cast<T*>(alignof(T)); }

 private:
  Layout current_layout() const {
    return Layout::from_size_align_unchecked(cap_ * sizeof(T), alignof(T));
  }
  struct Parts {
    T* ptr;
    usize cap;
    const T* src;
  };
  void adopt(Parts p) {
    ptr_ = p.ptr;
    cap_ = p.cap;
  }
  // The panicking growth, by value: see grow_one.
  // `src`, when it points into the old block, is carried over by its offset:
  // the offset is taken before the block may be freed by the reallocation.
  static Parts grow_parts(T* ptr, usize cap, usize len, usize additional, bool exact, const T* src) {
    usize base = reinterpret_cast<usize>(ptr);
    usize at = reinterpret_cast<usize>(src);
    bool inside = cap != 0 && at >= base && at - base < cap * sizeof(T);
    ErasedParts p = grow_erased(reinterpret_cast<u8*>(ptr), cap, len, additional, exact, sizeof(T),
                                alignof(T));
    Parts out{reinterpret_cast<T*>(p.ptr), p.cap, src};
    if (inside) out.src = reinterpret_cast<const T*>(reinterpret_cast<usize>(p.ptr) + (at - base));
    return out;
  }
  Result<Unit, TryReserveError> grow_amortized(usize len, usize additional) {
    usize required;
    if (__builtin_add_overflow(len, additional, &required))
      return Err(TryReserveError::capacity_overflow());
    usize cap = cap_ * 2 > required ? cap_ * 2 : required;
    if (cap < MIN_NON_ZERO_CAP) cap = MIN_NON_ZERO_CAP;
    return finish(cap);
  }
  Result<Unit, TryReserveError> grow_exact(usize len, usize additional) {
    usize cap;
    if (__builtin_add_overflow(len, additional, &cap))
      return Err(TryReserveError::capacity_overflow());
    return finish(cap);
  }
  Result<Unit, TryReserveError> finish(usize cap) {
    Result<Layout, LayoutErr> nl = Layout::array<T>(cap);
    Layout cur = cap_ != 0 ? current_layout() : Layout{0, alignof(T)};
    auto r = finish_grow(static_cast<Result<Layout, LayoutErr>&&>(nl),
                         cap_ != 0 ? reinterpret_cast<u8*>(ptr_) : nullptr, cur);
    if (r.is_err()) return Err(r.error());
    ptr_ = reinterpret_cast<T*>(r.value().ptr);
    cap_ = cap;
    return Ok();
  }
  void release() {
    if (cap_ != 0) Global::dealloc(reinterpret_cast<u8*>(ptr_), current_layout());
  }

  T* ptr_;
  usize cap_;
};

}  // namespace tarn::alloc::raw_vec

namespace tarn {
using alloc::raw_vec::RawVec;
}
