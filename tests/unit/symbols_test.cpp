// The C entry points compiled programs call must be in the library's dynamic
// symbol table, defined and global.
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Walks the section headers of the 64-bit ELF file at path and collects the functions its dynamic
// symbol table defines for other modules. A file that cannot be opened gives an empty set.
std::set<std::string> exported_functions(const char* path) {
  std::set<std::string> out;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st;
  fstat(fd, &st);
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping keeps its own reference to the file, so the descriptor is no longer needed.
  close(fd);
  const auto* base = static_cast<const unsigned char*>(map);
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of its string table section; st_name is an offset
    // into that.
    const char* strtab = reinterpret_cast<const char*>(base + sh[sh[i].sh_link].sh_offset);
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + sh[i].sh_offset);
    size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < n; ++k) {
      const Elf64_Sym& s = syms[k];
      // SHN_UNDEF marks an import, which the library refers to but does not define.
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC) continue;
      // Weak symbols are left out, and so are protected ones.
      if (ELF64_ST_BIND(s.st_info) != STB_GLOBAL || ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT)
        continue;
      // The set copies the name, so the result outlives the munmap.
      out.insert(strtab + s.st_name);
    }
  }
  munmap(map, static_cast<size_t>(st.st_size));
  return out;
}

TEST(Symbols, AllocationEntryPointsAreExported) {
  auto syms = exported_functions(TARN_LIBRARY_PATH);
  // Stops here if nothing was read, instead of reporting each name below as missing.
  ASSERT_FALSE(syms.empty());
  for (const char* name :
       {"__tarn_alloc", "__tarn_dealloc", "__tarn_realloc", "__tarn_alloc_zeroed",
        "__tarn_alloc_error_handler", "tarn_oom", "__tdl_oom", "__tdl_alloc", "__tdl_dealloc",
        "__tdl_realloc", "__tdl_alloc_zeroed"})
    EXPECT_TRUE(syms.count(name)) << name;
  for (const char* name : {"__tarn_start_panic", "__tarn_panic_cleanup", "tarn_eh_personality",
                           "__tarn_drop_panic", "__tarn_foreign_exception", "tarn_panic", "tarn_begin_unwind", "__tarn_try"})
    EXPECT_TRUE(syms.count(name)) << name;
  // Hidden by default: internal helpers stay out of the table.
  EXPECT_FALSE(syms.count("_ZN4tarn3std9sys_common7at_exit_imp7cleanupEv"));
}

}  // namespace
