// Bulk output to standard output, the guide's speed advice measured: one
// `println` per line (a write per line, as the standard output rules say)
// against C stdio flushing each line too, and one lock with a `BufWriter`
// against fully buffered stdio. Descriptor 1 points at a file in /dev/shm
// while a benchmark runs; the bytes it received are the `bytes` counter,
// equal on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tarn/std.hpp"

namespace {

constexpr int kLines = 1'000'000;

// Descriptor 1 (and C's stdout with the given buffering) on a scratch file.
class StdoutToFile {
 public:
  explicit StdoutToFile(int mode) : saved_(::dup(1)) {
    std::fflush(stdout);
    path_ = "/dev/shm/tarn_bench_bulk_" + std::to_string(::getpid());
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
    std::setvbuf(stdout, nullptr, mode, BUFSIZ);
  }
  // Empties the file for the next iteration.
  void rewind() {
    std::fflush(stdout);
    (void)::ftruncate(1, 0);
    (void)::lseek(1, 0, SEEK_SET);
  }
  double bytes() {
    std::fflush(stdout);
    struct stat st {};
    ::fstat(1, &st);
    return static_cast<double>(st.st_size);
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    ::unlink(path_.c_str());
  }

 private:
  int saved_;
  std::string path_;
};

void Tarn_LinePerWrite(benchmark::State& st) {
  StdoutToFile out(_IOLBF);
  for (auto _ : st) {
    out.rewind();
    for (int i = 0; i < kLines; ++i) tarn::println("line {} of the output", i);
  }
  st.counters["bytes"] = out.bytes();
}
void Printf_LinePerWrite(benchmark::State& st) {
  StdoutToFile out(_IOLBF);
  for (auto _ : st) {
    out.rewind();
    for (int i = 0; i < kLines; ++i) std::printf("line %d of the output\n", i);
  }
  st.counters["bytes"] = out.bytes();
}

void Tarn_Buffered(benchmark::State& st) {
  StdoutToFile out(_IOFBF);
  for (auto _ : st) {
    out.rewind();
    auto stdout_ = tarn::io::stdout();
    tarn::io::BufWriter<tarn::io::StdoutLock> w(stdout_.lock());
    for (int i = 0; i < kLines; ++i) (void)tarn::write(w, "line {} of the output\n", i);
    (void)w.flush();
  }
  st.counters["bytes"] = out.bytes();
}
void Printf_Buffered(benchmark::State& st) {
  StdoutToFile out(_IOFBF);
  for (auto _ : st) {
    out.rewind();
    for (int i = 0; i < kLines; ++i) std::printf("line %d of the output\n", i);
    std::fflush(stdout);
  }
  st.counters["bytes"] = out.bytes();
}

}  // namespace

BENCHMARK(Tarn_LinePerWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Printf_LinePerWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Tarn_Buffered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Printf_Buffered)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
