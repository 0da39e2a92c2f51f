#include "tarn/backtrace/symbolize/dwarf.hpp"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>

#include "tarn/alloc/slice.hpp"

namespace tarn::std::backtrace_tn::symbolize::dwarf {

namespace {

usize align8(usize n) { return (n + 7) & ~usize(7); }

void put(u8* image, usize at, const void* data, usize n) { __builtin_memcpy(image + at, data, n); }

// ELF header, the sections' bytes, their name table, then the section
// headers: the least libelf accepts as an object.
Option<Slice<u8>> build_image(const Bytes (&sections)[SECTION_COUNT], elf::Stash& stash) {
  usize names_len = 1;
  for (Str n : SECTION_NAMES) names_len += n.len() + 1;
  static constexpr Str SHSTRTAB = ".shstrtab";
  names_len += SHSTRTAB.len() + 1;
  usize at = 64;
  usize offsets[SECTION_COUNT];
  for (usize i = 0; i < SECTION_COUNT; ++i) {
    offsets[i] = at;
    at = align8(at + sections[i].len());
  }
  usize names_at = at;
  at = align8(at + names_len);
  usize shdrs_at = at;
  usize shnum = SECTION_COUNT + 2;
  Option<Slice<u8>> image = stash.allocate(at + shnum * sizeof(Elf64_Shdr));
  if (image.is_none()) return None;
  u8* p = image->as_ptr();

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
  put(p, shdrs_at, &sh, sizeof sh);
  for (usize i = 0; i < SECTION_COUNT; ++i) {
    put(p, offsets[i], sections[i].ptr, sections[i].len());
    put(p, names_at + name_at, SECTION_NAMES[i].data(), SECTION_NAMES[i].len());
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
  sh = Elf64_Shdr{};
  sh.sh_name = static_cast<u32>(name_at);
  sh.sh_type = SHT_STRTAB;
  sh.sh_offset = names_at;
  sh.sh_size = names_len;
  sh.sh_addralign = 1;
  put(p, shdrs_at + (shnum - 1) * sizeof sh, &sh, sizeof sh);
  return image;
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
  for (int at : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name})
    if (dwarf_attr_integrate(die, at, &attr) != nullptr)
      if (const char* s = dwarf_formstring(&attr)) return c_bytes(s);
  linkage = false;
  return c_bytes(dwarf_diename(die));
}

Option<u32> udata_attr(Dwarf_Die* die, int name) {
  Dwarf_Attribute attr;
  Dwarf_Word v;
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
// members (compilers put each definition outside, naming the declaration as
// its specification): skipping them saves most of a C++ unit's entries.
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
      for (int k = 0; k < 1024 && (off = dwarf_ranges(&child, off, &base, &start, &end)) > 0; ++k)
        if (end > start) out.push(FunctionRange{start, end, here});
    } else if (tag == DW_TAG_namespace || tag == DW_TAG_module) {
      collect_functions(&child, out, depth + 1, budget);
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

bool find_unit(Dwarf* dw, u64 address, Dwarf_Die* out) {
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

Option<Context> Context::new_(const Bytes (&sections)[SECTION_COUNT], elf::Stash& stash) {
  Context cx;
  bool any = false;
  for (const Bytes& b : sections) any |= !b.is_empty();
  if (!any) return Some(static_cast<Context&&>(cx));
  static const bool initialised = elf_version(EV_CURRENT) != EV_NONE;
  if (!initialised) return Some(static_cast<Context&&>(cx));
  Option<Slice<u8>> image = build_image(sections, stash);
  if (image.is_none()) return Some(static_cast<Context&&>(cx));
  cx.elf_ = elf_memory(reinterpret_cast<char*>(image->as_ptr()), image->len());
  if (cx.elf_ == nullptr) return Some(static_cast<Context&&>(cx));
  cx.dwarf_ = dwarf_begin_elf(cx.elf_, DWARF_C_READ, nullptr);
  return Some(static_cast<Context&&>(cx));
}

Context::~Context() {
  if (dwarf_) dwarf_end(dwarf_);
  if (elf_) elf_end(elf_);
}

const UnitIndex& Context::unit_index(u64 unit_offset) {
  for (const UnitIndex& u : units_)
    if (u.unit == unit_offset) return u;
  UnitIndex u{unit_offset, Vec<FunctionRange>()};
  Dwarf_Die cu;
  usize budget = 1 << 22;
  if (dwarf_offdie(dwarf_, unit_offset, &cu) != nullptr) collect_functions(&cu, u.functions, 0, budget);
  alloc::slice::sort_unstable_by_key(u.functions.as_mut_slice(), [](const FunctionRange& f) { return f.low; });
  units_.push(static_cast<UnitIndex&&>(u));
  return *units_.last();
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
