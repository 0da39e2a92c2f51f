// Printing, buffered writing, line reading and whole-file reading against
// glibc stdio, {fmt} and iostreams. Files live in /dev/shm and are removed
// at the end; printed lines go to /dev/null through descriptor 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>

#include <fmt/core.h>

#include "tarn/std.hpp"

namespace io = tarn::std::io;
using tarn::std::sys::unix_::FileDesc;

namespace {

constexpr int kLines = 10'000'000;
constexpr size_t kRecords = 4'000'000;  // 16-byte records: 64 MB
// The line files stop at the first line that reaches this size, so they end slightly above it. The
// block file is exactly this long: 100 blocks of 1 MiB.
constexpr size_t kBigFile = 100u << 20;

// Empty until make_files fills them in, so it must run before any benchmark that opens one.
std::string g_lines_path, g_long_path, g_big_path, g_out_path;

// Descriptor 1 points at /dev/null while a printing benchmark runs.
class StdoutToNull {
 public:
  // The duplicate keeps the real output open while descriptor 1 is redirected, and the destructor
  // needs it to switch back.
  StdoutToNull() : saved_(::dup(1)) {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::close(null);
  }
  // Text still buffered at this point would reach the real output, which is why each printing
  // benchmark flushes inside its loop, while the guard is alive.
  ~StdoutToNull() {
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

void tarn_println_lines(benchmark::State& st, int lines) {
  StdoutToNull null;
  for (auto _ : st) {
    for (int i = 0; i < lines; ++i) tarn::println("{}", i);
    (void)io::stdout().flush();
  }
}
void Tarn_PrintlnInt(benchmark::State& st) { tarn_println_lines(st, kLines); }
void Printf_PrintlnInt(benchmark::State& st) {
  StdoutToNull null;
  for (auto _ : st) {
    for (int i = 0; i < kLines; ++i) std::printf("%d\n", i);
    // Flushed inside the timed loop, so the last partly filled buffer is paid for in the pass that
    // produced it.
    std::fflush(stdout);
  }
}
void Fmt_PrintlnInt(benchmark::State& st) {
  StdoutToNull null;
  for (auto _ : st) {
    for (int i = 0; i < kLines; ++i) fmt::print("{}\n", i);
    // fmt::print without a stream argument writes to C's stdout, so the stdio flush covers it.
    std::fflush(stdout);
  }
}
void Iostream_PrintlnInt(benchmark::State& st) {
  StdoutToNull null;
  // Lets cout use its own buffer instead of handing each piece to stdio. The setting is
  // process-wide and outlasts this benchmark.
  std::ios::sync_with_stdio(false);
  for (auto _ : st) {
    for (int i = 0; i < kLines; ++i) std::cout << i << '\n';
    std::cout.flush();
  }
}

// The same contract on both sides: standard output line-buffered, one
// write per line (Tarn's stdout always is; printf's only under setvbuf).
constexpr int kLinesLineBuffered = 1'000'000;
void Tarn_PrintlnLineBuffered(benchmark::State& st) { tarn_println_lines(st, kLinesLineBuffered); }
void Printf_PrintlnLineBuffered(benchmark::State& st) {
  // Comes before the guard: whatever stdio still holds belongs to the real output and would
  // otherwise end up in /dev/null.
  std::fflush(stdout);
  StdoutToNull null;
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  for (auto _ : st) {
    for (int i = 0; i < kLinesLineBuffered; ++i) std::printf("%d\n", i);
    std::fflush(stdout);
  }
  // Back to full buffering, or the fmt benchmark, which is registered later and prints through the
  // same stdout, would also write once per line.
  std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

// 16 characters and the terminating zero; both writers pass a length of 16, so the zero is not
// written.
const char kRecord[17] = "0123456789abcdef";

void Tarn_BufWriterRecords(benchmark::State& st) {
  for (auto _ : st) {
    // O_TRUNC empties the file on each pass, so every pass writes the same 64,000,000 bytes from
    // the start.
    int fd = ::open(g_out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    io::BufWriter<FileDesc> w{FileDesc(fd)};
    tarn::Bytes rec(reinterpret_cast<const tarn::u8*>(kRecord), 16);
    for (size_t i = 0; i < kRecords; ++i) (void)w.write_all(rec);
    (void)w.flush();
  }
}
void Fwrite_BufWriterRecords(benchmark::State& st) {
  for (auto _ : st) {
    FILE* f = std::fopen(g_out_path.c_str(), "we");
    for (size_t i = 0; i < kRecords; ++i) std::fwrite(kRecord, 1, 16, f);
    // Closing writes out what is left in the buffer, as the explicit flush does on the other side.
    std::fclose(f);
  }
}

void Tarn_ReadLine(benchmark::State& st) {
  for (auto _ : st) {
    io::BufReader<FileDesc> r{FileDesc(::open(g_lines_path.c_str(), O_RDONLY | O_CLOEXEC))};
    tarn::String line;
    size_t total = 0;
    for (;;) {
      line.clear();
      auto n = r.read_line(line);
      // A blank line still counts its newline, so zero can only mean the end of the file. An error
      // ends the loop too.
      if (n.is_err() || n.value() == 0) break;
      total += n.value();
    }
    benchmark::DoNotOptimize(total);
  }
}
void Getline_ReadLine(benchmark::State& st) {
  for (auto _ : st) {
    FILE* f = std::fopen(g_lines_path.c_str(), "re");
    char* line = nullptr;
    // With a null pointer and zero capacity getline allocates the buffer itself, then reuses and
    // grows it, so a single free after the loop is enough.
    size_t cap = 0, total = 0;
    ssize_t n;
    while ((n = ::getline(&line, &cap, f)) > 0) total += static_cast<size_t>(n);
    std::free(line);
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
}

// Long lines (1 to 9 KB of text each, 100 MB in all): the cost per byte of
// finding the newline, copying and checking the text, not per call.
size_t tarn_read_lines(const std::string& path) {
  io::BufReader<FileDesc> r{FileDesc(::open(path.c_str(), O_RDONLY | O_CLOEXEC))};
  tarn::String line;
  size_t total = 0;
  for (;;) {
    line.clear();
    auto n = r.read_line(line);
    if (n.is_err() || n.value() == 0) break;
    total += n.value();
  }
  return total;
}
void Tarn_ReadLineLong(benchmark::State& st) {
  size_t total = 0;
  // The assignment keeps the last pass's total for the counter, where the three long-line readers
  // can be compared.
  for (auto _ : st) benchmark::DoNotOptimize(total = tarn_read_lines(g_long_path));
  st.counters["out_bytes"] = double(total);
}
size_t getline_lines(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "re");
  char* line = nullptr;
  size_t cap = 0, total = 0;
  ssize_t n;
  while ((n = ::getline(&line, &cap, f)) > 0) total += static_cast<size_t>(n);
  std::free(line);
  std::fclose(f);
  return total;
}
void Getline_ReadLineLong(benchmark::State& st) {
  size_t total = 0;
  for (auto _ : st) benchmark::DoNotOptimize(total = getline_lines(g_long_path));
  st.counters["out_bytes"] = double(total);
}
// std::getline drops the newline: one byte per line is added back so the
// counts compare.
void StdGetline_ReadLineLong(benchmark::State& st) {
  size_t total = 0;
  for (auto _ : st) {
    std::ifstream in(g_long_path, std::ios::binary);
    std::string line;
    // Reset so the counter shows one pass, not their sum. Adding one per line is exact because
    // make_files ends the last line with a newline too.
    total = 0;
    while (std::getline(in, line)) total += line.size() + 1;
    benchmark::DoNotOptimize(total);
  }
  st.counters["out_bytes"] = double(total);
}

void Tarn_ReadToEnd(benchmark::State& st) {
  for (auto _ : st) {
    FileDesc fd(::open(g_big_path.c_str(), O_RDONLY | O_CLOEXEC));
    tarn::Vec<tarn::u8> v;
    auto n = fd.read_to_end(v);
    benchmark::DoNotOptimize(n.is_ok());
    benchmark::DoNotOptimize(v.as_ptr());
  }
}
void Fread_ReadToEnd(benchmark::State& st) {
  for (auto _ : st) {
    FILE* f = std::fopen(g_big_path.c_str(), "re");
    // Starts small and doubles, so regrowing is part of the cost: for 100 MiB the buffer goes from
    // 32 bytes to 128 MiB in 22 doublings.
    size_t cap = 32, len = 0;
    char* buf = static_cast<char*>(std::malloc(cap));
    for (;;) {
      // Growing as soon as the buffer is full also keeps fread from being asked for zero bytes,
      // which would return 0 and look like the end of the file.
      if (len == cap) {
        cap *= 2;
        buf = static_cast<char*>(std::realloc(buf, cap));
      }
      size_t n = std::fread(buf + len, 1, cap - len, f);
      if (n == 0) break;
      len += n;
    }
    benchmark::DoNotOptimize(buf);
    std::free(buf);
    std::fclose(f);
  }
}

void make_files() {
  std::string base = "/dev/shm/tarn_bench_io_" + std::to_string(::getpid());
  g_lines_path = base + "_lines";
  g_big_path = base + "_big";
  g_out_path = base + "_out";
  FILE* f = std::fopen(g_lines_path.c_str(), "we");
  size_t written = 0;
  for (unsigned i = 0; written < kBigFile; ++i) written += std::fprintf(f, "line %u of the file\n", i);
  std::fclose(f);
  g_long_path = base + "_long";
  f = std::fopen(g_long_path.c_str(), "we");
  // The fixed seed gives the same line lengths and offsets on every run.
  std::mt19937 rng(5);
  std::string text;
  // The phrase has 45 characters, so this repeats it 200 times.
  for (int i = 0; i < 9000; ++i) text += "the quick brown fox jumps over the lazy dog, "[i % 45];
  for (written = 0; written < kBigFile;) {
    // len is 1000 to 8999, so 500 to 8499 bytes are written from an offset of at most 499. The
    // furthest read ends at 8998, inside the 9000 characters of text.
    size_t len = 1000 + rng() % 8000;
    std::fwrite(text.data() + rng() % 500, 1, len - 500, f);
    std::fputc('\n', f);
    // Text plus newline: for len 1000, 500 bytes and one more make 501, which is 1000 - 499.
    written += len - 499;
  }
  std::fclose(f);
  f = std::fopen(g_big_path.c_str(), "we");
  std::string block(1 << 20, 'x');
  for (size_t i = 0; i < kBigFile / block.size(); ++i) std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
}

// The output file exists only if a writing benchmark was selected; otherwise its unlink fails and
// is ignored.
void remove_files() {
  ::unlink(g_lines_path.c_str());
  ::unlink(g_long_path.c_str());
  ::unlink(g_big_path.c_str());
  ::unlink(g_out_path.c_str());
}

}  // namespace

BENCHMARK(Tarn_PrintlnInt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Printf_PrintlnInt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Tarn_PrintlnLineBuffered)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Printf_PrintlnLineBuffered)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Fmt_PrintlnInt)->Unit(benchmark::kMillisecond)->Iterations(1);
// Registered after the other printing benchmarks, so in the default order its change to cout comes
// after them.
BENCHMARK(Iostream_PrintlnInt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Tarn_BufWriterRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(Fwrite_BufWriterRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(Getline_ReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ReadLineLong)->Unit(benchmark::kMillisecond);
BENCHMARK(Getline_ReadLineLong)->Unit(benchmark::kMillisecond);
BENCHMARK(StdGetline_ReadLineLong)->Unit(benchmark::kMillisecond);
BENCHMARK(Tarn_ReadToEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(Fread_ReadToEnd)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Follows Initialize, so a run that only asks for help exits before creating the large files.
  make_files();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_files();
  return 0;
}
