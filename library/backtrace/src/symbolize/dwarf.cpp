#include "tarn/backtrace/symbolize/dwarf.hpp"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>

#include "tarn/alloc/slice.hpp"

namespace tarn::std::backtrace_tn::symbolize::dwarf {

namespace {

// Rounds up to a multiple of 8: 65 becomes 72, while 64 stays 64.
usize align8(usize n) { return (n + 7) & ~usize(7); }

void put(u8* image, usize at, const void* data, usize n) { __builtin_memcpy(image + at, data, n); }

// An ELF image holding only the sections, the least libelf accepts as an
// object: the ELF header, the section name table and the section headers,
// with the sections' bytes. When all of them lie in the mapped file, the
// header goes into the room the mapping keeps in front of the file and the
// image is that room and the file (nothing copied, pages read as needed);
// otherwise (decompressed sections) the image is a copy: header, the
// sections, the name table, the section headers.
Option<Slice<u8>> build_image(const Bytes (&sections)[SECTION_COUNT], elf::Stash& stash, Slice<u8> room,
                              Bytes file) {
  usize names_len = 1;
  for (Str n : SECTION_NAMES) names_len += n.len() + 1;
  static constexpr Str SHSTRTAB = ".shstrtab";
  names_len += SHSTRTAB.len() + 1;
  usize shnum = SECTION_COUNT + 2;
  usize offsets[SECTION_COUNT];
  usize names_at, shdrs_at;
  u8* p;
  Slice<u8> image;
  bool in_file = !room.is_empty() && room.as_ptr() + room.len() == file.ptr;
  for (const Bytes& b : sections)
    in_file &= b.is_empty() || (b.ptr >= file.ptr && b.len() <= file.len() && b.ptr - file.ptr <= isize(file.len() - b.len()));
  names_at = 64;
  shdrs_at = align8(names_at + names_len);
  if (in_file && shdrs_at + shnum * sizeof(Elf64_Shdr) <= room.len()) {
    p = room.as_ptr();
    for (usize i = 0; i < SECTION_COUNT; ++i)
      offsets[i] = sections[i].is_empty() ? 0 : static_cast<usize>(sections[i].ptr - p);
    image = Slice<u8>(p, room.len() + file.len());
  } else {
    usize at = 64;
    for (usize i = 0; i < SECTION_COUNT; ++i) {
      offsets[i] = at;
      at = align8(at + sections[i].len());
    }
    names_at = at;
    at = align8(at + names_len);
    shdrs_at = at;
    Option<Slice<u8>> copy = stash.allocate(at + shnum * sizeof(Elf64_Shdr));
    if (copy.is_none()) return None;
    image = *copy;
    p = image.as_ptr();
    for (usize i = 0; i < SECTION_COUNT; ++i) put(p, offsets[i], sections[i].ptr, sections[i].len());
  }

  Elf64_Ehdr eh{};
  __builtin_memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_REL;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Elf64_Ehdr);
  eh.e_shoff = shdrs_at;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = static_cast<u16>(shnum);
  eh.e_shstrndx = static_cast<u16>(shnum - 1);
  put(p, 0, &eh, sizeof eh);

