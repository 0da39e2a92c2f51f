// Paths and files against their usual C++ and C peers: component iteration
// against std::filesystem::path, whole-file reading against an fread loop,
// directory listing against readdir64 and std::filesystem's iterator, tree
// removal against std::filesystem::remove_all and copying against
// std::filesystem::copy_file. Each pair records what it saw as counters,
// which must agree. Files live in /dev/shm (one copy also in the temporary
// directory) and are removed at the end.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tarn/std.hpp"

namespace fs = tarn::std::fs;
namespace stdfs = std::filesystem;
using tarn::std::path::Path;

namespace {

// Times path splitting, whole-file reads, directory listing, tree removal and file copying, with
// matching loops for each library. The path texts are built in memory on first use, while the
// other benchmarks need the scratch directory named by g_base. main therefore parses the flags,
// calls make_files, runs the benchmarks and then deletes that directory with everything in it. The
// removal loops build their own tree beneath it and the copy loops their own destination. What a
// loop saw in its last iteration becomes its counter.
constexpr size_t kPaths = 100'000;
// Keep the file sizes multiples of 1 MiB: write_file writes whole blocks of that size and drops a
// remainder. This one is exactly 100 blocks.
constexpr size_t kReadFile = 100u << 20;
constexpr size_t kCopyFile = 256u << 20;
constexpr int kDirEntries = 10'000;
constexpr int kTreeDirs = 100, kTreeFiles = 100;  // 10^4 files in 100 directories

// Set by make_files and read by the path helpers at each call, so it must be filled in before any
// benchmark that touches files.
std::string g_base;

// The length is passed along with the pointer, so the text needs no terminator.
Path p(const std::string& s) { return Path::from_bytes(tarn::Bytes(reinterpret_cast<const tarn::u8*>(s.data()), s.size())); }

// Paths as programs meet them: absolute system paths, relative source
// paths, home-relative configuration, with a "..", without "." pieces or
// doubled separators (which std::filesystem would keep as elements).
const std::vector<std::string>& paths() {
  static std::vector<std::string> v = [] {
    std::vector<std::string> out;
    const char* roots[] = {"/usr/lib/x86_64-linux-gnu", "/home/user/.config", "src/library/std",
                           "../build/tests", "/var/log", "docs"};
    const char* leaves[] = {"libssl.so.3", "settings.json", "fs.cpp", "unit/std/path_test", "syslog.1",
                            "benchmarks.md"};
    unsigned x = 12345;
    for (size_t i = 0; i < kPaths; ++i) {
      // A linear congruential step from a fixed start, so every run gets the same paths. Unsigned
      // arithmetic wraps by definition, which the multiplication relies on.
      x = x * 1103515245 + 12345;
      // The choices use shifted parts of x because the lowest bits of such a generator repeat
      // after very few steps.
      std::string s = roots[(x >> 8) % 6];
      // Adds zero to three directories numbered 0 to 49. With x = 0x30000 the depth is 3 and the
      // shifts by 4, 5 and 6 give 12288, 6144 and 3072, so the path gains /dir38/dir44/dir22.
      for (unsigned d = 0; d < (x >> 16) % 4; ++d) s += "/dir" + std::to_string((x >> (4 + d)) % 50);
      s += "/";
      s += leaves[(x >> 20) % 6];
      out.push_back(s);
    }
    return out;
  }();
  return v;
}

void Tarn_Components(benchmark::State& st) {
  const auto& v = paths();
  size_t comps = 0, bytes = 0;
  for (auto _ : st) {
    // Cleared for each pass, so the counters describe one pass over the paths however many
    // iterations the harness chooses.
    comps = bytes = 0;
    for (const std::string& s : v) {
      for (auto c : p(s).components()) {
        ++comps;
        bytes += c.as_os_str().len();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["components"] = double(comps);
  st.counters["bytes"] = double(bytes);
}
// Counts the elements of one parsed path and their lengths, adding to the caller's totals. The
// root directory is an element of its own: /var/log/syslog.1 adds 4 components and 1 + 3 + 3 + 8 =
// 15 bytes.
void tally(const stdfs::path& fp, size_t& comps, size_t& bytes) {
  for (const stdfs::path& c : fp) {
    ++comps;
    bytes += c.native().size();
  }
}

// The peer parses into its element list as it is built, so building it from
// the same text is part of the work.
void StdFs_Components(benchmark::State& st) {
  const auto& v = paths();
  size_t comps = 0, bytes = 0;
  for (auto _ : st) {
    comps = bytes = 0;
    for (const std::string& s : v) tally(stdfs::path(s), comps, bytes);
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["components"] = double(comps);
  st.counters["bytes"] = double(bytes);
}
// The peer's best case: iteration over paths parsed beforehand.
void Tarn_ComponentsPreparsed(benchmark::State& st) { Tarn_Components(st); }
void StdFs_ComponentsPreparsed(benchmark::State& st) {
  // The conversion to parsed paths happens here, before the loop, which leaves only the iteration
  // to be timed.
  std::vector<stdfs::path> v(paths().begin(), paths().end());
  size_t comps = 0, bytes = 0;
  for (auto _ : st) {
    comps = bytes = 0;
    for (const stdfs::path& fp : v) tally(fp, comps, bytes);
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["components"] = double(comps);
  st.counters["bytes"] = double(bytes);
}

std::string big_file() { return g_base + "/read_100m"; }

void Tarn_ReadFile(benchmark::State& st) {
  size_t n = 0;
  for (auto _ : st) {
    // The string from big_file() lives until the end of this statement, so it outlasts the read
    // even if the path merely refers to its bytes.
    auto v = fs::read(p(big_file()));
    n = v.value().len();
    benchmark::DoNotOptimize(v.value().as_ptr());
  }
  st.counters["bytes"] = double(n);
}
void Fread_ReadFile(benchmark::State& st) {
  size_t n = 0;
  for (auto _ : st) {
    FILE* f = std::fopen(big_file().c_str(), "re");
    struct stat sb;
    ::fstat(::fileno(f), &sb);
    // The extra byte lets the first fread ask for more than the file holds, so it meets the end of
    // the file at once: 104857601 bytes asked, 104857600 returned. The next call returns 0 and
    // ends the loop.
    size_t cap = static_cast<size_t>(sb.st_size) + 1;
    char* buf = static_cast<char*>(std::malloc(cap));
    size_t len = 0;
    for (;;) {
      size_t got = std::fread(buf + len, 1, cap - len, f);
      if (got == 0) break;
      len += got;
    }
    n = len;
    benchmark::DoNotOptimize(buf);
    std::free(buf);
    std::fclose(f);
  }
  st.counters["bytes"] = double(n);
}

std::string list_dir() { return g_base + "/list"; }

void Tarn_ReadDir(benchmark::State& st) {
  size_t files = 0;
  for (auto _ : st) {
    files = 0;
    // The bool adds 0 or 1 per entry. make_files creates 9000 files and 1000 directories, so 9000
    // is the expected count.
    for (auto e : fs::read_dir(p(list_dir())).unwrap()) files += e.value().file_type().value().is_file();
    benchmark::DoNotOptimize(files);
  }
  st.counters["files"] = double(files);
}
void Readdir_ReadDir(benchmark::State& st) {
  size_t files = 0;
  for (auto _ : st) {
    files = 0;
    // The loop below takes the type from the directory entry itself, without a stat per name. The
    // "." and ".." entries are returned as well, but as directories they add nothing.
    DIR* d = ::opendir(list_dir().c_str());
    while (struct dirent64* e = ::readdir64(d)) files += e->d_type == DT_REG;
    ::closedir(d);
    benchmark::DoNotOptimize(files);
  }
  st.counters["files"] = double(files);
}
void StdFs_ReadDir(benchmark::State& st) {
  size_t files = 0;
  for (auto _ : st) {
    files = 0;
    // directory_iterator leaves out "." and "..", so the count needs no correction for them.
    for (const stdfs::directory_entry& e : stdfs::directory_iterator(list_dir())) files += e.is_regular_file();
    benchmark::DoNotOptimize(files);
  }
  st.counters["files"] = double(files);
}

std::string tree_dir() { return g_base + "/tree"; }

// Builds the tree untimed; the removal alone is measured.
template <class Remove>
void remove_tree(benchmark::State& st, Remove remove) {
  size_t removed = 0;
  for (auto _ : st) {
    ::mkdir(tree_dir().c_str(), 0700);
    // The timed call destroys the tree, so it has to be rebuilt in every iteration.
    for (int d = 0; d < kTreeDirs; ++d) {
      std::string dir = tree_dir() + "/d" + std::to_string(d);
      ::mkdir(dir.c_str(), 0700);
      for (int f = 0; f < kTreeFiles; ++f)
        ::close(::open((dir + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    }
    // The two clock readings enclose the removal alone. A steady clock is used so that an
    // adjustment of the system time cannot distort the difference.
    auto t0 = std::chrono::steady_clock::now();
    remove();
    auto t1 = std::chrono::steady_clock::now();
    // Both registrations use UseManualTime, so this value is what the harness reports as the
    // iteration's time.
    st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    // The number is inferred, not counted: if the top directory is gone, all 100 * 100 = 10000
    // files went with it; if it still exists, the counter shows 0.
    removed = ::access(tree_dir().c_str(), F_OK) != 0 ? size_t(kTreeDirs) * kTreeFiles : 0;
  }
  st.counters["files_removed"] = double(removed);
}
void Tarn_RemoveDirAll(benchmark::State& st) {
  // The result is dropped because remove_tree checks the outcome itself through the files_removed
  // counter.
  remove_tree(st, [] { (void)fs::remove_dir_all(p(tree_dir())); });
}
void StdFs_RemoveDirAll(benchmark::State& st) {
  remove_tree(st, [] { stdfs::remove_all(tree_dir()); });
}

std::string copy_src() { return g_base + "/copy_256m"; }
std::string copy_dst() { return g_base + "/copy_dst"; }
// The same on the temporary directory's file system, which is usually a
// disk's: there, how the new file is prepared decides whether closing it
// waits for its data to be written out.
std::string g_disk;
std::string disk_src() { return g_disk + "/copy_256m"; }
std::string disk_dst() { return g_disk + "/copy_dst"; }

// Into a new file each time: the previous copy is removed untimed. The
// counter is the size of what arrived.
template <class Copy>
void copy_new(benchmark::State& st, const std::string& dst, Copy copy) {
  size_t n = 0;
  for (auto _ : st) {
    ::unlink(dst.c_str());
    auto t0 = std::chrono::steady_clock::now();
    copy();
    auto t1 = std::chrono::steady_clock::now();
    st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    n = stdfs::file_size(dst);
  }
  ::unlink(dst.c_str());
  st.counters["bytes"] = double(n);
}
void Tarn_Copy(benchmark::State& st) {
  copy_new(st, copy_dst(), [] { (void)fs::copy(p(copy_src()), p(copy_dst())).value(); });
}
void StdFs_Copy(benchmark::State& st) {
  copy_new(st, copy_dst(), [] { stdfs::copy_file(copy_src(), copy_dst()); });
}
void Tarn_CopyTmpDir(benchmark::State& st) {
  copy_new(st, disk_dst(), [] { (void)fs::copy(p(disk_src()), p(disk_dst())).value(); });
}
void StdFs_CopyTmpDir(benchmark::State& st) {
  copy_new(st, disk_dst(), [] { stdfs::copy_file(disk_src(), disk_dst()); });
}

void write_file(const std::string& name, size_t size) {
  FILE* f = std::fopen(name.c_str(), "we");
  std::string block(1 << 20, 'x');
  for (size_t i = 0; i < size / block.size(); ++i) {
    // One more byte changes before each write, so the blocks are not all alike: the third block
    // starts with the bytes 0, 1, 2 and continues with 'x'.
    block[i % block.size()] = static_cast<char>(i);
    std::fwrite(block.data(), 1, block.size(), f);
  }
  std::fclose(f);
}

void make_files() {
  g_base = "/dev/shm/tarn_bench_fs_" + std::to_string(::getpid());
  ::mkdir(g_base.c_str(), 0700);
  write_file(big_file(), kReadFile);
  write_file(copy_src(), kCopyFile);
  g_disk = (stdfs::temp_directory_path() / ("tarn_bench_fs_" + std::to_string(::getpid()))).string();
  ::mkdir(g_disk.c_str(), 0700);
  write_file(disk_src(), kCopyFile);
  ::mkdir(list_dir().c_str(), 0700);
  for (int i = 0; i < kDirEntries; ++i) {
    std::string n = list_dir() + "/entry" + std::to_string(i);
    if (i % 10 == 0)
      ::mkdir(n.c_str(), 0700);
    else
      ::close(::open(n.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  }
}

}  // namespace

BENCHMARK(Tarn_Components)->Unit(benchmark::kMillisecond);
BENCHMARK(StdFs_Components)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ComponentsPreparsed)->Unit(benchmark::kMillisecond);
BENCHMARK(StdFs_ComponentsPreparsed)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(Fread_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ReadDir)->Unit(benchmark::kMicrosecond);
BENCHMARK(Readdir_ReadDir)->Unit(benchmark::kMicrosecond);
BENCHMARK(StdFs_ReadDir)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tarn_RemoveDirAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(StdFs_RemoveDirAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(Tarn_Copy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StdFs_Copy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Tarn_CopyTmpDir)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StdFs_CopyTmpDir)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  make_files();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stdfs::remove_all(g_base);
  stdfs::remove_all(g_disk);
  return 0;
}
