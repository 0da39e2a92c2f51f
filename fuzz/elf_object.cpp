// The object reader and the DWARF resolver on arbitrary bytes: ELF headers,
// section tables, symbol tables, compressed sections and debug information
// may all lie. Nothing may crash, hang or read outside the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tarn/backtrace/symbolize/dwarf.hpp"
#include "tarn/backtrace/symbolize/elf.hpp"
#include "tarn/std.hpp"

namespace sym = tarn::std::backtrace_tn::symbolize;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader wants 8-byte aligned data, as a mapping gives it, and the
  // resolver a writable room right before the file (elf::Mmap's layout), so
  // the sections are handed over in place rather than copied.
  constexpr size_t ROOM = sym::elf::Mmap::ROOM;
  std::vector<uint64_t> aligned((ROOM + size + 7) / 8);
  uint8_t* base = reinterpret_cast<uint8_t*>(aligned.data());
  if (size) memcpy(base + ROOM, data, size);
  tarn::Bytes bytes(base + ROOM, size);
  auto obj = sym::elf::Object::parse(bytes);
  if (obj.is_none()) return 0;
  sym::elf::Stash stash;
  tarn::Bytes sections[sym::dwarf::SECTION_COUNT];
  for (size_t i = 0; i < sym::dwarf::SECTION_COUNT; ++i) {
    auto s = obj->section(stash, sym::dwarf::SECTION_NAMES[i]);
    if (s.is_some()) sections[i] = *s;
  }
  std::vector<uint64_t> addresses = {0, 1, 0x1000, 0x1139, ~uint64_t(0)};
  for (const auto& s : obj->syms()) {
    if (addresses.size() > 64) break;
    addresses.push_back(s.address);
    addresses.push_back(s.address + s.size);
  }
  for (uint64_t a : addresses) {
    auto name = obj->search_symtab(a);
    if (name.is_some() && name->len() > size) abort();
  }
  auto cx = sym::dwarf::Context::new_(sections, stash, tarn::Slice<uint8_t>(base, ROOM), bytes);
  if (cx.is_none()) return 0;
  // The direct reading of every unit's functions, and libdw's walk beside it.
  (void)cx->check_indexes();
  for (uint64_t a : addresses) {
    size_t frames = 0;
    auto cb = [&](const sym::dwarf::FrameInfo&) { return ++frames < 64; };
    (void)cx->find_frames(a, tarn::FnRef<bool(const sym::dwarf::FrameInfo&)>(cb));
  }
  return 0;
}