  usize name_at = 1;
  Elf64_Shdr sh{};
  put(p, names_at, "", 1);
  put(p, shdrs_at, &sh, sizeof sh);
  for (usize i = 0; i < SECTION_COUNT; ++i) {
    put(p, names_at + name_at, SECTION_NAMES[i].data(), SECTION_NAMES[i].len());
    put(p, names_at + name_at + SECTION_NAMES[i].len(), "", 1);
    sh = Elf64_Shdr{};
    sh.sh_name = static_cast<u32>(name_at);
    sh.sh_type = SHT_PROGBITS;
    sh.sh_offset = offsets[i];
    sh.sh_size = sections[i].len();
    sh.sh_addralign = 1;
    put(p, shdrs_at + (i + 1) * sizeof sh, &sh, sizeof sh);
    name_at += SECTION_NAMES[i].len() + 1;
  }
  put(p, names_at + name_at, SHSTRTAB.data(), SHSTRTAB.len());
  put(p, names_at + name_at + SHSTRTAB.len(), "", 1);
  sh = Elf64_Shdr{};
  sh.sh_name = static_cast<u32>(name_at);
  sh.sh_type = SHT_STRTAB;
  sh.sh_offset = names_at;
  sh.sh_size = names_len;
  sh.sh_addralign = 1;
  put(p, shdrs_at + (shnum - 1) * sizeof sh, &sh, sizeof sh);
  return Some(image);
}

Option<Bytes> c_bytes(const char* s) {
  if (s == nullptr) return None;
  return Some(Bytes(reinterpret_cast<const u8*>(s), __builtin_strlen(s)));
}

// The linkage name (following abstract-origin and declaration links), else
// the plain name; `linkage` tells which.
Option<Bytes> function_name(Dwarf_Die* die, bool& linkage) {
  Dwarf_Attribute attr;
  linkage = true;
  // A linkage name found by either attribute wins; dwarf_attr_integrate also looks in the entries
  // this one refers to, which is how an inlined call gets the name of its function.
  for (int at : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name})
    if (dwarf_attr_integrate(die, at, &attr) != nullptr)
      if (const char* s = dwarf_formstring(&attr)) return c_bytes(s);
  linkage = false;
  return c_bytes(dwarf_diename(die));
}

Option<u32> udata_attr(Dwarf_Die* die, int name) {
  Dwarf_Attribute attr;
  Dwarf_Word v;
  // A value that does not fit in 32 bits counts as absent rather than being truncated.
  if (dwarf_attr(die, name, &attr) == nullptr || dwarf_formudata(&attr, &v) != 0 || v > 0xFFFFFFFFu)
    return None;
  return Some(static_cast<u32>(v));
}

// Where a function is entered: its stated entry, else its low address,
// else the start of its first range (a function split into parts lists
// the part holding the entry first).
Option<u64> entry_address(Dwarf_Die* die) {
  Dwarf_Addr a;
  if (dwarf_entrypc(die, &a) == 0) return Some(static_cast<u64>(a));
  Dwarf_Addr base, start, end;
  if (dwarf_ranges(die, 0, &base, &start, &end) > 0) return Some(static_cast<u64>(start));
  return None;
}

constexpr int MAX_SCOPES = 64;
// Ranges one unit's index may hold (48 MiB of them): many functions can
// share one long range list, so the count is not bounded by the file's size.
constexpr usize MAX_RANGES = usize(1) << 21;

bool is_code_scope(int tag) {
  return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine || tag == DW_TAG_lexical_block ||
         tag == DW_TAG_try_block || tag == DW_TAG_catch_block;
}

bool is_container(int tag) {
  return tag == DW_TAG_namespace || tag == DW_TAG_class_type || tag == DW_TAG_structure_type ||
         tag == DW_TAG_union_type || tag == DW_TAG_module;
}

// The code scopes covering the address below `die`, outermost first into
// `path`, looking through namespaces and classes. Bounded in depth and in
// siblings visited, and entries must move forward, so a hostile tree cannot
// recurse without end or loop.
bool scope_path(Dwarf_Die* die, u64 address, Dwarf_Die* path, int& n, u32 depth, usize& budget) {
  // Returns true once a covering scope is found, and its later siblings are then not searched. The
  // budget is shared by reference across the whole recursion, so it limits total work and not just
  // one level.
  Dwarf_Die child;
  if (depth > 2 * MAX_SCOPES || dwarf_child(die, &child) != 0) return false;
  Dwarf_Off last = dwarf_dieoffset(die);
  do {
    Dwarf_Off here = dwarf_dieoffset(&child);
    if (here <= last || budget == 0) return false;
    last = here;
    --budget;
    int tag = dwarf_tag(&child);
    if (is_code_scope(tag)) {
      if (dwarf_haspc(&child, address) <= 0) continue;
      // A full path keeps the outermost 64 scopes and drops the deeper ones, still reporting
      // success.
      if (n == MAX_SCOPES) return true;
      path[n++] = child;
      (void)scope_path(&child, address, path, n, depth + 1, budget);
      return true;
    }
    if (is_container(tag) && scope_path(&child, address, path, n, depth + 1, budget)) return true;
  } while (dwarf_siblingof(&child, &child) == 0);
  return false;
}

