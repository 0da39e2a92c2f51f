// The ELF side of symbolization: a read-only mapping of a whole file, an
// arena for decompressed sections, and the object view (sections by name,
// the symbol table sorted by address). Every offset and size read from the
// file is checked against its length: a hostile file yields "none".
#pragma once

#include "tarn/alloc/vec.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/std/path.hpp"

namespace tarn::std::backtrace_tn::symbolize::elf {

// `mmap` of a whole file, unmapped on drop.
class TARN_EXPORT Mmap {
 public:
  // The whole file; none when it cannot be opened, read or mapped.
  static Option<Mmap> map(std::path::Path path);
  Mmap(Mmap&& o) noexcept : ptr_(o.ptr_), len_(o.len_) { o.ptr_ = nullptr; }
  Mmap& operator=(Mmap&&) = delete;
  ~Mmap();
  Bytes bytes() const { return Bytes(static_cast<const u8*>(ptr_), len_); }
  // Writable bytes right before the file's: a header put there makes one
  // image with the file, without copying it.
  static constexpr usize ROOM = 4096;
  Slice<u8> room() const { return Slice<u8>(static_cast<u8*>(ptr_) - ROOM, ROOM); }

 private:
  Mmap(void* p, usize n) : ptr_(p), len_(n) {}
  void* ptr_;
  usize len_;
};

// Owned buffers that never move while the stash lives.
class TARN_EXPORT Stash {
 public:
  Stash() = default;
  Stash(Stash&& o) noexcept : buffers_(static_cast<Vec<Slice<u8>>&&>(o.buffers_)) {}
  Stash& operator=(Stash&&) = delete;
  ~Stash();
  // A zero-filled buffer of exactly `size` bytes; none when memory runs
  // out (a file's stated sizes are not to be trusted with an abort).
  Option<Slice<u8>> allocate(usize size);

 private:
  Vec<Slice<u8>> buffers_;
};

struct ParsedSym {
  u64 address;
  u64 size;
  u32 name;
};

struct SectionHeader {
  u32 name, type;
  u64 flags, addr, offset, size;
  u32 link, info;
  u64 addralign, entsize;
};

// Kept apart from <elf.h>'s macros of the same meaning.
inline constexpr u32 TYPE_SYMTAB = 2;
inline constexpr u32 TYPE_NOBITS = 8;
inline constexpr u32 TYPE_DYNSYM = 11;
inline constexpr u64 FLAG_COMPRESSED = 0x800;

class TARN_EXPORT Object {
 public:
  // Little-endian 64-bit ELF only; `data` must be 8-byte aligned.
  static Option<Object> parse(Bytes data);
  Object(Object&&) = default;
  Object& operator=(Object&&) = default;

  Option<const SectionHeader&> section_header(Str name) const;
  // A section's bytes (empty for SHT_NOBITS); none when outside the file.
  Option<Bytes> section_data(const SectionHeader& h) const;
  // A section by name, decompressed into the stash when compressed (ELF
  // compression header or the older ".zdebug_" form). Corrupt data: none.
  Option<Bytes> section(Stash& stash, Str name) const;
  // The function or object covering the address (end inclusive), and its name.
  Option<Bytes> search_symtab(u64 address) const;
  Slice<const ParsedSym> syms() const { return syms_.as_slice(); }

 private:
  Object() = default;
  Option<Bytes> string_at(Bytes table, u64 offset) const;

  Bytes data_;
  Vec<SectionHeader> sections_;
  Bytes section_names_;
  Bytes strings_;
  Vec<ParsedSym> syms_;
};

// One zlib stream into exactly `out`; true only when the stream ends there
// having used all of `in`.
TARN_EXPORT bool decompress_zlib(Bytes in, Slice<u8> out);

}  // namespace tarn::std::backtrace_tn::symbolize::elf
