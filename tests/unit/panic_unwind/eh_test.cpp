// The exception-table parser on hand-built tables.
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/panic_unwind/dwarf/eh.hpp"
#include "support/prelude.hpp"

namespace eh = tarn::panic_unwind::dwarf::eh;
using eh::PadAction;
using tarn::panic_unwind::dwarf::DwarfReader;

namespace {

// Builds exception tables byte by byte and runs the parser over them: `find_eh_action` turns an
// instruction address into a pad action, and `read_encoded_pointer` decodes one value in a given
// encoding. `lsda` assembles a table from a header and records, and `found` searches it. Both
// parser functions take a frame context, which `Frame` supplies with callbacks that count their
// calls, so a test can tell whether a base was asked for. Landing pads are expected relative to
// `FN` unless the header names another base.
struct Bases {
  usize text = 0x7000, data = 0x8000;
  int text_calls = 0, data_calls = 0;
  usize get_text() {
    ++text_calls;
    return text;
  }
  usize get_data() {
    ++data_calls;
    return data;
  }
};

// A frame context over `b`; the bases count how often they are asked for.
struct Frame {
  Bases b;
  // Both callbacks capture `this`, so a copied or moved `Frame` would still call into the old
  // object. Keep it in place, and alive for as long as a context made by `ctx` is in use.
  std::function<usize()> t = [this] { return b.get_text(); };
  std::function<usize()> d = [this] { return b.get_data(); };
  eh::FrameContext ctx(usize ip, usize func_start) {
    return eh::FrameContext{ip, func_start, tarn::FnRef<usize()>(t), tarn::FnRef<usize()>(d)};
  }
};

// Emits seven bits at a time, lowest first, with the top bit set on each byte but the last: 300
// becomes 0xAC 0x02. The loop tests at its end so that 0 still yields one byte.
std::vector<u8> uleb(u64 v) {
  std::vector<u8> out;
  do {
    u8 byte = v & 0x7F;
    v >>= 7;
    if (v) byte |= 0x80;
    out.push_back(byte);
  } while (v);
  return out;
}

void append(std::vector<u8>& to, const std::vector<u8>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Copies the value's bytes in the machine's own order, which matches the reader's little-endian
// format only on a little-endian target.
template <class T>
void append_raw(std::vector<u8>& to, T v) {
  u8 b[sizeof(T)];
  std::memcpy(b, &v, sizeof v);
  to.insert(to.end(), b, b + sizeof v);
}

// `start` and `pad` are offsets, not addresses. A zero `pad` means there is no landing pad;
// otherwise a zero `action` means cleanup and a nonzero one a catch.
struct Record {
  u64 start, len, pad, action;
};

// An LSDA: header bytes, then call sites in `encoding` (uleb128 or udata4).
std::vector<u8> lsda(const std::vector<u8>& header, u8 encoding, const std::vector<Record>& recs) {
  // The records go into their own buffer first because their total size in bytes has to be written
  // ahead of them.
  std::vector<u8> table;
  for (const Record& r : recs) {
    for (u64 v : {r.start, r.len, r.pad}) {
      // Any encoding other than uleb128 gets four-byte fields, including the invalid ones that the
      // malformed-table test passes in.
      if (encoding == eh::DW_EH_PE_uleb128)
        append(table, uleb(v));
      else
        append_raw(table, static_cast<u32>(v));
    }
    // The action is uleb128 whatever the encoding of the three fields before it.
    append(table, uleb(r.action));
  }
  std::vector<u8> out = header;
  out.push_back(encoding);
  append(out, uleb(table.size()));
  append(out, table);
  out.push_back(0xCC);  // the action table that follows is never read
  return out;
}

// On an error this returns `terminate()`, an answer none of the callers expects, so their own
// comparison fails too.
PadAction found(const std::vector<u8>& table, usize ip, usize func_start) {
  Frame f;
  auto r = eh::find_eh_action(table.data(), f.ctx(ip, func_start));
  EXPECT_TRUE(r.is_ok()) << "ip " << ip;
  return r.is_ok() ? r.value() : PadAction::terminate();
}

constexpr usize FN = 0x400000;
// Ranges are half-open and sorted by start: 0x10 to 0x1F, 0x20 to 0x27, then a gap, then 0x30 to
// 0x3F.
const std::vector<Record> RECORDS = {
    {0x10, 0x10, 0x40, 0},  // cleanup
    {0x20, 0x08, 0x00, 0},  // no landing pad
    {0x30, 0x10, 0x50, 1},  // catch
};

TEST(FindEhAction, CallSitesChooseTheAction) {
  struct Case {
    usize offset;
    PadAction want;
  };
  const Case cases[] = {
      {0x05, PadAction::no_action()},         // before the first record
      {0x10, PadAction::cleanup(FN + 0x40)},  // first byte of a range
      {0x1F, PadAction::cleanup(FN + 0x40)},  // last byte
      {0x20, PadAction::no_action()},         // covered, but pad 0
      {0x2C, PadAction::no_action()},         // between records
      {0x30, PadAction::catch_(FN + 0x50)},
      {0x3F, PadAction::catch_(FN + 0x50)},
      {0x40, PadAction::no_action()},  // after the last record
      {0x1000, PadAction::no_action()},
  };
  for (u8 encoding : {eh::DW_EH_PE_uleb128, eh::DW_EH_PE_udata4}) {
    // The two 0xFF header bytes omit the landing-pad base and the type table, so pads count from
    // the function start: pad 0x40 is at `FN` + 0x40.
    std::vector<u8> table = lsda({0xFF, 0xFF}, encoding, RECORDS);
    for (const Case& c : cases)
      EXPECT_EQ(found(table, FN + c.offset, FN), c.want) << "offset " << c.offset << " enc " << +encoding;
  }
}

TEST(FindEhAction, NullTableMeansNothingToDo) {
  Frame f;
  // A null table has to be recognised before the first read, and it is a normal answer, not an
  // error.
  auto r = eh::find_eh_action(nullptr, f.ctx(FN, FN));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), PadAction::no_action());
}

