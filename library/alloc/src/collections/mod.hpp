// Errors shared by the growable collections.
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::alloc::collections {

// `CapacityOverflow` is encoded as a layout with alignment 0; anything else
// is `AllocError { layout, non_exhaustive: () }`.
struct TryReserveError {
  Layout layout;

  static constexpr TryReserveError capacity_overflow() { return {Layout{0, 0}}; }
  static constexpr TryReserveError alloc_error(Layout l) { return {l}; }
  constexpr bool is_capacity_overflow() const { return layout.align_ == 0; }
  friend constexpr bool operator==(TryReserveError, TryReserveError) = default;

  // The Display text.
  static constexpr Str DISPLAY_PREFIX = "memory allocation failed";
  constexpr Str display_reason() const {
    return is_capacity_overflow()
               ? Str(" because the computed capacity exceeded the collection's maximum")
               : Str(" because the memory allocator returned a error");
  }
};

}  // namespace tarn::alloc::collections

namespace tarn {
using alloc::collections::TryReserveError;
}
