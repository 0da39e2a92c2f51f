#include "tarn/backtrace/symbolize/mod.hpp"

#include <cxxabi.h>
#include <link.h>
#include <stddef.h>
#include <stdlib.h>

#include "tarn/backtrace/symbolize/dwarf.hpp"
#include "tarn/backtrace/symbolize/elf.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/str/lossy.hpp"
#include "tarn/std/env.hpp"

namespace tarn::std::backtrace_tn::symbolize {

// ---------------------------------------------------------------------------
// Names.

namespace {

// Whether a name is C++ for certain: no Tarn scheme can take it, so it
// goes straight to the C++ runtime. Tarn's structured names start "_Y",
// never "_Z"; its legacy names start "_ZN" and end with the "E" that closes
// their path, or with a suffix that starts with '.'. Names with a '.' take
// the general way (which also cuts ".llvm." suffixes).
bool surely_cpp(Bytes b) {
  if (b.len() <= 2 || b[0] != '_' || b[1] != 'Z') return false;
  if (b[2] != 'N') return true;
  if (__builtin_memchr(b.ptr, '.', b.len()) != nullptr) return false;
  if (b[b.len() - 1] != 'E') return true;
  // Ends with "E" and has no suffix: Tarn's only if its path closes at the
  // very end. The legacy check reads the bytes as they are (it rejects
  // anything not ASCII), so it needs no UTF-8 check first.
  Option<tarnc_demangle::legacy::Parsed> l = tarnc_demangle::legacy::demangle(Str::from_utf8_unchecked(b));
  return l.is_none() || !l->rest.is_empty();
}

// Eight bytes at a time: names are tens to hundreds of bytes long.
bool is_ascii(Bytes b) {
  u64 high = 0;
  usize i = 0;
  for (; i + 8 <= b.len(); i += 8) {
    u64 w;
    __builtin_memcpy(&w, b.ptr + i, 8);
    high |= w;
  }
  for (; i < b.len(); ++i) high |= b.ptr[i];
  return (high & 0x8080808080808080ull) == 0;
}

}  // namespace

SymbolName::SymbolName(Bytes bytes) : bytes_(bytes) {
  bool cpp = surely_cpp(bytes);
  if (!cpp) {
    auto text = core::str::from_utf8(bytes);
    if (text.is_err()) return;
    auto d = tarnc_demangle::try_demangle(text.value());
    if (d.is_ok()) {
      demangled_ = Some(d.value());
      return;
    }
    // A C++ name: "_Z" and the mangling the C++ runtime reads.
    if (bytes.len() <= 2 || bytes[0] != '_' || bytes[1] != 'Z') return;
  }
  // The demangler wants a NUL-terminated copy; long template names go to
  // the heap. A name that is not UTF-8 is left as it is, as the general way
  // does (every C++ mangled name is ASCII).
  char local[512];
  char* name = bytes.len() < sizeof local ? local : static_cast<char*>(malloc(bytes.len() + 1));
  if (name == nullptr) return;
  __builtin_memcpy(name, bytes.ptr, bytes.len());
  name[bytes.len()] = 0;
  if (cpp && !is_ascii(bytes) && core::str::from_utf8(bytes).is_err()) {
    if (name != local) free(name);
    return;
  }
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (name != local) free(name);
  if (status == 0 && out != nullptr) {
    cpp_ = out;
    cpp_len_ = __builtin_strlen(out);
  } else
    free(out);
}

SymbolName::SymbolName(SymbolName&& o) noexcept
    : bytes_(o.bytes_),
      demangled_(static_cast<Option<tarnc_demangle::Demangle>&&>(o.demangled_)),
      cpp_(o.cpp_),
      cpp_len_(o.cpp_len_) {
  // Ownership of the malloc block moves along; without this both destructors would free it.
  o.cpp_ = nullptr;
}

SymbolName::~SymbolName() { free(cpp_); }

// The C++ demangling is left out here: such a name comes back as its raw "_Z" text, and only the
// formatters print the readable form.
Option<Str> SymbolName::as_str() const {
  if (demangled_.is_some()) return Some(demangled_->as_str());
  auto text = core::str::from_utf8(bytes_);
  if (text.is_ok()) return Some(text.value());
  return None;
}

core::fmt::Result SymbolName::fmt_display(core::fmt::Formatter& f) const {
  if (demangled_.is_some()) return demangled_->fmt_display(f);
  if (cpp_ != nullptr) return f.write_str(Str(cpp_, cpp_len_));
  return core::str::Utf8Lossy::from_bytes(bytes_).fmt_display(f);
}

core::fmt::Result SymbolName::fmt_debug(core::fmt::Formatter& f) const {
  if (demangled_.is_some()) return demangled_->fmt_debug(f);
  if (cpp_ != nullptr) return write(f, "{:?}", Str(cpp_, cpp_len_));
  core::str::Utf8LossyChunksIter chunks = core::str::Utf8Lossy::from_bytes(bytes_).chunks();
  while (Option<core::str::Utf8LossyChunk> c = chunks.next()) {
    // An empty run between two broken sequences is no piece of the name.
    if (!c->valid.is_empty() && write(f, "{:?}", c->valid).is_err()) return core::fmt::ERR;
    if (!c->broken.is_empty() && write(f, "{:?}", Str("\xEF\xBF\xBD")).is_err()) return core::fmt::ERR;
  }
  return core::fmt::OK;
}

// ---------------------------------------------------------------------------
// Symbols.

Option<SymbolName> Symbol::name() const {
  if (name_.is_none()) return None;
  // Every call demangles afresh, so a caller that needs the name repeatedly should keep the
  // result.
  return Some(SymbolName(*name_));
}

Option<void*> Symbol::addr() const {
  if (symtab_) return None;
  return Some(addr_);
}

Option<BytesOrWideString> Symbol::filename_raw() const {
  if (location_.file.is_none()) return None;
  return Some(BytesOrWideString::bytes(*location_.file));
}

// The address and the line appear only when known, so a symbol-table hit shows just its name.
core::fmt::Result Symbol::fmt_debug(core::fmt::Formatter& f) const {
  auto s = f.debug_struct("Symbol");
  Option<SymbolName> n = name();
  if (n.is_some()) s.field("name", *n);
  if (!symtab_) s.field("addr", static_cast<const void*>(addr_));
  if (location_.line.is_some()) s.field("lineno", *location_.line);
  return s.finish();
}

// ---------------------------------------------------------------------------
// Loaded objects and the cache of parsed ones.

namespace {

struct LibrarySegment {
  usize stated_virtual_memory_address;
  usize len;
};

struct Library {
  Vec<u8> name;  // the path
  Vec<LibrarySegment> segments;
  usize bias;
};

// Members are destroyed in reverse order, and the order matters: the object and the context are
// built from bytes in the map and the stash, so they are declared after them and go first.
struct Mapping {
  elf::Mmap map;
  elf::Stash stash;
  elf::Object object;
  dwarf::Context cx;
};

// The running program's own path; empty when it cannot be read.
Vec<u8> current_exe() {
  io::Result<std::path::PathBuf> exe = env::current_exe();
  Vec<u8> v;
  if (exe.is_ok()) v.extend_from_slice(exe.value().as_path().as_bytes());
  return v;
}

// Called by dl_iterate_phdr once per loaded object. The main program comes first and has an empty
// name, so only the first entry gets the executable's path. A later nameless object, such as the
// vDSO, keeps an empty path: its addresses are still recognised, but new_mapping finds no file for
// it.
int add_library(dl_phdr_info* info, size_t, void* data) {
  auto& libs = *static_cast<Vec<Library>*>(data);
  Library lib;
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0) {
    lib.name.extend_from_slice(Str::from_c(info->dlpi_name).as_bytes());
  } else if (libs.is_empty()) {
    lib.name = current_exe();
  }
  for (usize i = 0; i < info->dlpi_phnum; ++i)
    lib.segments.push(LibrarySegment{static_cast<usize>(info->dlpi_phdr[i].p_vaddr),
                                     static_cast<usize>(info->dlpi_phdr[i].p_memsz)});
  lib.bias = static_cast<usize>(info->dlpi_addr);
  libs.push(static_cast<Library&&>(lib));
  // A nonzero result would stop the iteration before the remaining objects are seen.
  return 0;
}

Vec<Library> native_libraries() {
  Vec<Library> libs;
  dl_iterate_phdr(add_library, &libs);
  return libs;
}

// The loader's counts of objects loaded and unloaded so far: the list of
// objects changed exactly when one of them did.
struct LoadCounts {
  u64 adds = 0, subs = 0;
  friend bool operator==(LoadCounts, LoadCounts) = default;
};

int read_counts(dl_phdr_info* info, size_t size, void* data) {
  if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs)
    *static_cast<LoadCounts*>(data) = LoadCounts{info->dlpi_adds, info->dlpi_subs};
  return 1;  // the first object carries them
}

