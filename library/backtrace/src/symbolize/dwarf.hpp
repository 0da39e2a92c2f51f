// Address-to-line lookup with inlined frames over the DWARF sections of one
// object (versions 4 and 5), through libdw. The sections come from our own
// ELF view (decompressed there) and are handed to libdw as a small
// in-memory ELF image holding only them, so libdw never sees the rest of a
// possibly hostile file.
#pragma once

#include "tarn/backtrace/symbolize/elf.hpp"

struct Dwarf;
struct Elf;

namespace tarn::std::backtrace_tn::symbolize::dwarf {

// The sections the resolver is built from, in this order.
inline constexpr Str SECTION_NAMES[] = {
    ".debug_abbrev", ".debug_addr", ".debug_info", ".debug_line", ".debug_line_str", ".debug_ranges",
    ".debug_rnglists", ".debug_str", ".debug_str_offsets",
    // Not needed for correctness: the address index libdw finds units with.
    ".debug_aranges",
};
inline constexpr usize SECTION_COUNT = sizeof SECTION_NAMES / sizeof SECTION_NAMES[0];

struct Location {
  Option<Bytes> file;
  Option<u32> line;
  Option<u32> column;
};

struct FrameInfo {
  Option<Bytes> function;  // the linkage name when known, raw
  bool linkage = false;    // else the plain source name
  bool outermost = false;  // the function itself, not an inlined call
  Option<u64> entry;       // the function's entry address, when known
  Location location;
};

// A unit's functions by address, built on the first lookup in the unit.
struct FunctionRange {
  u64 low, high;  // [low, high)
  u64 die;        // offset of the function's entry
};
struct UnitIndex {
  u64 unit;
  Vec<FunctionRange> functions;
};

class TARN_EXPORT Context {
 public:
  // Sections absent from the object are empty slices. Without any debug
  // information the resolver is empty rather than an error, so the symbol
  // table still serves.
  // `room` (writable) directly followed by `file`, the mapped file the
  // sections come from, spares copying them (see elf::Mmap::room).
  static Option<Context> new_(const Bytes (&sections)[SECTION_COUNT], elf::Stash& stash, Slice<u8> room = {},
                              Bytes file = {});
  Context(Context&& o) noexcept
      : elf_(o.elf_), dwarf_(o.dwarf_), raw_{o.raw_[0], o.raw_[1], o.raw_[2]},
        units_(static_cast<Vec<UnitIndex>&&>(o.units_)) {
    o.elf_ = nullptr, o.dwarf_ = nullptr;
  }
  Context& operator=(Context&&) = delete;
  ~Context();

  // Frames for a file-relative address, innermost inlined level first;
  // the callback answers whether to go on. Returns the count reported.
  usize find_frames(u64 address, FnRef<bool(const FrameInfo&)> cb);

  // For tests: every unit's function index read both ways, the direct
  // reading against libdw's walk. Refused units (built to exhaust a reader)
  // get no index either way.
  struct IndexCheck {
    usize units = 0, read_directly = 0, differing = 0, functions = 0, refused = 0;
  };
  IndexCheck check_indexes();

 private:
  Context() = default;
  const UnitIndex& unit_index(u64 unit_offset);
  ::Elf* elf_ = nullptr;
  ::Dwarf* dwarf_ = nullptr;
  // .debug_abbrev, .debug_addr and .debug_info, read directly to index a
  // unit's functions (the first three of SECTION_NAMES).
  Bytes raw_[3];
  Vec<UnitIndex> units_;
};

}  // namespace tarn::std::backtrace_tn::symbolize::dwarf
