/*
 * Maps an object file, parses its 64-bit little-endian ELF headers and symbols, and serves
 * sections by name and symbol names by address. A mapping's bytes go to Object::parse, which keeps
 * slices into them, so the mapping must outlive the Object. Section lookups return a slice of the
 * mapped file, or of a Stash buffer when the section had to be inflated; such a slice lives only
 * as long as its Stash. Offsets and sizes read from the file are checked against the data before
 * use, and unusable input gives None.
 */
#include "tarn/backtrace/symbolize/elf.hpp"

#include <sys/mman.h>
#include <zlib.h>

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/slice.hpp"
#include "tarn/std/fs.hpp"

namespace tarn::std::backtrace_tn::symbolize::elf {

Option<Mmap> Mmap::map(std::path::Path path) {
  io::Result<fs::File> file = fs::File::open(path);
  if (file.is_err()) return None;
  io::Result<fs::Metadata> meta = file.value().metadata();
  if (meta.is_err() || !meta.value().is_file() || meta.value().len() == 0 ||
      meta.value().len() > static_cast<u64>(~usize(0) >> 1))
    return None;
  usize len = static_cast<usize>(meta.value().len());
  // Subtracting ROOM from the limit, rather than adding it to len, keeps the test itself from
  // wrapping.
  if (len > (~usize(0) >> 1) - ROOM) return None;
  // A writable page, then the file: room for a small header in front of
  // the file's own bytes. The descriptor closes with `file`; the mapping
  // stays.
  void* base = ::mmap(nullptr, ROOM + len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return None;
  // MAP_FIXED replaces the tail of the reservation in place, which keeps the file directly behind
  // the writable room. It needs ROOM to be a multiple of the page size.
  void* p = ::mmap(static_cast<u8*>(base) + ROOM, len, PROT_READ, MAP_PRIVATE | MAP_FIXED,
                   file.value().as_raw_fd(), 0);
  // No Mmap owns the reservation yet, so it must be released here.
  if (p == MAP_FAILED) {
    ::munmap(base, ROOM + len);
    return None;
  }
  return Some(Mmap(p, len));
}

// ptr_ is the start of the file, so the unmap steps back by ROOM; one call covers both adjacent
// mappings.
Mmap::~Mmap() {
  if (ptr_) ::munmap(static_cast<u8*>(ptr_) - ROOM, ROOM + len_);
}

Option<Slice<u8>> Stash::allocate(usize size) {
  if (size == 0) return Some(Slice<u8>());
  if (size > (~usize(0) >> 1)) return None;
  u8* p = alloc::alloc::Global::alloc_zeroed(Layout::from_size_align_unchecked(size, 1));
  if (p == nullptr) return None;
  // The recorded length must equal the allocated size, since the destructor rebuilds the Layout
  // from it. Growing buffers_ moves only these records, so slices already handed out stay valid.
  buffers_.push(Slice<u8>(p, size));
  return Some(Slice<u8>(p, size));
}

Stash::~Stash() {
  for (const Slice<u8>& b : buffers_) alloc::alloc::Global::dealloc(b.as_ptr(), Layout::from_size_align_unchecked(b.len(), 1));
}

namespace {

template <class T>
bool read_at(Bytes data, u64 offset, T& out) {
  // The offset is checked first so that the subtraction cannot wrap. The memcpy allows unaligned
  // offsets.
  if (offset > data.len() || data.len() - offset < sizeof(T)) return false;
  __builtin_memcpy(&out, data.ptr + offset, sizeof(T));
  return true;
}

Option<Bytes> range(Bytes data, u64 offset, u64 size) {
  // With 100 bytes, offset 90 and size 20, only 10 remain and the result is None. The sum offset +
  // size is formed only once it is known to fit.
  if (offset > data.len() || size > data.len() - offset) return None;
  return Some(data.sub(static_cast<usize>(offset), static_cast<usize>(offset + size)));
}

constexpr u16 SHN_UNDEF = 0;
constexpr u16 SHN_XINDEX = 0xFFFF;
constexpr u8 STT_OBJECT = 1;
constexpr u8 STT_FUNC = 2;
constexpr u32 ELFCOMPRESS_ZLIB = 1;

struct RawSym {
  u32 name;
  u8 info, other;
  u16 shndx;
  u64 value, size;
};
// Symbols are copied straight from the file, so the struct must match the 24-byte table entry
// exactly.
static_assert(sizeof(RawSym) == 24);

bool read_header(Bytes data, u64 offset, SectionHeader& h) {
  u8 raw[64];
  if (!read_at(data, offset, raw)) return false;
  __builtin_memcpy(&h.name, raw + 0, 4);
  __builtin_memcpy(&h.type, raw + 4, 4);
  __builtin_memcpy(&h.flags, raw + 8, 8);
  __builtin_memcpy(&h.addr, raw + 16, 8);
  __builtin_memcpy(&h.offset, raw + 24, 8);
  __builtin_memcpy(&h.size, raw + 32, 8);
  __builtin_memcpy(&h.link, raw + 40, 4);
  __builtin_memcpy(&h.info, raw + 44, 4);
  __builtin_memcpy(&h.addralign, raw + 48, 8);
  __builtin_memcpy(&h.entsize, raw + 56, 8);
  return true;
}

}  // namespace

Option<Object> Object::parse(Bytes data) {
  // The 64-byte minimum covers the whole file header, so the fixed reads below, the last ending at
  // 0x40, cannot fail.
  if (data.len() < 64 || reinterpret_cast<usize>(data.ptr) % 8 != 0) return None;
  const u8* h = data.ptr;
  if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[4] != 2 || h[5] != 1 || h[6] != 1)
    return None;
  u64 shoff;
  u16 shentsize, shnum16, shstrndx16;
  (void)read_at(data, 0x28, shoff);
  (void)read_at(data, 0x3A, shentsize);
  (void)read_at(data, 0x3C, shnum16);
  (void)read_at(data, 0x3E, shstrndx16);
  Object obj;
  obj.data_ = data;
  if (shoff != 0) {
    if (shentsize < 64) return None;
    SectionHeader first;
    // This read also proves that shoff lies within the data, which the subtraction bounding shnum
    // relies on.
    if (!read_header(data, shoff, first)) return None;
    // Extended numbering keeps the real counts in section 0.
    u64 shnum = shnum16 != 0 ? shnum16 : first.size;
    u64 shstrndx = shstrndx16 != SHN_XINDEX ? shstrndx16 : first.link;
    // With 200 bytes left after shoff and 64-byte entries, at most 3 headers are accepted. This
    // also bounds the reserve below.
    if (shnum > (data.len() - shoff) / shentsize) return None;
    obj.sections_.reserve(static_cast<usize>(shnum));
    for (u64 i = 0; i < shnum; ++i) {
      SectionHeader s;
      if (!read_header(data, shoff + i * shentsize, s)) return None;
      obj.sections_.push(s);
    }
    // Index 0 means there is no name table. Without usable names parsing still succeeds, but
    // lookups by section name find nothing.
    if (shstrndx != 0 && shstrndx < shnum) {
      Option<Bytes> names = obj.section_data(obj.sections_[static_cast<usize>(shstrndx)]);
      if (names.is_some()) obj.section_names_ = *names;
    }
  }
  // The full symbol table, else the dynamic one a stripped file keeps.
  for (u32 want : {TYPE_SYMTAB, TYPE_DYNSYM}) {
    const SectionHeader* table = nullptr;
    for (const SectionHeader& s : obj.sections_)
      if (s.type == want) {
        table = &s;
        break;
      }
    // The dynamic table is tried only when no full table exists; a full table that is present but
    // malformed fails the whole parse.
    if (table == nullptr) continue;
    Option<Bytes> syms = obj.section_data(*table);
    if (syms.is_none() || table->link >= obj.sections_.len()) return None;
    Option<Bytes> strings = obj.section_data(obj.sections_[table->link]);
    if (strings.is_none()) return None;
    obj.strings_ = *strings;
    usize count = syms->len() / sizeof(RawSym);
    for (usize i = 0; i < count; ++i) {
      RawSym sym;
      (void)read_at(*syms, i * sizeof(RawSym), sym);
      // The low four bits hold the type and the high four the binding: 0x12 gives 2, a function.
      u8 type = sym.info & 0xF;
      if ((type != STT_FUNC && type != STT_OBJECT) || sym.shndx == SHN_UNDEF) continue;
      obj.syms_.push(ParsedSym{sym.value, sym.size, sym.name});
    }
    break;
  }
  // search_symtab's binary search depends on this order. Symbols sharing an address end up in no
  // particular order.
  alloc::slice::sort_unstable_by_key(obj.syms_.as_mut_slice(), [](const ParsedSym& s) { return s.address; });
  return Some(static_cast<Object&&>(obj));
}

Option<const SectionHeader&> Object::section_header(Str name) const {
  for (const SectionHeader& s : sections_) {
    Option<Bytes> n = string_at(section_names_, s.name);
    if (n.is_some() && n->len() == name.len() && __builtin_memcmp(n->ptr, name.data(), name.len()) == 0)
      return SomeRef(s);
  }
  return None;
}

Option<Bytes> Object::section_data(const SectionHeader& h) const {
  // Such a section takes up no file bytes, so its offset and size must not be used to slice the
  // file.
  if (h.type == TYPE_NOBITS) return Some(Bytes());
  return range(data_, h.offset, h.size);
}

// The string must end inside the table; the result excludes the terminator and points into the
// table.
Option<Bytes> Object::string_at(Bytes table, u64 offset) const {
  if (offset >= table.len()) return None;
  const void* nul = __builtin_memchr(table.ptr + offset, 0, table.len() - static_cast<usize>(offset));
  if (nul == nullptr) return None;
  return Some(Bytes(table.ptr + offset, static_cast<usize>(static_cast<const u8*>(nul) - table.ptr - offset)));
}

Option<Bytes> Object::section(Stash& stash, Str name) const {
  // A header found under the plain name settles the result, even on failure; the .zdebug_ form is
  // tried only when there is none.
  if (Option<const SectionHeader&> h = section_header(name)) {
    Option<Bytes> data = section_data(*h);
    if (data.is_none() || (h->flags & FLAG_COMPRESSED) == 0) return data;
    u32 type;
    u64 size;
    // The compression header is 24 bytes, with the type at 0 and the inflated size at 8; the zlib
    // stream follows it.
    if (data->len() < 24 || !read_at(*data, 0, type) || type != ELFCOMPRESS_ZLIB) return None;
    (void)read_at(*data, 8, size);
    // A stated size beyond what zlib can reach from this input is a lie.
    if (size / 1032 > data->len()) return None;
    Option<Slice<u8>> out = stash.allocate(static_cast<usize>(size));
    if (out.is_none() || !decompress_zlib(data->from(24), *out)) return None;
    return Some(Bytes(out->as_ptr(), out->len()));
  }
  static constexpr Str DEBUG = ".debug_";
  if (name.len() <= DEBUG.len() || __builtin_memcmp(name.data(), DEBUG.data(), DEBUG.len()) != 0) return None;
  char zname[64];
  // The older name is one character longer: .debug_info (11) becomes .zdebug_info (12). No
  // terminator is needed, as Str carries the length.
  if (name.len() + 1 > sizeof zname) return None;
  __builtin_memcpy(zname, ".zdebug_", 8);
  __builtin_memcpy(zname + 8, name.data() + DEBUG.len(), name.len() - DEBUG.len());
  Option<const SectionHeader&> zh = section_header(Str(zname, name.len() + 1));
  if (zh.is_none()) return None;
  Option<Bytes> data = section_data(*zh);
  // The header is ZLIB and an eight-byte big-endian size. Requiring the upper four size bytes to
  // be zero lets the code below read just the lower four.
  if (data.is_none() || data->len() < 12 || __builtin_memcmp(data->ptr, "ZLIB\0\0\0\0", 8) != 0) return None;
  const u8* s = data->ptr + 8;
  u64 size = (u64(s[0]) << 24) | (u64(s[1]) << 16) | (u64(s[2]) << 8) | u64(s[3]);
  if (size / 1032 > data->len()) return None;
  Option<Slice<u8>> out = stash.allocate(static_cast<usize>(size));
  if (out.is_none() || !decompress_zlib(data->from(12), *out)) return None;
  return Some(Bytes(out->as_ptr(), out->len()));
}

Option<Bytes> Object::search_symtab(u64 address) const {
  // The last symbol starting at or below the address.
  usize lo = 0, hi = syms_.len();
  // The loop ends with lo at the first symbol above the address. For symbols at 0x100, 0x200 and
  // 0x300, address 0x250 gives lo = 2, so index 1 is chosen.
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (syms_[mid].address <= address)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return None;
  const ParsedSym& sym = syms_[lo - 1];
  // The bound is inclusive, so a symbol of size zero still matches its own address.
  if (address - sym.address > sym.size) return None;
  return string_at(strings_, sym.name);
}

// Succeeds only if the stream ends having consumed all of the input and filled the output exactly.
bool decompress_zlib(Bytes in, Slice<u8> out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  // zlib counts in 32-bit units; larger sections go through in pieces.
  const u8* next_in = in.ptr;
  usize left_in = in.len();
  u8* next_out = out.as_ptr();
  usize left_out = out.len();
  int rc = Z_OK;
  while (rc == Z_OK) {
    uInt chunk_in = left_in > 0x40000000u ? 0x40000000u : static_cast<uInt>(left_in);
    uInt chunk_out = left_out > 0x40000000u ? 0x40000000u : static_cast<uInt>(left_out);
    z.next_in = const_cast<Bytef*>(next_in);
    z.avail_in = chunk_in;
    z.next_out = next_out;
    z.avail_out = chunk_out;
    rc = inflate(&z, Z_FINISH);
    usize used_in = chunk_in - z.avail_in, used_out = chunk_out - z.avail_out;
    next_in += used_in;
    left_in -= used_in;
    next_out += used_out;
    left_out -= used_out;
    // With Z_FINISH, zlib reports Z_BUF_ERROR when a piece runs out before the stream ends.
    // Progress means another piece may help; without any, the loop must stop or it would spin
    // forever.
    if (rc == Z_BUF_ERROR && used_in + used_out > 0) rc = Z_OK;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END && left_in == 0 && left_out == 0;
}

}  // namespace tarn::std::backtrace_tn::symbolize::elf