// Every function under `die` (through namespaces) with its address ranges;
// bounded like `scope_path`. Classes hold only declarations of their
// members (compilers put each definition outside, pointing back at the
// declaration): skipping them saves most of a C++ unit's entries.
void collect_functions(Dwarf_Die* die, Vec<FunctionRange>& out, u32 depth, usize& budget) {
  Dwarf_Die child;
  if (depth > 2 * MAX_SCOPES || dwarf_child(die, &child) != 0) return;
  Dwarf_Off last = dwarf_dieoffset(die);
  do {
    Dwarf_Off here = dwarf_dieoffset(&child);
    if (here <= last || budget == 0) return;
    last = here;
    --budget;
    int tag = dwarf_tag(&child);
    if (tag == DW_TAG_subprogram) {
      Dwarf_Addr base, start, end;
      ptrdiff_t off = 0;
      for (int k = 0; k < 1024 && (off = dwarf_ranges(&child, off, &base, &start, &end)) > 0; ++k) {
        if (out.len() == MAX_RANGES) return;
        if (end > start) out.push(FunctionRange{start, end, here});
      }
    } else if (tag == DW_TAG_namespace || tag == DW_TAG_module) {
      collect_functions(&child, out, depth + 1, budget);
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

// ---------------------------------------------------------------------------
// A unit's function index read straight from the section bytes: the walk
// over the top of a unit is where a cold lookup spends its time, and it
// needs only tags, the address attributes and sibling links. Anything it
// does not know (a form, an address index without its table) or cannot
// read makes it give up, and the walk through libdw runs instead.

class Reader {
 public:
  Reader(Bytes data, usize at) : data_(data), at_(at), ok_(at <= data.len()) {}
  bool ok() const { return ok_; }
  usize at() const { return at_; }
  void seek(usize at) {
    if (at > data_.len()) ok_ = false;
    at_ = at;
  }
  u64 fixed(usize n) {
    if (!ok_ || n > data_.len() - at_) return fail();
    u64 v = 0;
    for (usize i = 0; i < n; ++i) v |= static_cast<u64>(data_.get_unchecked(at_ + i)) << (8 * i);
    at_ += n;
    return v;
  }
  u64 uleb() {
    u64 v = 0;
    for (u32 shift = 0;; shift += 7) {
      if (!ok_ || at_ >= data_.len() || shift > 63) return fail();
      u8 b = data_.get_unchecked(at_++);
      v |= static_cast<u64>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
  }
  i64 sleb() {
    u64 v = 0;
    for (u32 shift = 0;; shift += 7) {
      if (!ok_ || at_ >= data_.len() || shift > 63) return static_cast<i64>(fail());
      u8 b = data_.get_unchecked(at_++);
      v |= static_cast<u64>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) {
        if (shift + 7 < 64 && (b & 0x40) != 0) v |= ~u64(0) << (shift + 7);
        return static_cast<i64>(v);
      }
    }
  }
  void skip(u64 n) {
    if (!ok_ || n > data_.len() - at_) {
      fail();
      return;
    }
    at_ += static_cast<usize>(n);
  }
  void skip_string() {
    while (ok_ && at_ < data_.len())
      if (data_.get_unchecked(at_++) == 0) return;
    fail();
  }

 private:
  u64 fail() {
    ok_ = false;
    return 0;
  }
  Bytes data_;
  usize at_;
  bool ok_;
};

struct AttrSpec {
  u64 name, form;
  i64 implicit;
};

struct AbbrevEntry {
  u64 tag = 0;  // 0: no entry with this code
  bool children = false;
  usize first = 0, count = 0;  // into the attribute list
};

struct RawUnit {
  Bytes info, addr;  // `info` ends where the unit does
  usize start;       // of the unit's header in `info`
  u16 version;
  u8 address_size, offset_size;
  u64 addr_base;
  bool has_addr_base;
  Vec<AbbrevEntry> abbrevs;  // by code
  Vec<AttrSpec> attrs;
};

constexpr usize MAX_ABBREV_CODE = 1 << 16;
// Compilers write a few dozen at most. Forms like DW_FORM_flag_present take
// no bytes, so without a bound every one-byte entry could cost as many
// steps as the abbreviation table has bytes.
constexpr usize MAX_ATTRIBUTES = 256;
// Steps (entries and their attributes) one unit's walk may take; sibling
// links keep a real unit's walk to its top, far below this.
constexpr usize RAW_BUDGET = usize(1) << 24;

// How a direct reading ended. Refused: the unit is built to exhaust a
// reader (libdw's walk would pay the same), so it gets no index at all.
enum class Raw : u8 { Read, Unsupported, Refused };

Raw read_abbrevs(Bytes table, u64 offset, RawUnit& u) {
  if (offset > table.len()) return Raw::Unsupported;
  Reader r(table, static_cast<usize>(offset));
  // What this reader cannot use is noted and the table read on, so that an
  // oversized entry behind it still refuses the unit (libdw would walk it).
  bool unsupported = false;
  for (;;) {
    u64 code = r.uleb();
    if (!r.ok()) return Raw::Unsupported;
    if (code == 0) return unsupported ? Raw::Unsupported : Raw::Read;
    AbbrevEntry e;
    e.tag = r.uleb();
    e.children = r.fixed(1) != 0;
    e.first = u.attrs.len();
    for (;;) {
      AttrSpec a{r.uleb(), r.uleb(), 0};
      if (!r.ok()) return Raw::Unsupported;
      if (a.form == DW_FORM_implicit_const) a.implicit = r.sleb();
      if (a.name == 0 && a.form == 0) break;
      if (u.attrs.len() - e.first == MAX_ATTRIBUTES) return Raw::Refused;
      u.attrs.push(a);
    }
    e.count = u.attrs.len() - e.first;
    if (!r.ok()) return Raw::Unsupported;
    if (e.tag == 0 || code >= MAX_ABBREV_CODE ||
        (code < u.abbrevs.len() && u.abbrevs[code].tag != 0)) {
      unsupported = true;
      continue;
    }
    while (u.abbrevs.len() <= code) u.abbrevs.push(AbbrevEntry{});
    u.abbrevs[code] = e;
  }
}

// A value of one form: its number when it has one, and whether it was read.
// `form` becomes the form actually used (DW_FORM_indirect names it inline).
bool read_form(Reader& r, const RawUnit& u, u64& form, i64 implicit, u64& value, u32 depth = 0) {
  value = 0;
  switch (form) {
    case DW_FORM_addr: value = r.fixed(u.address_size); break;
    case DW_FORM_data1: case DW_FORM_ref1: case DW_FORM_flag: case DW_FORM_strx1: case DW_FORM_addrx1:
      value = r.fixed(1); break;
    case DW_FORM_data2: case DW_FORM_ref2: case DW_FORM_strx2: case DW_FORM_addrx2: value = r.fixed(2); break;
    case DW_FORM_strx3: case DW_FORM_addrx3: value = r.fixed(3); break;
    case DW_FORM_data4: case DW_FORM_ref4: case DW_FORM_strx4: case DW_FORM_addrx4: case DW_FORM_ref_sup4:
      value = r.fixed(4); break;
    case DW_FORM_data8: case DW_FORM_ref8: case DW_FORM_ref_sig8: case DW_FORM_ref_sup8: value = r.fixed(8); break;
    case DW_FORM_data16: r.skip(16); break;
    case DW_FORM_udata: case DW_FORM_ref_udata: case DW_FORM_strx: case DW_FORM_addrx: case DW_FORM_rnglistx:
    case DW_FORM_loclistx: value = r.uleb(); break;
    case DW_FORM_sdata: value = r.uleb(); break;  // only skipped
    case DW_FORM_strp: case DW_FORM_line_strp: case DW_FORM_sec_offset: case DW_FORM_ref_addr:
    case DW_FORM_strp_sup: case DW_FORM_GNU_ref_alt: case DW_FORM_GNU_strp_alt:
      value = r.fixed(u.offset_size); break;
    case DW_FORM_string: r.skip_string(); break;
    case DW_FORM_block1: r.skip(r.fixed(1)); break;
    case DW_FORM_block2: r.skip(r.fixed(2)); break;
    case DW_FORM_block4: r.skip(r.fixed(4)); break;
    case DW_FORM_block: case DW_FORM_exprloc: r.skip(r.uleb()); break;
    case DW_FORM_flag_present: value = 1; break;
    case DW_FORM_implicit_const: value = static_cast<u64>(implicit); break;
    case DW_FORM_indirect: {
      form = r.uleb();
      if (depth > 0 || form == DW_FORM_indirect || form == DW_FORM_implicit_const) return false;
      return read_form(r, u, form, 0, value, depth + 1);
    }
    default: return false;
  }
  return r.ok();
}

bool is_address_index(u64 form) {
  return form == DW_FORM_addrx || form == DW_FORM_addrx1 || form == DW_FORM_addrx2 || form == DW_FORM_addrx3 ||
         form == DW_FORM_addrx4;
}

bool address_of(const RawUnit& u, u64 form, u64 value, u64& out) {
  if (form == DW_FORM_addr) {
    out = value;
    return true;
  }
  if (!is_address_index(form) || !u.has_addr_base || u.address_size == 0) return false;
  // Checked piecewise: a base near 2^64 would wrap back into the table.
  if (u.addr_base > u.addr.len() || value > (u.addr.len() - u.addr_base) / u.address_size)
    return false;
  u64 at = u.addr_base + value * u.address_size;
  if (u.addr.len() - at < u.address_size) return false;
  Reader r(u.addr, static_cast<usize>(at));
  out = r.fixed(u.address_size);
  return r.ok();
}

bool is_unsigned_constant(u64 form) {
  return form == DW_FORM_data1 || form == DW_FORM_data2 || form == DW_FORM_data4 ||
         form == DW_FORM_data8 || form == DW_FORM_udata || form == DW_FORM_implicit_const;
}

struct RawWalk {
  const RawUnit& u;
  Dwarf* dw;
  Vec<FunctionRange>& out;
  usize budget;
};

// The entries from `r`'s place to the end of their sibling list. With
// `collect`, functions are recorded and namespaces entered; other entries
// with children are jumped over by their sibling link or walked without
// recording.
Raw raw_entries(Reader& r, RawWalk& w, u32 depth, bool collect) {
  if (depth > 2 * MAX_SCOPES) return Raw::Refused;
  for (;;) {
    usize here = r.at();
    u64 code = r.uleb();
    if (!r.ok()) return Raw::Unsupported;
    if (code == 0) return Raw::Read;
    if (code >= w.u.abbrevs.len() || w.u.abbrevs[code].tag == 0) return Raw::Unsupported;
    const AbbrevEntry& e = w.u.abbrevs[code];
    if (w.budget <= e.count) return Raw::Refused;
    w.budget -= e.count + 1;
    bool function = collect && e.tag == DW_TAG_subprogram;
    u64 low = 0, high = 0, sibling = 0;
    bool has_low = false, has_high = false, high_is_offset = false, has_ranges = false, has_sibling = false;
    for (usize i = 0; i < e.count; ++i) {
      AttrSpec a = w.u.attrs[e.first + i];
      u64 v;
      if (!read_form(r, w.u, a.form, a.implicit, v)) return Raw::Unsupported;
      switch (a.name) {
        case DW_AT_low_pc:
          if (function) {
            if (!address_of(w.u, a.form, v, low)) return Raw::Unsupported;
            has_low = true;
          }
          break;
        case DW_AT_high_pc:
          if (function) {
            has_high = true;
            high_is_offset = a.form != DW_FORM_addr && !is_address_index(a.form);
            if (high_is_offset) {
              // A length is a constant; any other form libdw would refuse.
              if (!is_unsigned_constant(a.form)) return Raw::Unsupported;
              high = v;
            } else if (!address_of(w.u, a.form, v, high)) {
              return Raw::Unsupported;
            }
          }
          break;
        case DW_AT_ranges: has_ranges = true; break;
        case DW_AT_sibling:
          if (a.form == DW_FORM_ref_addr || a.form == DW_FORM_ref_sig8 || a.form == DW_FORM_ref_sup4 ||
              a.form == DW_FORM_ref_sup8 || a.form == DW_FORM_GNU_ref_alt)
            break;
          sibling = v;
          has_sibling = true;
          break;
        default: break;
      }
    }
    if (function) {
      if (has_ranges) {
        // Several ranges (a function split in parts): libdw reads them.
        Dwarf_Die die;
        if (dwarf_offdie(w.dw, here, &die) == nullptr) return Raw::Unsupported;
        Dwarf_Addr base, start, end;
        ptrdiff_t off = 0;
        for (int k = 0; k < 1024 && (off = dwarf_ranges(&die, off, &base, &start, &end)) > 0; ++k) {
          if (w.out.len() == MAX_RANGES || w.budget == 0) return Raw::Refused;
          --w.budget;
          if (end > start) w.out.push(FunctionRange{start, end, here});
        }
      } else if (has_low && has_high) {
        u64 end = high_is_offset ? low + high : high;
        if (w.out.len() == MAX_RANGES) return Raw::Refused;
        if (end > low) w.out.push(FunctionRange{low, end, here});
      }
    }
    if (!e.children) continue;
    if (collect && (e.tag == DW_TAG_namespace || e.tag == DW_TAG_module)) {
      if (Raw k = raw_entries(r, w, depth + 1, true); k != Raw::Read) return k;
    } else if (has_sibling) {
      // The link counts from the unit's start and must move forward.
      if (sibling > w.u.info.len() - w.u.start) return Raw::Unsupported;
      usize target = w.u.start + static_cast<usize>(sibling);
      if (target <= here) return Raw::Unsupported;
      r.seek(target);
    } else if (Raw k = raw_entries(r, w, depth + 1, false); k != Raw::Read) {
      return k;
    }
  }
}

// The index of the unit whose entry is `cu`, from the sections' bytes.
Raw raw_functions(Dwarf* dw, const Bytes (&sections)[3], Dwarf_Die* cu, Vec<FunctionRange>& out) {
  const Bytes& abbrev = sections[0];
  const Bytes& info = sections[2];
  u64 cu_off = dwarf_dieoffset(cu);
  Dwarf_Off off = 0, next;
  size_t header_size;
  Dwarf_Half version;
  Dwarf_Off abbrev_offset;
  u8 address_size, offset_size;
  for (;;) {
    if (dwarf_next_unit(dw, off, &next, &header_size, &version, &abbrev_offset, &address_size, &offset_size,
                        nullptr, nullptr) != 0)
      return Raw::Unsupported;
    if (off + header_size == cu_off) break;
    if (next <= off || next > cu_off) return Raw::Unsupported;
    off = next;
  }
  if (version < 3 || version > 5 || next > info.len() || (address_size != 4 && address_size != 8) ||
      (offset_size != 4 && offset_size != 8))
    return Raw::Unsupported;
  RawUnit u{info.to(static_cast<usize>(next)), sections[1], static_cast<usize>(off), version, address_size,
            offset_size, 0, false, Vec<AbbrevEntry>(), Vec<AttrSpec>()};
  Dwarf_Attribute attr;
  Dwarf_Word base;
  if ((dwarf_attr(cu, DW_AT_addr_base, &attr) != nullptr || dwarf_attr(cu, DW_AT_GNU_addr_base, &attr) != nullptr) &&
      dwarf_formudata(&attr, &base) == 0) {
    u.addr_base = base;
    u.has_addr_base = true;
  }
  if (Raw k = read_abbrevs(abbrev, abbrev_offset, u); k != Raw::Read) return k;
  Reader r(u.info, static_cast<usize>(cu_off));
  u64 code = r.uleb();
  if (!r.ok() || code == 0 || code >= u.abbrevs.len() || u.abbrevs[code].tag == 0)
    return Raw::Unsupported;
  const AbbrevEntry& e = u.abbrevs[code];
  for (usize i = 0; i < e.count; ++i) {
    u64 v, form = u.attrs[e.first + i].form;
    if (!read_form(r, u, form, u.attrs[e.first + i].implicit, v)) return Raw::Unsupported;
  }
  if (!e.children) return Raw::Read;
  RawWalk w{u, dw, out, RAW_BUDGET};
  return raw_entries(r, w, 1, true);
}

bool find_unit(Dwarf* dw, u64 address, Dwarf_Die* out) {
  // The fast way, through the address-range table.
  if (dwarf_addrdie(dw, address, out) != nullptr) return true;
  // No address index (or not covering it): the units' own ranges.
  Dwarf_Off off = 0, next;
  size_t header_size;
  while (dwarf_nextcu(dw, off, &next, &header_size, nullptr, nullptr, nullptr) == 0) {
    if (dwarf_offdie(dw, off + header_size, out) != nullptr && dwarf_haspc(out, address) > 0) return true;
    off = next;
  }
  return false;
}

}  // namespace

Option<Context> Context::new_(const Bytes (&sections)[SECTION_COUNT], elf::Stash& stash, Slice<u8> room,
                              Bytes file) {
  Context cx;
  bool any = false;
  for (const Bytes& b : sections) any |= !b.is_empty();
  if (!any) return Some(static_cast<Context&&>(cx));
  static const bool initialised = elf_version(EV_CURRENT) != EV_NONE;
  if (!initialised) return Some(static_cast<Context&&>(cx));
  Option<Slice<u8>> image = build_image(sections, stash, room, file);
  if (image.is_none()) return Some(static_cast<Context&&>(cx));
  cx.elf_ = elf_memory(reinterpret_cast<char*>(image->as_ptr()), image->len());
  if (cx.elf_ == nullptr) return Some(static_cast<Context&&>(cx));
  cx.dwarf_ = dwarf_begin_elf(cx.elf_, DWARF_C_READ, nullptr);
  // The image holds the sections as given.
  for (usize i = 0; i < 3; ++i) cx.raw_[i] = sections[i];
  return Some(static_cast<Context&&>(cx));
}

Context::~Context() {
  // The Dwarf handle was opened on top of the Elf handle, so it has to be closed first.
  if (dwarf_) dwarf_end(dwarf_);
  if (elf_) elf_end(elf_);
}

const UnitIndex& Context::unit_index(u64 unit_offset) {
  for (const UnitIndex& u : units_)
    if (u.unit == unit_offset) return u;
  UnitIndex u{unit_offset, Vec<FunctionRange>()};
  Dwarf_Die cu;
  usize budget = 1 << 22;
  if (dwarf_offdie(dwarf_, unit_offset, &cu) != nullptr) {
    Raw k = raw_functions(dwarf_, raw_, &cu, u.functions);
    if (k != Raw::Read) u.functions.clear();
    if (k == Raw::Unsupported) collect_functions(&cu, u.functions, 0, budget);
  }
  alloc::slice::sort_unstable_by_key(u.functions.as_mut_slice(), [](const FunctionRange& f) { return f.low; });
  units_.push(static_cast<UnitIndex&&>(u));
  return *units_.last();
}

Context::IndexCheck Context::check_indexes() {
  IndexCheck c;
  if (dwarf_ == nullptr) return c;
  auto by_place = [](const FunctionRange& f) { return f.low; };
  Dwarf_Off off = 0, next;
  size_t header_size;
  while (dwarf_nextcu(dwarf_, off, &next, &header_size, nullptr, nullptr, nullptr) == 0) {
    Dwarf_Die cu;
    if (dwarf_offdie(dwarf_, off + header_size, &cu) != nullptr) {
      ++c.units;
      Vec<FunctionRange> direct, walked;
      usize budget = 1 << 22;
      Raw k = raw_functions(dwarf_, raw_, &cu, direct);
      if (k == Raw::Refused) ++c.refused;
      // A refused unit would stall the walk as well.
      else
        collect_functions(&cu, walked, 0, budget);
      if (k == Raw::Read) {
        ++c.read_directly;
        alloc::slice::sort_unstable_by_key(direct.as_mut_slice(), by_place);
        alloc::slice::sort_unstable_by_key(walked.as_mut_slice(), by_place);
        bool same = direct.len() == walked.len();
        for (usize i = 0; same && i < direct.len(); ++i)
          same = direct[i].low == walked[i].low && direct[i].high == walked[i].high && direct[i].die == walked[i].die;
        if (!same) ++c.differing;
        c.functions += walked.len();
      }
    }
    off = next;
  }
  return c;
}

usize Context::find_frames(u64 address, FnRef<bool(const FrameInfo&)> cb) {
  if (dwarf_ == nullptr) return 0;
  Dwarf_Die cu;
  if (!find_unit(dwarf_, address, &cu)) return 0;
  // The scopes covering the address, outermost first: the function, then
  // each inlined call inside the one it was inlined into.
  Dwarf_Die scopes[MAX_SCOPES];
  int n = 0;
  const Vec<FunctionRange>& fns = unit_index(dwarf_dieoffset(&cu)).functions;
  usize lo = 0, hi = fns.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (fns[mid].low <= address)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The nearest few starting below, for ranges that overlap.
  for (usize i = lo, seen = 0; i-- > 0 && seen < 8; ++seen) {
    if (address >= fns[i].high || dwarf_offdie(dwarf_, fns[i].die, &scopes[0]) == nullptr) continue;
    n = 1;
    usize budget = 1 << 20;
    (void)scope_path(&scopes[0], address, scopes, n, 1, budget);
    break;
  }
  Location loc;
  if (Dwarf_Line* line = dwarf_getsrc_die(&cu, address)) {
    loc.file = c_bytes(dwarf_linesrc(line, nullptr, nullptr));
    int l, c;
    if (dwarf_lineno(line, &l) == 0 && l > 0) loc.line = Some(static_cast<u32>(l));
    if (dwarf_linecol(line, &c) == 0 && c > 0) loc.column = Some(static_cast<u32>(c));
  }
  Dwarf_Files* files = nullptr;
  size_t nfiles = 0;
  bool have_files = dwarf_getsrcfiles(&cu, &files, &nfiles) == 0;
  usize reported = 0;
  for (int i = n; i-- > 0;) {
    int tag = dwarf_tag(&scopes[i]);
    if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
    ++reported;
    FrameInfo info;
    info.function = function_name(&scopes[i], info.linkage);
    info.location = loc;
    info.outermost = tag == DW_TAG_subprogram;
    if (info.outermost) info.entry = entry_address(&scopes[i]);
    if (!cb(info)) break;
    if (tag == DW_TAG_subprogram) break;
    // The caller's position is where this inlined call was made.
    loc = Location{};
    Option<u32> file = udata_attr(&scopes[i], DW_AT_call_file);
    if (file.is_some() && have_files && *file < nfiles)
      loc.file = c_bytes(dwarf_filesrc(files, *file, nullptr, nullptr));
    loc.line = udata_attr(&scopes[i], DW_AT_call_line);
    loc.column = udata_attr(&scopes[i], DW_AT_call_column);
    if (loc.line.is_some() && *loc.line == 0) loc.line = None;
    if (loc.column.is_some() && *loc.column == 0) loc.column = None;
  }
  // Line tables without function entries: the place, unnamed (the symbol
  // table names it).
  if (reported == 0 && (loc.file.is_some() || loc.line.is_some())) {
    FrameInfo info;
    info.outermost = true;
    info.location = loc;
    (void)cb(info);
    reported = 1;
  }
  return reported;
}

}  // namespace tarn::std::backtrace_tn::symbolize::dwarf
