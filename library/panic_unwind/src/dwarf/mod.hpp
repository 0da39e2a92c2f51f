// Reading the byte streams of the unwind tables: fixed-width values in the
// target's (little-endian) order, unaligned, and LEB128 numbers.
#pragma once

#include <type_traits>

#include "tarn/core/primitive.hpp"

namespace tarn::panic_unwind::dwarf {

struct DwarfReader {
  const u8* ptr;

  static constexpr DwarfReader new_(const u8* p) { return DwarfReader{p}; }

  // One `T` at the current position, which need not be aligned.
  template <class T>
    requires ::std::is_integral_v<T>
  T read() {
    T v;
    __builtin_memcpy(&v, ptr, sizeof(T));
    ptr += sizeof(T);
    return v;
  }
  TARN_EXPORT u64 read_uleb128();
  TARN_EXPORT i64 read_sleb128();
};

}  // namespace tarn::panic_unwind::dwarf
