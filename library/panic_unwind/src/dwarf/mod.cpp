#include "tarn/panic_unwind/dwarf/mod.hpp"

namespace tarn::panic_unwind::dwarf {

// Groups beyond 64 bits carry no meaning; they are consumed but dropped so a
// malformed number cannot shift out of range.
u64 DwarfReader::read_uleb128() {
  u64 result = 0;
  unsigned shift = 0;
  u8 byte;
  do {
    byte = read<u8>();
    if (shift < 64) result |= static_cast<u64>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return result;
}

i64 DwarfReader::read_sleb128() {
  u64 result = 0;
  unsigned shift = 0;
  u8 byte;
  do {
    byte = read<u8>();
    if (shift < 64) result |= static_cast<u64>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  if (shift < 64 && (byte & 0x40)) result |= ~u64(0) << shift;
  return static_cast<i64>(result);
}

}  // namespace tarn::panic_unwind::dwarf
