// Addresses to symbols: names, files, lines and columns, one symbol per
// inlined level, innermost first; read from the program's own files on disk
// (DWARF first, the ELF symbol table as fallback). Not thread-safe: callers
// hold the backtrace lock, which guards the process-wide cache of parsed
// objects.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/backtrace/backtrace.hpp"
#include "tarn/backtrace/print.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/demangle/lib.hpp"

namespace tarn::std::backtrace_tn::symbolize {

// What to resolve: a plain code address or a walked frame; both are looked
// up one byte back (a return address points after its call instruction).
class ResolveWhat {
 public:
  static ResolveWhat address(void* a) { return ResolveWhat(a); }
  static ResolveWhat frame(const Frame& f) { return ResolveWhat(f.ip()); }
  void* address_or_ip() const { return adjust_ip(addr_); }
  static void* adjust_ip(void* a) { return a == nullptr ? a : static_cast<char*>(a) - 1; }

 private:
  explicit ResolveWhat(void* a) : addr_(a) {}
  void* addr_;
};

// A symbol name: raw bytes, its Tarn demangling when one scheme accepts it,
// else its C++ demangling.
class TARN_EXPORT SymbolName {
 public:
  explicit SymbolName(Bytes bytes);
  SymbolName(SymbolName&& o) noexcept;
  SymbolName& operator=(SymbolName&&) = delete;
  ~SymbolName();

  // The raw name when it demangles, else the bytes when valid UTF-8.
  Option<Str> as_str() const;
  Bytes as_bytes() const { return bytes_; }
  bool is_demangled() const { return demangled_.is_some() || cpp_ != nullptr; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Bytes bytes_;
  Option<tarnc_demangle::Demangle> demangled_;
  char* cpp_ = nullptr;  // from the C++ runtime's demangler, freed with `free`
  usize cpp_len_ = 0;
};

struct Location {
  Option<Bytes> file;
  Option<u32> line;
  Option<u32> column;
};

// One resolved symbol; borrows from the cache, valid until the next
// resolution.
class TARN_EXPORT Symbol {
 public:
  static Symbol from_frame(void* addr, Location loc, Option<Bytes> name) {
    return Symbol(false, addr, loc, name);
  }
  static Symbol from_symtab(void* addr, Bytes name) { return Symbol(true, addr, Location{}, Some(name)); }

  Option<SymbolName> name() const;
  // The file-relative address looked up; none for symbol-table hits.
  Option<void*> addr() const;
  Option<BytesOrWideString> filename_raw() const;
  Option<u32> lineno() const { return location_.line; }
  Option<u32> colno() const { return location_.column; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Symbol(bool symtab, void* addr, Location loc, Option<Bytes> name)
      : symtab_(symtab), addr_(addr), location_(loc), name_(name) {}
  bool symtab_;
  void* addr_;
  Location location_;
  Option<Bytes> name_;
};

// Calls back once per symbol of the frame, innermost inlined level first.
TARN_EXPORT void resolve_frame_unsynchronized(const Frame& frame, FnRef<void(const Symbol&)> cb);
TARN_EXPORT void resolve_unsynchronized(ResolveWhat what, FnRef<void(const Symbol&)> cb);

template <class F>
void resolve_frame_unsynchronized(const Frame& frame, F&& cb) {
  resolve_frame_unsynchronized(frame, FnRef<void(const Symbol&)>(cb));
}
template <class F>
void resolve_unsynchronized(ResolveWhat what, F&& cb) {
  resolve_unsynchronized(what, FnRef<void(const Symbol&)>(cb));
}

// The function a compiler-made part or copy belongs to: "f.cold" and
// "f.constprop.0" are parts of "f"; any other name is returned whole.
TARN_EXPORT Bytes function_of_fragment(Bytes name);

// How many parsed objects the cache keeps, most recently used first.
inline constexpr usize MAPPINGS_CACHE_SIZE = 4;

// For tests: objects parsed so far (creations, not hits), and dropping the
// cache so the next resolution starts over.
TARN_EXPORT usize mappings_created();
TARN_EXPORT void clear_cache_unsynchronized();

}  // namespace tarn::std::backtrace_tn::symbolize