TEST(FindEhAction, LandingPadBaseAndTypeTableOffset) {
  // An absolute landing-pad base, and a type-table offset of two bytes to skip.
  std::vector<u8> header = {eh::DW_EH_PE_udata8};
  append_raw(header, static_cast<u64>(0x900000));
  header.push_back(eh::DW_EH_PE_udata4);
  // 300 needs two uleb128 bytes; a parser that skipped only one would take the second for the
  // call-site encoding.
  append(header, uleb(300));
  std::vector<u8> table = lsda(header, eh::DW_EH_PE_uleb128, RECORDS);
  // Only the pads move to the new base. The ranges still count from `FN`, so offset 0x18 falls in
  // the first record and its pad is 0x900040.
  EXPECT_EQ(found(table, FN + 0x18, FN), PadAction::cleanup(0x900000 + 0x40));
  EXPECT_EQ(found(table, FN + 0x31, FN), PadAction::catch_(0x900000 + 0x50));
  EXPECT_EQ(found(table, FN + 0x08, FN), PadAction::no_action());
}

TEST(FindEhAction, MalformedTablesAreErrors) {
  Frame f;
  struct Case {
    const char* what;
    std::vector<u8> table;
    usize func_start;
  };
  const Case cases[] = {
      {"reserved call-site format", lsda({0xFF, 0xFF}, 0x05, RECORDS), FN},
      {"reserved application", lsda({0xFF, 0xFF}, 0x61, RECORDS), FN},
      {"omitted call-site values", lsda({0xFF, 0xFF}, eh::DW_EH_PE_omit, RECORDS), FN},
      {"function-relative without a start",
       lsda({0xFF, 0xFF}, eh::DW_EH_PE_funcrel | eh::DW_EH_PE_uleb128, RECORDS), 0},
      {"bad landing-pad base", lsda({0x0D, 0x00, 0xFF}, eh::DW_EH_PE_uleb128, RECORDS), FN},
  };
  // The address lies in the first record's range, so a parser that overlooked the defect would
  // have a record to find.
  for (const Case& c : cases)
    EXPECT_TRUE(eh::find_eh_action(c.table.data(), f.ctx(FN + 0x10, c.func_start)).is_err()) << c.what;
}