LoadCounts load_counts() {
  LoadCounts c;
  dl_iterate_phdr(read_counts, &c);
  return c;
}

bool same_object(const Library& a, const Library& b) {
  return a.bias == b.bias && a.name.as_slice() == b.name.as_slice();
}

Option<Box<Mapping>> new_mapping(const Vec<u8>& path) {
  if (path.is_empty()) return None;
  Option<elf::Mmap> map = elf::Mmap::map(std::path::Path::from_bytes(path.as_slice()));
  if (map.is_none()) return None;
  Bytes data = map->bytes();
  Option<elf::Object> object = elf::Object::parse(data);
  if (object.is_none()) return None;
  elf::Stash stash;
  Bytes sections[dwarf::SECTION_COUNT];
  for (usize i = 0; i < dwarf::SECTION_COUNT; ++i) {
    Option<Bytes> s = object->section(stash, dwarf::SECTION_NAMES[i]);
    if (s.is_some()) sections[i] = *s;
  }
  Option<dwarf::Context> cx = dwarf::Context::new_(sections, stash, map->room(), data);
  if (cx.is_none()) return None;
  return Some(Box<Mapping>::new_(Mapping{static_cast<elf::Mmap&&>(*map), static_cast<elf::Stash&&>(stash),
                                         static_cast<elf::Object&&>(*object),
                                         static_cast<dwarf::Context&&>(*cx)}));
}

