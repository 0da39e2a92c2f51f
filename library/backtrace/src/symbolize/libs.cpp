/*
 * Forwards calls to libelf, libdw and zlib through a table of function pointers that starts out
 * null. The first forwarder called runs `load` through `pthread_once`; it opens the libraries and
 * has `fill` publish their functions in `slots`, and later calls just read their slot. A null slot
 * makes the forwarder return a failure value in that function's own convention, so callers need no
 * separate check for a missing library. One macro list generates both the slot numbers and the
 * table of names, which keeps the two in step.
 */
#include "tarn/backtrace/symbolize/libs.hpp"

#include <dlfcn.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#include <pthread.h>
#include <zlib.h>

#include <atomic>

// The sonames the library was built against, read from the libraries by the
// build: a later major version could differ in layout, so no other is tried.
#ifndef TARN_LIBDW_SONAME
#error "TARN_LIBDW_SONAME must name libdw's soname"
#endif

namespace tarn::std::backtrace_tn::symbolize::libs {
namespace {

// The library a function is looked up in; `fill` also uses it to pick the entries of a group.
enum class Lib : u8 { Elf, Dw, Z };

struct Entry {
  Lib lib;
  const char* name;
};

// One slot per forwarded function, in the order of the forwarders below.
#define TARN_DEBUG_FUNCTIONS(X)                                                                     \
  X(Elf, elf_version) X(Elf, elf_memory) X(Elf, elf_end) X(Dw, dwarf_begin_elf) X(Dw, dwarf_end)   \
  X(Dw, dwarf_attr) X(Dw, dwarf_attr_integrate) X(Dw, dwarf_formstring) X(Dw, dwarf_formudata)     \
  X(Dw, dwarf_diename) X(Dw, dwarf_entrypc) X(Dw, dwarf_ranges) X(Dw, dwarf_child)                 \
  X(Dw, dwarf_siblingof) X(Dw, dwarf_dieoffset) X(Dw, dwarf_tag) X(Dw, dwarf_haspc)                \
  X(Dw, dwarf_addrdie) X(Dw, dwarf_nextcu) X(Dw, dwarf_next_unit) X(Dw, dwarf_offdie)             \
  X(Dw, dwarf_getsrc_die) X(Dw, dwarf_linesrc) X(Dw, dwarf_lineno) X(Dw, dwarf_linecol)          \
  X(Dw, dwarf_getsrcfiles)                                                                         \
  X(Dw, dwarf_filesrc) X(Z, inflateInit_) X(Z, inflate) X(Z, inflateEnd)

// Positions follow the list: `SLOT_elf_version` is 0, `SLOT_dwarf_begin_elf` is 3, and
// `SLOT_COUNT` comes out as 30. Reordering the list is harmless, since `ENTRIES` is expanded from
// it too.
enum Slot : usize {
#define TARN_SLOT(lib, name) SLOT_##name,
  TARN_DEBUG_FUNCTIONS(TARN_SLOT)
#undef TARN_SLOT
      SLOT_COUNT
};

constexpr Entry ENTRIES[SLOT_COUNT] = {
#define TARN_ENTRY(lib, name) {Lib::lib, #name},
    TARN_DEBUG_FUNCTIONS(TARN_ENTRY)
#undef TARN_ENTRY
};

// Written once inside `pthread_once`, read only after it.
void* slots[SLOT_COUNT];
pthread_once_t once = PTHREAD_ONCE_INIT;
::std::atomic<bool> refused{false};
::std::atomic<bool> dwarf_open{false};

// Null on failure. RTLD_LOCAL keeps the library's symbols out of the global scope, so they are
// reached through the handle and do not satisfy lookups by objects loaded later.
void* open_lib(const char* soname) {
  return dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
}

// A group is used whole or not at all, so a reader never mixes a working
// call with a failing one from the same library.
void fill(Lib a, Lib b, void* ha, void* hb) {
  // Results gather here first, so an early return leaves `slots` untouched.
  void* found[SLOT_COUNT] = {};
  for (usize i = 0; i < SLOT_COUNT; ++i) {
    if (ENTRIES[i].lib != a && ENTRIES[i].lib != b) continue;
    void* h = ENTRIES[i].lib == a ? ha : hb;
    // A null handle ends the group at its first entry, and one missing symbol discards those
    // already found: if libdw lacks `dwarf_next_unit`, the libelf slots stay null as well.
    if (h == nullptr || (found[i] = dlsym(h, ENTRIES[i].name)) == nullptr) return;
  }
  // Entries of other groups are still null in `found`; skipping them keeps the zlib pass from
  // erasing the DWARF slots.
  for (usize i = 0; i < SLOT_COUNT; ++i)
    if (found[i] != nullptr) slots[i] = found[i];
}

void load() {
  // Returning here still uses up the `pthread_once`, so the slots stay null for the rest of the
  // process.
  if (refused.load(::std::memory_order_relaxed)) return;
  // libelf first: libdw needs it, and the handles keep both loaded for good.
  void* elf = open_lib(TARN_LIBELF_SONAME);
  void* dw = elf != nullptr ? open_lib(TARN_LIBDW_SONAME) : nullptr;
  fill(Lib::Elf, Lib::Dw, elf, dw);
  // One slot answers for both libraries, because `fill` sets the whole group or none of it.
  dwarf_open.store(slots[SLOT_elf_version] != nullptr, ::std::memory_order_relaxed);
  // zlib is a group of its own, so its absence leaves DWARF reading available. With both group
  // arguments equal, `fill` always takes the first handle and the null one is never used.
  fill(Lib::Z, Lib::Z, open_lib(TARN_ZLIB_SONAME), nullptr);
}

// Threads arriving during the first load wait in `pthread_once` until it finishes, which is why
// the slot can then be read without a lock. `load` must not call a forwarder itself: that would
// re-enter the same `pthread_once`.
template <class Fn>
Fn resolve(Slot s) {
  pthread_once(&once, load);
  return reinterpret_cast<Fn>(slots[s]);
}

}  // namespace

// Reads the flag without starting a load, so it is false until a forwarder has run; zlib does not
// count.
bool dwarf_loaded() { return dwarf_open.load(::std::memory_order_relaxed); }

namespace testing {
void refuse_loading() { refused.store(true, ::std::memory_order_relaxed); }
}  // namespace testing

}  // namespace tarn::std::backtrace_tn::symbolize::libs

