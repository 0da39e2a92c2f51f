// The recursive walk against std::filesystem::recursive_directory_iterator
// over one tree of 10^5 entries in /dev/shm (10 directories of 100
// directories of 99 files, names of realistic length). Both sides read each
// entry's path and whether it is a directory from what the listing gave,
// and count entries, directories and path bytes, which must agree. Contents
// first (each directory after what is in it), std::filesystem has no such
// order: its side holds each open directory's path until the iterator leaves
// it, as a program would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarn/std/fs.hpp"

namespace fs = tarn::std::fs;
namespace stdfs = std::filesystem;
using tarn::std::path::Path;

namespace {

constexpr int kTop = 10, kMid = 100, kFiles = 99;

std::string g_root;

Path p(const std::string& s) { return Path::from_bytes(tarn::Bytes(reinterpret_cast<const tarn::u8*>(s.data()), s.size())); }

void Tarn_WalkDir(benchmark::State& st) {
  size_t entries = 0, dirs = 0, bytes = 0;
  for (auto _ : st) {
    entries = dirs = bytes = 0;
    auto w = fs::walk_dir(p(g_root));
    (void)w.next();  // the root, which std::filesystem does not list
    while (auto e = w.next()) {
      const fs::WalkEntry& x = e->value();
      ++entries;
      dirs += x.file_type().is_dir();
      bytes += x.path().as_bytes().len();
    }
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["entries"] = double(entries);
  st.counters["dirs"] = double(dirs);
  st.counters["path_bytes"] = double(bytes);
}

void StdFs_WalkDir(benchmark::State& st) {
  size_t entries = 0, dirs = 0, bytes = 0;
  for (auto _ : st) {
    entries = dirs = bytes = 0;
    for (const stdfs::directory_entry& e : stdfs::recursive_directory_iterator(g_root)) {
      ++entries;
      dirs += e.is_directory();
      bytes += e.path().native().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["entries"] = double(entries);
  st.counters["dirs"] = double(dirs);
  st.counters["path_bytes"] = double(bytes);
}

void Tarn_WalkDirContentsFirst(benchmark::State& st) {
  size_t entries = 0, dirs = 0, bytes = 0, last_depth = 0;
  for (auto _ : st) {
    entries = dirs = bytes = 0;
    for (auto e : fs::walk_dir(p(g_root)).contents_first(true)) {
      const fs::WalkEntry& x = e.value();
      last_depth = x.depth();
      if (last_depth == 0) break;  // the root, last, which std::filesystem does not list
      ++entries;
      dirs += x.file_type().is_dir();
      bytes += x.path().as_bytes().len();
    }
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["entries"] = double(entries);
  st.counters["dirs"] = double(dirs);
  st.counters["path_bytes"] = double(bytes);
  if (last_depth != 0) st.SkipWithError("the root did not come last");
}

void StdFs_WalkDirContentsFirst(benchmark::State& st) {
  size_t entries = 0, dirs = 0, bytes = 0;
  for (auto _ : st) {
    entries = dirs = bytes = 0;
    std::vector<std::string> open;  // the directories being listed, deepest last
    auto leave = [&](size_t depth) {
      while (open.size() > depth) {
        ++entries;
        ++dirs;
        bytes += open.back().size();
        open.pop_back();
      }
    };
    for (auto it = stdfs::recursive_directory_iterator(g_root); it != stdfs::recursive_directory_iterator(); ++it) {
      leave(size_t(it.depth()));
      if (it->is_directory()) {
        open.push_back(it->path().native());
      } else {
        ++entries;
        bytes += it->path().native().size();
      }
    }
    leave(0);
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["entries"] = double(entries);
  st.counters["dirs"] = double(dirs);
  st.counters["path_bytes"] = double(bytes);
}

void make_tree() {
  g_root = "/dev/shm/tarn_bench_walk_" + std::to_string(::getpid());
  ::mkdir(g_root.c_str(), 0700);
  for (int t = 0; t < kTop; ++t) {
    std::string top = g_root + "/component_" + std::to_string(t);
    ::mkdir(top.c_str(), 0700);
    for (int m = 0; m < kMid; ++m) {
      std::string mid = top + "/module" + std::to_string(m);
      ::mkdir(mid.c_str(), 0700);
      for (int f = 0; f < kFiles; ++f)
        ::close(::open((mid + "/source_file_" + std::to_string(f) + ".cpp").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    }
  }
}

}  // namespace

BENCHMARK(Tarn_WalkDir)->Unit(benchmark::kMillisecond);
BENCHMARK(StdFs_WalkDir)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_WalkDirContentsFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(StdFs_WalkDirContentsFirst)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  make_tree();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stdfs::remove_all(g_root);
  return 0;
}