struct CachedMapping {
  // An index into Cache::libraries, meaningful only for the list it was taken from.
  usize library;
  Box<Mapping> mapping;
};

struct Cache {
  Vec<Library> libraries;
  Vec<CachedMapping> mappings;  // most recently used first
  LoadCounts counts;            // when `libraries` was read

  // After a dlopen or dlclose: the list read again, the parsed objects of
  // those still loaded kept under their new places in it.
  void refresh(LoadCounts now) {
    counts = now;
    Vec<Library> fresh = native_libraries();
    Vec<CachedMapping> kept = Vec<CachedMapping>::with_capacity(MAPPINGS_CACHE_SIZE);
    for (CachedMapping& m : mappings) {
      for (usize i = 0; i < fresh.len(); ++i) {
        if (!same_object(libraries[m.library], fresh[i])) continue;
        kept.push(CachedMapping{i, static_cast<Box<Mapping>&&>(m.mapping)});
        break;
      }
    }
    mappings = static_cast<Vec<CachedMapping>&&>(kept);
    libraries = static_cast<Vec<Library>&&>(fresh);
  }

  // (library index, file-relative address)
  bool avma_to_svma(usize addr, usize& lib, usize& svma) const {
    for (usize i = 0; i < libraries.len(); ++i) {
      const Library& l = libraries[i];
      for (const LibrarySegment& s : l.segments) {
        // Segment addresses are as stated in the file; adding the bias gives where they were
        // loaded. With bias 0x7f0000000000, stated address 0x1000 and length 0x2000, address
        // 0x7f0000001800 matches and becomes 0x1800.
        usize start = s.stated_virtual_memory_address + l.bias;
        usize end = start + s.len;
        if (start <= addr && addr < end) {
          lib = i;
          svma = addr - l.bias;
          return true;
        }
      }
    }
    return false;
  }

  // Returns the parsed object with its entry moved to the front, parsing the file on a miss. A
  // failed parse returns null and leaves no entry, so the next lookup tries the file again.
  Mapping* mapping_for_lib(usize lib) {
    for (usize i = 0; i < mappings.len(); ++i) {
      if (mappings[i].library != lib) continue;
      if (i > 0) {
        CachedMapping m = mappings.remove(i);
        mappings.insert(0, static_cast<CachedMapping&&>(m));
      }
      return mappings[0].mapping.get();
    }
    Option<Box<Mapping>> m = new_mapping(libraries[lib].name);
    if (m.is_none()) return nullptr;
    ++CREATED;
    // The last entry is the one unused for longest. Dropping it unmaps its file and frees its
    // stash, which ends the life of name bytes that point there.
    if (mappings.len() == MAPPINGS_CACHE_SIZE) (void)mappings.pop();
    mappings.insert(0, CachedMapping{lib, static_cast<Box<Mapping>&&>(*m)});
    return mappings[0].mapping.get();
  }