// The forwarders keep the libraries' own names and signatures (a mismatch
// with their headers fails to compile); hidden, they serve only this library.
#define TARN_FORWARD(name, fail, ...)                                                        \
  auto* f = ::tarn::std::backtrace_tn::symbolize::libs::resolve<decltype(&::name)>(         \
      ::tarn::std::backtrace_tn::symbolize::libs::SLOT_##name);                              \
  return f != nullptr ? f(__VA_ARGS__) : (fail)

extern "C" {

// EV_NONE is how libelf itself reports an unsupported version.
unsigned int elf_version(unsigned int v) { TARN_FORWARD(elf_version, EV_NONE, v); }
Elf* elf_memory(char* image, size_t size) { TARN_FORWARD(elf_memory, nullptr, image, size); }
int elf_end(Elf* e) { TARN_FORWARD(elf_end, 0, e); }

Dwarf* dwarf_begin_elf(Elf* e, Dwarf_Cmd cmd, Elf_Scn* scn) {
  TARN_FORWARD(dwarf_begin_elf, nullptr, e, cmd, scn);
}
int dwarf_end(Dwarf* d) { TARN_FORWARD(dwarf_end, 0, d); }
Dwarf_Attribute* dwarf_attr(Dwarf_Die* die, unsigned int name, Dwarf_Attribute* out) {
  TARN_FORWARD(dwarf_attr, nullptr, die, name, out);
}
Dwarf_Attribute* dwarf_attr_integrate(Dwarf_Die* die, unsigned int name, Dwarf_Attribute* out) {
  TARN_FORWARD(dwarf_attr_integrate, nullptr, die, name, out);
}
const char* dwarf_formstring(Dwarf_Attribute* a) { TARN_FORWARD(dwarf_formstring, nullptr, a); }
// The fallback does not write `*out`, here or in the other forwarders with out parameters; the
// result has to be checked before the value is used.
int dwarf_formudata(Dwarf_Attribute* a, Dwarf_Word* out) { TARN_FORWARD(dwarf_formudata, -1, a, out); }
const char* dwarf_diename(Dwarf_Die* die) { TARN_FORWARD(dwarf_diename, nullptr, die); }
int dwarf_entrypc(Dwarf_Die* die, Dwarf_Addr* out) { TARN_FORWARD(dwarf_entrypc, -1, die, out); }
// Here 0 would mean the end of the list, so failure has to be -1.
ptrdiff_t dwarf_ranges(Dwarf_Die* die, ptrdiff_t offset, Dwarf_Addr* base, Dwarf_Addr* start,
                       Dwarf_Addr* end) {
  TARN_FORWARD(dwarf_ranges, -1, die, offset, base, start, end);
}
int dwarf_child(Dwarf_Die* die, Dwarf_Die* out) { TARN_FORWARD(dwarf_child, -1, die, out); }
// libdw returns 1 when there is no further sibling; -1 keeps a failure distinct from that.
int dwarf_siblingof(Dwarf_Die* die, Dwarf_Die* out) { TARN_FORWARD(dwarf_siblingof, -1, die, out); }
// The offset type is unsigned, so the cast gives the all-ones value libdw uses for an error.
Dwarf_Off dwarf_dieoffset(Dwarf_Die* die) { TARN_FORWARD(dwarf_dieoffset, static_cast<Dwarf_Off>(-1), die); }
int dwarf_tag(Dwarf_Die* die) { TARN_FORWARD(dwarf_tag, DW_TAG_invalid, die); }
int dwarf_haspc(Dwarf_Die* die, Dwarf_Addr pc) { TARN_FORWARD(dwarf_haspc, -1, die, pc); }
Dwarf_Die* dwarf_addrdie(Dwarf* d, Dwarf_Addr addr, Dwarf_Die* out) {
  TARN_FORWARD(dwarf_addrdie, nullptr, d, addr, out);
}
int dwarf_nextcu(Dwarf* d, Dwarf_Off off, Dwarf_Off* next, size_t* header_size, Dwarf_Off* abbrev,
                 uint8_t* address_size, uint8_t* offset_size) {
  TARN_FORWARD(dwarf_nextcu, -1, d, off, next, header_size, abbrev, address_size, offset_size);
}
int dwarf_next_unit(Dwarf* d, Dwarf_Off off, Dwarf_Off* next, size_t* header_size, Dwarf_Half* version,
                    Dwarf_Off* abbrev, uint8_t* address_size, uint8_t* offset_size, uint64_t* type_signature,
                    Dwarf_Off* type_offset) {
  TARN_FORWARD(dwarf_next_unit, -1, d, off, next, header_size, version, abbrev, address_size, offset_size,
               type_signature, type_offset);
}
Dwarf_Die* dwarf_offdie(Dwarf* d, Dwarf_Off off, Dwarf_Die* out) {
  TARN_FORWARD(dwarf_offdie, nullptr, d, off, out);
}
Dwarf_Line* dwarf_getsrc_die(Dwarf_Die* cu, Dwarf_Addr addr) {
  TARN_FORWARD(dwarf_getsrc_die, nullptr, cu, addr);
}
const char* dwarf_linesrc(Dwarf_Line* l, Dwarf_Word* mtime, Dwarf_Word* length) {
  TARN_FORWARD(dwarf_linesrc, nullptr, l, mtime, length);
}
int dwarf_lineno(Dwarf_Line* l, int* out) { TARN_FORWARD(dwarf_lineno, -1, l, out); }
int dwarf_linecol(Dwarf_Line* l, int* out) { TARN_FORWARD(dwarf_linecol, -1, l, out); }
int dwarf_getsrcfiles(Dwarf_Die* cu, Dwarf_Files** files, size_t* count) {
  TARN_FORWARD(dwarf_getsrcfiles, -1, cu, files, count);
}
const char* dwarf_filesrc(Dwarf_Files* files, size_t idx, Dwarf_Word* mtime, Dwarf_Word* length) {
  TARN_FORWARD(dwarf_filesrc, nullptr, files, idx, mtime, length);
}

// zlib's `inflateInit` is a macro that calls this function with the header's version string and
// the size of `z_stream`; both are passed on for the opened library to compare with its own.
int inflateInit_(z_streamp z, const char* version, int size) {
  TARN_FORWARD(inflateInit_, Z_VERSION_ERROR, z, version, size);
}
// Z_STREAM_ERROR is negative, so it cannot be taken for Z_OK or Z_STREAM_END.
int inflate(z_streamp z, int flush) { TARN_FORWARD(inflate, Z_STREAM_ERROR, z, flush); }
int inflateEnd(z_streamp z) { TARN_FORWARD(inflateEnd, Z_STREAM_ERROR, z); }

}  // extern "C"