TEST(ReadEncodedPointer, ValueFormats) {
  struct Case {
    u8 encoding;
    std::vector<u8> bytes;
    usize want;
  };
  // Signed formats are widened with their sign: FE FF is 0xFFFE as udata2, but -2, or `~usize(1)`,
  // as sdata2.
  const Case cases[] = {
      {eh::DW_EH_PE_absptr, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0807060504030201},
      {eh::DW_EH_PE_uleb128, {0xE5, 0x8E, 0x26}, 624485},
      {eh::DW_EH_PE_udata2, {0xFE, 0xFF}, 0xFFFE},
      {eh::DW_EH_PE_udata4, {0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFE},
      {eh::DW_EH_PE_udata8, {0, 0, 0, 0, 0, 0, 0, 0x80}, 0x8000000000000000},
      {eh::DW_EH_PE_sleb128, {0x7F}, ~usize(0)},
      {eh::DW_EH_PE_sdata2, {0xFE, 0xFF}, ~usize(1)},
      {eh::DW_EH_PE_sdata4, {0x00, 0x00, 0x00, 0x80}, static_cast<usize>(i64(INT32_MIN))},
      {eh::DW_EH_PE_sdata8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ~usize(0)},
  };
  for (const Case& c : cases) {
    Frame f;
    DwarfReader r = DwarfReader::new_(c.bytes.data());
    auto v = eh::read_encoded_pointer(r, f.ctx(0, 0), c.encoding);
    // The unary plus promotes the byte to `int`, so a failure prints a number and not a character.
    ASSERT_TRUE(v.is_ok()) << +c.encoding;
    EXPECT_EQ(v.value(), c.want) << +c.encoding;
    EXPECT_EQ(r.ptr, c.bytes.data() + c.bytes.size()) << +c.encoding;
    // Absolute values never ask for the frame's bases.
    EXPECT_EQ(f.b.text_calls + f.b.data_calls, 0);
  }
}

TEST(ReadEncodedPointer, Applications) {
  struct Case {
    u8 application;
    usize base;  // 0: the address of the value itself
  };
  Frame f;
  const Case cases[] = {
      {eh::DW_EH_PE_textrel, f.b.text},
      {eh::DW_EH_PE_datarel, f.b.data},
      {eh::DW_EH_PE_funcrel, FN},
      {eh::DW_EH_PE_pcrel, 0},
  };
  alignas(8) u8 buf[16] = {};
  const i32 delta = -0x20;
  // Writing at an offset of 3 leaves the value misaligned, and the pc-relative base is then `buf +
  // 3`, where the value itself sits, not the start of the buffer.
  std::memcpy(buf + 3, &delta, 4);
  for (const Case& c : cases) {
    DwarfReader r = DwarfReader::new_(buf + 3);
    auto v = eh::read_encoded_pointer(r, f.ctx(0, FN), c.application | eh::DW_EH_PE_sdata4);
    ASSERT_TRUE(v.is_ok()) << +c.application;
    usize base = c.base ? c.base : reinterpret_cast<usize>(buf + 3);
    EXPECT_EQ(v.value(), base - 0x20) << +c.application;
  }
  // One `Frame` serves all four cases, so these totals show that each base was fetched once, for
  // its own application, and not for the function- or pc-relative ones.
  EXPECT_EQ(f.b.text_calls, 1);
  EXPECT_EQ(f.b.data_calls, 1);
}

TEST(ReadEncodedPointer, PcRelativeAndIndirect) {
  // 0x10 stored at A; the word at A + 0x10 is the indirect target.
  alignas(8) u8 buf[32] = {};
  const i32 off = 0x10;
  std::memcpy(buf, &off, 4);
  const u64 target = 0x1122334455667788;
  std::memcpy(buf + 0x10, &target, 8);
  Frame f;

  DwarfReader r = DwarfReader::new_(buf);
  auto direct = eh::read_encoded_pointer(r, f.ctx(0, 0), eh::DW_EH_PE_pcrel | eh::DW_EH_PE_sdata4);
  ASSERT_TRUE(direct.is_ok());
  EXPECT_EQ(direct.value(), reinterpret_cast<usize>(buf) + 0x10);
  EXPECT_EQ(r.ptr, buf + 4);

  r = DwarfReader::new_(buf);
  // The sum is computed as before, but now it is the address of the result: the eight bytes at
  // `buf + 0x10` are loaded and returned.
  auto indirect = eh::read_encoded_pointer(
      r, f.ctx(0, 0), eh::DW_EH_PE_indirect | eh::DW_EH_PE_pcrel | eh::DW_EH_PE_sdata4);
  ASSERT_TRUE(indirect.is_ok());
  EXPECT_EQ(indirect.value(), target);
}

TEST(ReadEncodedPointer, AlignedSkipsToTheNextWord) {
  alignas(8) u8 buf[24] = {};
  const u64 word = 0xDEADBEEFCAFEF00D;
  std::memcpy(buf + 8, &word, 8);
  std::memcpy(buf + 16, &word, 8);
  Frame f;
  // Each start rounds up to `buf + 8`; reading the eight-byte word there leaves the pointer at
  // `buf + 16`.
  for (usize start : {1, 5, 7}) {
    DwarfReader r = DwarfReader::new_(buf + start);
    auto v = eh::read_encoded_pointer(r, f.ctx(0, 0), eh::DW_EH_PE_aligned);
    ASSERT_TRUE(v.is_ok());
    EXPECT_EQ(v.value(), word);
    EXPECT_EQ(r.ptr, buf + 16) << start;
  }
  // Already aligned: read in place.
  DwarfReader r = DwarfReader::new_(buf + 8);
  ASSERT_TRUE(eh::read_encoded_pointer(r, f.ctx(0, 0), eh::DW_EH_PE_aligned).is_ok());
  // Both stored words are equal, so only the end pointer shows that the read began at `buf + 8`
  // without skipping a word.
  EXPECT_EQ(r.ptr, buf + 16);
}

TEST(ReadEncodedPointer, InvalidEncodings) {
  alignas(8) u8 buf[16] = {};
  Frame f;
  // The buffer is readable, so these failures come from the encoding byte, or for 0x43, which is
  // function-relative, from the zero function start in the context.
  for (u8 encoding : {u8(0xFF), u8(0x05), u8(0x06), u8(0x07), u8(0x08), u8(0x0D), u8(0x0F), u8(0x53),
                      u8(0x60), u8(0x73), u8(0x43)}) {
    DwarfReader r = DwarfReader::new_(buf);
    EXPECT_TRUE(eh::read_encoded_pointer(r, f.ctx(0, 0), encoding).is_err()) << +encoding;
  }
}

}  // namespace
