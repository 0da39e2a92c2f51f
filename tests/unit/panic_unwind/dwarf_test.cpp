// The byte-stream reader under the exception-table parser.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/panic_unwind/dwarf/mod.hpp"
#include "support/prelude.hpp"

using tarn::i16;
using tarn::i8;
using tarn::panic_unwind::dwarf::DwarfReader;

namespace {

// Exercises `DwarfReader`, a cursor that decodes values from a raw byte pointer and moves `ptr`
// past what it consumed. One test reads a run of fixed-width integers, each starting where the
// last one ended; the other decodes LEB128 numbers as unsigned and as signed. The end pointer is
// checked along with the values, because a reader that stops a byte off would garble the fields
// after it.
TEST(DwarfReader, FixedWidthValuesAreLittleEndianAndUnaligned) {
  // Offset by one so every multi-byte read is misaligned.
  alignas(8) const u8 bytes[] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xFF};
  DwarfReader r = DwarfReader::new_(bytes + 1);
  EXPECT_EQ(r.read<u8>(), 0x01);
  EXPECT_EQ(r.read<u16>(), 0x0302);
  EXPECT_EQ(r.read<u32>(), 0x07060504u);
  EXPECT_EQ(r.read<u64>(), 0x0F0E0D0C0B0A0908ull);
  EXPECT_EQ(r.read<i8>(), -1);
  EXPECT_EQ(r.ptr, bytes + sizeof bytes);

  const u8 neg[] = {0xFE, 0xFF, 0x00, 0x00, 0x00, 0x80};
  DwarfReader s = DwarfReader::new_(neg);
  EXPECT_EQ(s.read<i16>(), -2);
  EXPECT_EQ(s.read<tarn::i32>(), INT32_MIN);
}

struct Leb {
  std::vector<u8> bytes;
  u64 unsigned_value;
  i64 signed_value;
};

TEST(DwarfReader, Leb128InBothForms) {
  // Each byte carries seven bits, lowest group first: E5 8E 26 is 0x65 + (0x0E << 7) + (0x26 <<
  // 14) = 624485. In the signed form, bit 6 of the last byte is the sign, so 0x40 reads as 64 or
  // as -64.
  const Leb cases[] = {
      {{0x00}, 0, 0},
      {{0x7F}, 127, -1},
      {{0x80, 0x01}, 128, 128},
      {{0x3F}, 63, 63},
      {{0x40}, 64, -64},
      {{0xE5, 0x8E, 0x26}, 624485, 624485},
      {{0xC0, 0xBB, 0x78}, 0x1E1DC0, -123456},
      {{0xFF, 0x00}, 127, 127},  // redundant trailing group
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 63, INT64_MIN},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, ~0ull, -1},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, ~0ull, -1},
      // Wider than 64 bits: consumed whole, the excess groups dropped.
      {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 1, 1},
  };
  for (const Leb& c : cases) {
    std::vector<u8> buf = c.bytes;
    buf.push_back(0xEE);  // the next field must be left alone
    DwarfReader u = DwarfReader::new_(buf.data());
    EXPECT_EQ(u.read_uleb128(), c.unsigned_value) << "bytes " << c.bytes.size();
    EXPECT_EQ(u.ptr, buf.data() + c.bytes.size());
    DwarfReader s = DwarfReader::new_(buf.data());
    EXPECT_EQ(s.read_sleb128(), c.signed_value) << "bytes " << c.bytes.size();
    EXPECT_EQ(s.ptr, buf.data() + c.bytes.size());
  }
}

}  // namespace