  static inline usize CREATED = 0;
};

// GCC's names for the parts and copies it makes of a function: a ".cold"
// part, a ".part.N" split, ".constprop.N" and ".isra.N" specialisations,
// ".lto_priv.N" and ".localalias" copies.
bool is_fragment_word(Bytes w) {
  for (Str k : {Str("cold"), Str("part"), Str("constprop"), Str("isra"), Str("lto_priv"), Str("localalias")})
    if (w == k.as_bytes()) return true;
  return false;
}

// The position of the last '.' before `end`; none at the start counts.
Option<usize> last_dot(Bytes name, usize end) {
  for (usize i = end; i-- > 1;)
    if (name[i] == '.') return Some(i);
  return None;
}

bool is_number(Bytes b) {
  for (u8 c : b)
    if (c < '0' || c > '9') return false;
  return !b.is_empty();
}

}  // namespace

Bytes function_of_fragment(Bytes name) {
  // Peel ".word" and ".word.N" off the end while the word is one of GCC's.
  usize end = name.len();
  for (Option<usize> dot = last_dot(name, end); dot.is_some(); dot = last_dot(name, end)) {
    usize word_to = end;
    if (is_number(name.sub(*dot + 1, end))) {
      word_to = *dot;
      dot = last_dot(name, word_to);
      if (dot.is_none()) break;
    }
    if (!is_fragment_word(name.sub(*dot + 1, word_to))) break;
    end = *dot;
  }
  return name.to(end);
}

namespace {

// Created on first use, never dropped (a thread may print while the process
// exits).
Cache* MAPPINGS_CACHE = nullptr;

Cache& with_global() {
  if (MAPPINGS_CACHE == nullptr) {
    LoadCounts counts = load_counts();
    MAPPINGS_CACHE =
        new Cache{native_libraries(), Vec<CachedMapping>::with_capacity(MAPPINGS_CACHE_SIZE), counts};
    return *MAPPINGS_CACHE;
  }
  LoadCounts now = load_counts();
  if (!(now == MAPPINGS_CACHE->counts)) MAPPINGS_CACHE->refresh(now);
  return *MAPPINGS_CACHE;
}

}  // namespace

usize mappings_created() { return Cache::CREATED; }

// The creation count is a static member and survives this. The next resolution reads the library
// list again and parses files anew.
void clear_cache_unsynchronized() {
  delete MAPPINGS_CACHE;
  MAPPINGS_CACHE = nullptr;
}

void resolve_unsynchronized(ResolveWhat what, FnRef<void(const Symbol&)> cb) {
  usize addr = reinterpret_cast<usize>(what.address_or_ip());
  // The end of every walk; no object holds it.
  if (addr == 0) return;
  Cache& cache = with_global();
  usize lib, svma;
  if (!cache.avma_to_svma(addr, lib, svma)) return;
  Mapping* m = cache.mapping_for_lib(lib);
  if (m == nullptr) return;
  void* rel = reinterpret_cast<void*>(svma);
  auto on_frame = [&](const dwarf::FrameInfo& fi) {
    Option<Bytes> name = fi.function;
    // Without a linkage name (little debug information, internal or C
    // linkage) the symbol table knows the function's full name: at its
    // entry, for the address may lie in a part split off from it.
    if (fi.outermost && !fi.linkage) {
      Option<Bytes> full = m->object.search_symtab(fi.entry.is_some() ? *fi.entry : svma);
      if (full.is_some()) name = Some(function_of_fragment(*full));
    }
    cb(Symbol::from_frame(rel, Location{fi.location.file, fi.location.line, fi.location.column}, name));
    return true;
  };
  if (m->cx.find_frames(svma, FnRef<bool(const dwarf::FrameInfo&)>(on_frame)) > 0) return;
  Option<Bytes> name = m->object.search_symtab(svma);
  if (name.is_some()) cb(Symbol::from_symtab(rel, *name));
}

void resolve_frame_unsynchronized(const Frame& frame, FnRef<void(const Symbol&)> cb) {
  resolve_unsynchronized(ResolveWhat::frame(frame), cb);
}

}  // namespace tarn::std::backtrace_tn::symbolize
