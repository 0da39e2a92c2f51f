// Errors shared by the growable collections.
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::alloc::collections {

/// Why a collection could not make room (`try_reserve`): the capacity would
/// not fit the address space, or the allocator failed for a layout. Displays
/// as "memory allocation failed because the computed capacity exceeded the
/// collection's maximum" or "memory allocation failed because the memory
/// allocator returned a error"; Debug "CapacityOverflow" or "AllocError {
/// layout: ..., non_exhaustive: () }".
struct TryReserveError {
  /// The layout asked for; alignment 0 for a capacity overflow.
  Layout layout;

  /// The capacity would exceed the collection's maximum.
  static constexpr TryReserveError capacity_overflow() { return {Layout{0, 0}}; }
  /// The allocator failed for `l`.
  static constexpr TryReserveError alloc_error(Layout l) { return {l}; }
  /// Whether it is a capacity overflow rather than an allocation failure.
  constexpr bool is_capacity_overflow() const { return layout.align_ == 0; }
  /// The same error.
  friend constexpr bool operator==(TryReserveError, TryReserveError) = default;

  /// The start of the Display text.
  static constexpr Str DISPLAY_PREFIX = "memory allocation failed";
  /// The rest of the Display text.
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
