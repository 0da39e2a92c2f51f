// Starting children: spawn and wait of /bin/true on the posix_spawnp path
// against posix_spawnp + waitpid written directly, on the fork path against
// fork/execvp/waitpid, and collecting 100 MB of a child's output against
// popen + fread. Each pair runs the same child with the same arguments; the
// bytes and statuses each side saw are recorded as counters.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarn/std.hpp"

namespace io = tarn::std::io;
using tarn::std::process::Command;

extern "C" char** environ;

namespace {

constexpr long kOutputBytes = 100'000'000;
const char kTrue[] = "/bin/true";
const char kOutputScript[] = "head -c 100000000 /dev/zero";

void Tarn_SpawnWait(benchmark::State& st) {
  long ok = 0;
  for (auto _ : st) {
    auto s = Command(kTrue).status();
    ok += s.is_ok() && s.value().success();
  }
  st.counters["successes"] = benchmark::Counter(double(ok), benchmark::Counter::kAvgIterations);
}

// The same child state the library asks for: empty signal mask, SIGPIPE at
// its default.
void Posix_SpawnWait(benchmark::State& st) {
  long ok = 0;
  char* argv[] = {const_cast<char*>(kTrue), nullptr};
  for (auto _ : st) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t set;
    sigemptyset(&set);
    posix_spawnattr_setsigmask(&attr, &set);
    sigaddset(&set, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &set);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, kTrue, nullptr, &attr, argv, environ) == 0) waitpid(pid, &status, 0);
    posix_spawnattr_destroy(&attr);
    ok += status == 0;
  }
  st.counters["successes"] = benchmark::Counter(double(ok), benchmark::Counter::kAvgIterations);
}

void Tarn_ForkExecWait(benchmark::State& st) {
  long ok = 0;
  for (auto _ : st) {
    // A hook in the child is what takes the fork path.
    auto s = Command(kTrue).pre_exec([] { return io::Result<tarn::Unit>(tarn::Ok()); }).status();
    ok += s.is_ok() && s.value().success();
  }
  st.counters["successes"] = benchmark::Counter(double(ok), benchmark::Counter::kAvgIterations);
}

void Fork_ForkExecWait(benchmark::State& st) {
  long ok = 0;
  char* argv[] = {const_cast<char*>(kTrue), nullptr};
  for (auto _ : st) {
    pid_t pid = fork();
    if (pid == 0) {
      execvp(kTrue, argv);
      _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    ok += status == 0;
  }
  st.counters["successes"] = benchmark::Counter(double(ok), benchmark::Counter::kAvgIterations);
}

void Tarn_Output100MB(benchmark::State& st) {
  long bytes = 0, ok = 0;
  for (auto _ : st) {
    auto out = Command("/bin/sh", {"-c", kOutputScript}).output().unwrap();
    bytes += long(out.stdout.len());
    ok += out.status.success();
  }
  st.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
  st.counters["successes"] = benchmark::Counter(double(ok), benchmark::Counter::kAvgIterations);
}

void Popen_Output100MB(benchmark::State& st) {
  long bytes = 0, ok = 0;
  for (auto _ : st) {
    FILE* f = popen(kOutputScript, "r");
    size_t len = 0, cap = 0;
    char* buf = nullptr;
    for (;;) {
      if (len == cap) {
        cap = cap ? cap * 2 : 8192;
        buf = static_cast<char*>(realloc(buf, cap));
      }
      size_t n = fread(buf + len, 1, cap - len, f);
      if (n == 0) break;
      len += n;
    }
    int status = pclose(f);
    benchmark::DoNotOptimize(buf);
    free(buf);
    bytes += long(len);
    ok += status == 0;
  }
  st.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
  st.counters["successes"] = benchmark::Counter(double(ok), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(Tarn_SpawnWait)->Unit(benchmark::kMicrosecond);
BENCHMARK(Posix_SpawnWait)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tarn_ForkExecWait)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fork_ForkExecWait)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tarn_Output100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(Popen_Output100MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
