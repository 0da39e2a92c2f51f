// Backtraces: capturing a 32-frame stack against glibc's backtrace();
// resolving 32 addresses of this program (built with -g) cold and warm
// against libdw's dwfl and against `addr2line -f -i -e`; demangling against
// the C++ runtime's demangler. Counters record what each side produced.
#include <benchmark/benchmark.h>
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tarn/backtrace/symbolize/dwarf.hpp"
#include "tarn/backtrace/symbolize/elf.hpp"
#include "tarn/std.hpp"

// Runs the same inputs through Tarn and through a reference tool, then publishes counters of what
// was produced, so a speed gap can be checked against a gap in work done. The executable's path
// and 32 probe addresses are computed during static initialization and shared by the symbolizers.
// Resolvers report into an Output tally instead of printing. Cold benchmarks build their resolver
// inside the timed loop and warm ones build it once before. The demanglers walk name lists
// prepared before timing starts. Tallies restart with each iteration, so the counters describe one
// pass, not a sum.
extern char** environ;

namespace {

namespace sym = tarn::std::backtrace_tn::symbolize;
namespace bt = tarn::std::backtrace;

// ---------------------------------------------------------------------------
// Capture.

constexpr int DEPTH = 32;

// The frames above the capture are the same on both sides: the bottom
// callable stays out of line, so that its cleanups (Tarn's backtrace is
// dropped there) give no unwinding work to every frame of the descent.
template <class F>
__attribute__((noinline)) int descend(int n, F& at_bottom) {
  // Calling with n = 24 gives 25 activations (24 down to 0) before at_bottom runs.
  if (n <= 0) return at_bottom();
  int r = descend(n - 1, at_bottom);
  // Work after the recursive call keeps it from becoming a tail call or being folded into a loop,
  // which would leave one frame where the benchmark needs 25.
  __asm__ volatile("" ::: "memory");
  return r + 1;
}

// DEPTH - 8 = 24 yields 25 descend frames; the lambda, this function and the benchmark runner's
// own frames supply the rest. The real total therefore depends on the build, and the counter
// reports it rather than assuming 32. Destroying the backtrace is part of the timed work.
void Tarn_Capture32(benchmark::State& state) {
  size_t frames = 0;
  auto bottom = [&]() __attribute__((noinline)) {
    auto b = bt::Backtrace::force_capture();
    frames = b.frame_count();
    benchmark::DoNotOptimize(b);
    return 0;
  };
  // The walk goes on to the start of the thread: both sides see all of it.
  for (auto _ : state) benchmark::DoNotOptimize(descend(DEPTH - 8, bottom));
  state.counters["frames"] = static_cast<double>(frames);
}

void Glibc_Capture32(benchmark::State& state) {
  size_t frames = 0;
  auto bottom = [&]() __attribute__((noinline)) {
    // Holds raw return addresses on the stack, so this side has no result to free. 256 entries
    // also cap the count, well above the depth built here.
    void* buf[256];
    frames = static_cast<size_t>(backtrace(buf, 256));
    benchmark::DoNotOptimize(buf);
    return 0;
  };
  for (auto _ : state) benchmark::DoNotOptimize(descend(DEPTH - 8, bottom));
  state.counters["frames"] = static_cast<double>(frames);
}

// ---------------------------------------------------------------------------
// Symbolization of 32 addresses of this program.

std::string self_path() {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the returned length. A failure
  // returns -1 and gives an empty path.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// 32 file addresses inside functions spread over the whole program.
std::vector<uint64_t> pick_addresses(const std::string& path) {
  auto map = sym::elf::Mmap::map(tarn::std::path::Path(tarn::Str(path.data(), path.size())));
  auto obj = sym::elf::Object::parse(map->bytes());
  std::vector<uint64_t> out;
  std::vector<sym::elf::ParsedSym> funcs;
  // Tiny symbols are dropped so that the midpoint taken below lies well inside a function: at the
  // minimum size of 16 it is 8 bytes in.
  for (const auto& s : obj->syms())
    if (s.size >= 16) funcs.push_back(s);
  for (int i = 0; i < 32; ++i) {
    // Even spacing over the symbol list: with 3200 functions, i = 1 picks index 100 and i = 31
    // picks 3100. As i stays below 32, the index stays below the size. With fewer than 32
    // functions some are picked more than once.
    const auto& s = funcs[funcs.size() * static_cast<size_t>(i) / 32];
    out.push_back(s.address + s.size / 2);
  }
  return out;
}

// Must stay above ADDRESSES: objects in one source file are initialized in order of definition,
// and pick_addresses reads this path.
const std::string SELF = self_path();
const std::vector<uint64_t> ADDRESSES = pick_addresses(SELF);

// What both sides print: per symbol "name\nfile:line\n", as addr2line does.
struct Output {
  size_t symbols = 0, bytes = 0;
  void add(size_t name, size_t file) {
    ++symbols;
    bytes += name + 1 + file + 1 + 4;
  }
};

// Members are destroyed in reverse order, so cx goes first, before the stash, object and map it
// was built from. Keep this order when adding fields.
struct TarnResolver {
  sym::elf::Mmap map;
  sym::elf::Object object;
  sym::elf::Stash stash;
  tarn::Option<sym::dwarf::Context> cx;

  // The resolver is assembled with an empty cx first, because the sections have to be loaded
  // through the stash that the resolver itself keeps; the context is then made from them.
  static TarnResolver open(const std::string& path) {
    auto map = sym::elf::Mmap::map(tarn::std::path::Path(tarn::Str(path.data(), path.size())));
    auto obj = sym::elf::Object::parse(map->bytes());
    TarnResolver r{static_cast<sym::elf::Mmap&&>(*map), static_cast<sym::elf::Object&&>(*obj), {}, tarn::None};
    tarn::Bytes sections[sym::dwarf::SECTION_COUNT];
    for (size_t i = 0; i < sym::dwarf::SECTION_COUNT; ++i) {
      auto s = r.object.section(r.stash, sym::dwarf::SECTION_NAMES[i]);
      // A section the file lacks leaves its slot as a default Bytes, so positions still match
      // SECTION_NAMES.
      if (s.is_some()) sections[i] = *s;
    }
    r.cx = sym::dwarf::Context::new_(sections, r.stash, r.map.room(), r.map.bytes());
    return r;
  }
  // The callback tallies one entry per frame reported, so an address inside inlined code can add
  // several. If find_frames returns 0, the symbol table supplies a name and the file counts as
  // unknown.
  void resolve(uint64_t a, Output& out) {
    auto cb = [&](const sym::dwarf::FrameInfo& f) {
      out.add(f.function.is_some() ? f.function->len() : 2, f.location.file.is_some() ? f.location.file->len() : 2);
      return true;
    };
    if (cx->find_frames(a, tarn::FnRef<bool(const sym::dwarf::FrameInfo&)>(cb)) == 0) {
      auto n = object.search_symtab(a);
      out.add(n.is_some() ? n->len() : 2, 2);
    }
  }
};

// Mapping, parsing and teardown are all timed for each pass. Cold means that no parsed state is
// carried over; the file itself is likely in the page cache, since picking the addresses already
// read it.
void Tarn_SymbolizeCold32(benchmark::State& state) {
  Output out;
  for (auto _ : state) {
    out = Output{};
    TarnResolver r = TarnResolver::open(SELF);
    for (uint64_t a : ADDRESSES) r.resolve(a, out);
  }
  state.counters["symbols"] = static_cast<double>(out.symbols);
  state.counters["bytes"] = static_cast<double>(out.bytes);
}

void Tarn_SymbolizeWarm32(benchmark::State& state) {
  Output out;
  TarnResolver r = TarnResolver::open(SELF);
  for (auto _ : state) {
    out = Output{};
    for (uint64_t a : ADDRESSES) r.resolve(a, out);
  }
  state.counters["symbols"] = static_cast<double>(out.symbols);
  state.counters["bytes"] = static_cast<double>(out.bytes);
  // Elapsed time divided by 32 times the iterations: a 64 us pass shows as 2 us. The divisor
  // counts addresses, not the inlined frames found for them.
  state.counters["per_frame"] = benchmark::Counter(32, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// libdw's own front end: an offline session over the file, the function
// name from its symbol table and the inlined chain from the DWARF.
struct DwflResolver {
  // The session is owned here and ended in the destructor; mod belongs to it and must not be used
  // afterwards.
  Dwfl* dwfl;
  Dwfl_Module* mod;
  Dwarf_Addr base = 0;

  // Static storage, because the session keeps a pointer to this table for as long as it lives.
  static const Dwfl_Callbacks* callbacks() {
    static char* debuginfo_path = nullptr;
    static const Dwfl_Callbacks cb = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                      dwfl_offline_section_address, &debuginfo_path};
    return &cb;
  }
  explicit DwflResolver(const std::string& path) {
    dwfl = dwfl_begin(callbacks());
    dwfl_report_begin(dwfl);
    mod = dwfl_report_offline(dwfl, "", path.c_str(), -1);
    dwfl_report_end(dwfl, nullptr, nullptr);
    // base receives the module's start address in the session. It equals the shift from file
    // addresses when the file's lowest address is 0, as is usual for a position-independent
    // executable.
    dwfl_module_info(mod, nullptr, &base, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ~DwflResolver() { dwfl_end(dwfl); }
  void resolve(uint64_t file_addr, Output& out) {
    Dwarf_Addr a = file_addr + base;
    Dwarf_Addr bias;
    Dwarf_Die* cu = dwfl_module_addrdie(mod, a, &bias);
    Dwfl_Line* line = dwfl_module_getsrc(mod, a);
    const char* file = line ? dwfl_lineinfo(line, nullptr, nullptr, nullptr, nullptr, nullptr) : nullptr;
    size_t before = out.symbols;
    if (cu != nullptr) {
      Dwarf_Die* scopes = nullptr;
      // DWARF data uses its own addresses, hence the subtraction of bias. getscopes finds the
      // innermost scope; getscopes_die then lists that entry's real parents, which lead out
      // through the inlined calls to the enclosing function.
      int n = dwarf_getscopes(cu, a - bias, &scopes);
      Dwarf_Die* chain = nullptr;
      int m = n > 0 ? dwarf_getscopes_die(&scopes[0], &chain) : 0;
      for (int i = 0; i < m; ++i) {
        int tag = dwarf_tag(&chain[i]);
        // Lexical blocks and the like are skipped. For g inlined into f, the chain g, block, f
        // adds two entries and stops at f. Each entry is given the file of the address's own line.
        if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
        Dwarf_Attribute attr;
        const char* name = nullptr;
        // An inlined entry usually has no name of its own, so the lookup follows its reference to
        // the original declaration. Functions without a linkage name, such as C ones, fall back to
        // the plain name.
        if (dwarf_attr_integrate(&chain[i], DW_AT_linkage_name, &attr)) name = dwarf_formstring(&attr);
        if (!name) name = dwarf_diename(&chain[i]);
        out.add(name ? strlen(name) : 2, file ? strlen(file) : 2);
        if (tag == DW_TAG_subprogram) break;
      }
      // libdw allocates both arrays with malloc and leaves them to the caller; free accepts null
      // when a lookup found nothing.
      free(chain);
      free(scopes);
    }
    // An unchanged tally means there was no unit or no function scope, so each address still
    // yields at least one entry.
    if (out.symbols == before) {
      const char* name = dwfl_module_addrname(mod, a);
      out.add(name ? strlen(name) : 2, 2);
    }
  }
};

// The least libdw's front end does for an address: the line table's file
// and line, and the name from the symbol table (no inlined chain, one symbol
// per address).
struct DwflLinesResolver : DwflResolver {
  using DwflResolver::DwflResolver;
  // Hides the base version and is not virtual: the variable's static type decides which one runs.
  void resolve(uint64_t file_addr, Output& out) {
    Dwarf_Addr a = file_addr + base;
    Dwfl_Line* line = dwfl_module_getsrc(mod, a);
    const char* file = line ? dwfl_lineinfo(line, nullptr, nullptr, nullptr, nullptr, nullptr) : nullptr;
    const char* name = dwfl_module_addrname(mod, a);
    out.add(name ? strlen(name) : 2, file ? strlen(file) : 2);
  }
};

void DwflLines_SymbolizeCold32(benchmark::State& state) {
  Output out;
  for (auto _ : state) {
    out = Output{};
    DwflLinesResolver r(SELF);
    for (uint64_t a : ADDRESSES) r.resolve(a, out);
  }
  // Shown beside symbols because this resolver adds exactly one entry per address, while the
  // chain-walking ones can add more.
  state.counters["addresses"] = static_cast<double>(ADDRESSES.size());
  state.counters["symbols"] = static_cast<double>(out.symbols);
  state.counters["bytes"] = static_cast<double>(out.bytes);
}

void Dwfl_SymbolizeCold32(benchmark::State& state) {
  Output out;
  for (auto _ : state) {
    out = Output{};
    DwflResolver r(SELF);
    for (uint64_t a : ADDRESSES) r.resolve(a, out);
  }
  state.counters["symbols"] = static_cast<double>(out.symbols);
  state.counters["bytes"] = static_cast<double>(out.bytes);
}

void Dwfl_SymbolizeWarm32(benchmark::State& state) {
  Output out;
  DwflResolver r(SELF);
  for (auto _ : state) {
    out = Output{};
    for (uint64_t a : ADDRESSES) r.resolve(a, out);
  }
  state.counters["symbols"] = static_cast<double>(out.symbols);
  state.counters["bytes"] = static_cast<double>(out.bytes);
}

// addr2line in a fresh process: cold by nature.
void Addr2line_SymbolizeCold32(benchmark::State& state) {
  std::vector<std::string> args = {"addr2line", "-f", "-i", "-e", SELF};
  char hex[32];
  for (uint64_t a : ADDRESSES) {
    snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(a));
    args.push_back(hex);
  }
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete first: a later push_back could
  // move them.
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  size_t bytes = 0, lines = 0;
  for (auto _ : state) {
    int fds[2];
    // Close-on-exec keeps the pipe's original descriptors out of addr2line; the copy that adddup2
    // makes on descriptor 1 survives the exec.
    if (pipe2(fds, O_CLOEXEC) != 0) state.SkipWithError("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    pid_t pid;
    if (posix_spawnp(&pid, "addr2line", &fa, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("addr2line not found");
      break;
    }
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its write end before reading, or read would never report end of file.
    close(fds[1]);
    char buf[65536];
    bytes = lines = 0;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
      bytes += static_cast<size_t>(n);
      lines += static_cast<size_t>(std::count(buf, buf + n, '\n'));
    }
    close(fds[0]);
    int status;
    // Reaped after the pipe is drained; waiting first could hang with the child blocked on a full
    // pipe.
    waitpid(pid, &status, 0);
  }
  // With -f, addr2line prints two lines per symbol, the function and then file:line, and -i adds
  // such a pair for each inlined caller.
  state.counters["symbols"] = static_cast<double>(lines / 2);
  state.counters["bytes"] = static_cast<double>(bytes);
}

// ---------------------------------------------------------------------------
// Demangling.

constexpr int SYMBOLS = 100000;

// Five names repeated in turn, 20,000 separate strings of each, so both demanglers get identical
// input.
std::vector<std::string> cpp_names() {
  const char* base[] = {
      "_ZN4tarn3std6thread7Builder5spawnIZ4mainEUlvE_EENS_4core6result6ResultINS1_10JoinHandleIvEENS0_2io5ErrorEEEOT_",
      "_ZNSt6vectorIiSaIiEE17_M_realloc_insertIJRKiEEEvN9__gnu_cxx17__normal_iteratorIPiS1_EEDpOT_",
      "_ZN4tarn4core3fmt9Formatter3padENS0_3str3StrE",
      "_ZNK4tarn5alloc5boxed5FnRefIFivEEclEv",
      "_ZN9benchmark8internal17BenchmarkInstanceC2EPNS0_9BenchmarkEiiRKSt6vectorIlSaIlEEi",
  };
  std::vector<std::string> v;
  for (int i = 0; i < SYMBOLS; ++i) v.push_back(base[i % 5]);
  return v;
}

std::vector<std::string> tarn_names(bool legacy) {
  const char* base_legacy[] = {"_ZN4core3fmt9Formatter3pad17h05af221e174051e9E",
                               "_ZN50_$LT$alloc..vec..Vec$LT$T$GT$$u20$as$u20$Drop$GT$4drop17hdeadbeefcafe0123E",
                               "_ZN3std2rt19lang_start_internal17h0123456789abcdefE.llvm.1A2B"};
  const char* base_v0[] = {"_YINvNtC5mylib3fmt3padKh5_E", "_YNCNvC5mylib3foos0_0",
                           "_YINvC1a1fDINvC1b1ThEp4ItemhEL_E"};
  std::vector<std::string> v;
  for (int i = 0; i < SYMBOLS; ++i) v.push_back(legacy ? base_legacy[i % 3] : base_v0[i % 3]);
  return v;
}

// Output sink for tarn::write that adds up lengths and stores no text. It reports success each
// time, so it never cuts a name short.
struct Counting {
  size_t n = 0;
  tarn::core::fmt::Result write_str(tarn::Str s) {
    n += s.len();
    return tarn::core::fmt::OK;
  }
};

template <class Names>
void tarn_demangle(benchmark::State& state, const Names& names) {
  size_t bytes = 0;
  for (auto _ : state) {
    Counting c;
    for (const std::string& s : names) {
      // Built inside the loop over the bytes of s, so constructing the symbol is timed along with
      // printing it.
      sym::SymbolName n(tarn::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
      (void)tarn::write(c, "{}", n);
    }
    bytes = c.n;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // Elapsed time divided by iterations times 100,000: a 5 ms pass shows as 50 ns.
  state.counters["ns_per_symbol"] =
      benchmark::Counter(SYMBOLS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}

// The temporary list is complete before the timed loop starts and lives until the call returns.
void Tarn_DemangleCpp(benchmark::State& state) { tarn_demangle(state, cpp_names()); }

void CxaDemangle_DemangleCpp(benchmark::State& state) {
  auto names = cpp_names();
  size_t bytes = 0;
  for (auto _ : state) {
    size_t n = 0;
    for (const std::string& s : names) {
      int status;
      // A null buffer makes the runtime allocate each result, so malloc and free count towards
      // this side's time. A name it rejects returns null and adds nothing.
      char* out = abi::__cxa_demangle(s.c_str(), nullptr, nullptr, &status);
      if (out) n += strlen(out);
      free(out);
    }
    bytes = n;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ns_per_symbol"] =
      benchmark::Counter(SYMBOLS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}

void Tarn_DemangleLegacy(benchmark::State& state) { tarn_demangle(state, tarn_names(true)); }
void Tarn_DemangleV0(benchmark::State& state) { tarn_demangle(state, tarn_names(false)); }

BENCHMARK(Tarn_Capture32);
BENCHMARK(Glibc_Capture32);
BENCHMARK(Tarn_SymbolizeCold32)->Unit(benchmark::kMillisecond);
BENCHMARK(Dwfl_SymbolizeCold32)->Unit(benchmark::kMillisecond);
BENCHMARK(DwflLines_SymbolizeCold32)->Unit(benchmark::kMillisecond);
// The lookup work happens in a child process, so it shows in wall time rather than in this
// process's CPU time.
BENCHMARK(Addr2line_SymbolizeCold32)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_SymbolizeWarm32)->Unit(benchmark::kMicrosecond);
BENCHMARK(Dwfl_SymbolizeWarm32)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tarn_DemangleCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(CxaDemangle_DemangleCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_DemangleLegacy)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_DemangleV0)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace. SELF and ADDRESSES are ready by
// then, even if a filter selects none of the symbolizers.
BENCHMARK_MAIN();
