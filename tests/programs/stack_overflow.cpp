// Faults for the overflow handler, chosen by argv[1]: "main" recursion on
// the initial thread, "worker"/"unnamed" recursion on a spawned thread, "null"
// a write through a null pointer, "altstack" reports what becomes of spawned
// threads' alternate stacks when they end, "cleanup_elsewhere" recursion on
// the initial thread after another thread ran the runtime's clean-up (as an
// exit from that thread does).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"
#include "tarn/std/sys_common/mod.hpp"

namespace {

// Each frame keeps a buffer live so the recursion cannot become a loop; the
// opaque limit keeps the compiler from calling it infinite.
volatile int limit = 1 << 30;
int recurse(int depth) {
  volatile char buf[512];
  buf[0] = static_cast<char>(depth);
  if (depth == limit) return 0;
  return recurse(depth + 1) + buf[0];
}

int run(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (!strcmp(mode, "main")) return recurse(0);
  if (!strcmp(mode, "worker") || !strcmp(mode, "unnamed")) {
    // The overflowing thread runs on the alternate stack this one leaves.
    (void)tarn::std::thread::spawn([] {}).join();
    tarn::std::thread::Builder b;
    if (!strcmp(mode, "worker")) b = static_cast<tarn::std::thread::Builder&&>(b).name(tarn::String::from("worker"));
    auto h = static_cast<tarn::std::thread::Builder&&>(b).spawn([] { return recurse(0); });
    (void)static_cast<decltype(h)&&>(h).value().join();
    return 0;
  }
  if (!strcmp(mode, "cleanup_elsewhere")) {
    (void)tarn::std::thread::spawn([] { tarn::std::sys_common::cleanup(); }).join();
    return recurse(0);
  }
  if (!strcmp(mode, "null")) {
    volatile int* p = nullptr;
    *p = 1;
    return 0;
  }
  if (!strcmp(mode, "altstack")) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer gives every thread an alternate stack of its own first,
    // and the runtime leaves such a stack in place.
    puts("sanitizer");
    return 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    puts("sanitizer");
    return 0;
#endif
#endif
    // An ended thread's alternate stack serves the next thread, still behind
    // its guard page; of twenty stacks in use at once, sixteen are kept for
    // later threads and the others unmapped.
    auto altstack = [] {
      stack_t st;
      sigaltstack(nullptr, &st);
      return (st.ss_flags & SS_DISABLE) ? nullptr : st.ss_sp;
    };
    long page = sysconf(_SC_PAGESIZE);
    // Still an alternate stack: an inaccessible guard page that ends where a
    // writable mapping starts, at the stack's own address. An unmapped stack's
    // addresses may be taken by a later mapping (a malloc arena reserves large
    // inaccessible regions), which does not have this shape.
    auto mapped = [&](void* sp) {
      auto at = reinterpret_cast<unsigned long>(sp);
      FILE* maps = fopen("/proc/self/maps", "re");
      if (maps == nullptr) return false;
      unsigned long lo, hi;
      char perms[8];
      bool guard = false, stack = false;
      while (fscanf(maps, "%lx-%lx %7s%*[^\n]", &lo, &hi, perms) == 3) {
        if (hi == at && lo == at - page && !strncmp(perms, "---", 3)) guard = true;
        if (lo == at && !strncmp(perms, "rw", 2)) stack = true;
      }
      fclose(maps);
      return guard && stack;
    };
    void* first = tarn::std::thread::spawn(altstack).join().unwrap();
    void* second = tarn::std::thread::spawn(altstack).join().unwrap();
    if (first == nullptr || second == nullptr) {
      puts("no altstack");
      return 1;
    }
    puts(first == second && mapped(first) ? "reused" : "not reused");
    constexpr int N = 20;
    void* sps[N];
    auto all = tarn::Arc<tarn::std::sync::Barrier>::new_(N);
    // Joined handles, not a scope: a scope ends when the closures have
    // returned, a join when the threads have ended and given their stacks
    // back.
    tarn::Vec<tarn::std::thread::JoinHandle<void>> threads;
    for (int i = 0; i < N; ++i)
      threads.push(tarn::std::thread::spawn([all = all.clone(), out = &sps[i], i, altstack] {
        *out = altstack();
        // A mark that only this stack holds: a later mapping at the same
        // address would read as zeros.
        if (*out != nullptr) static_cast<volatile unsigned long*>(*out)[64] = 0x5a5a0000ul + i;
        (void)all->wait();
      }));
    for (auto& t : threads) (void)t.join();
    int kept = 0;
    for (int i = 0; i < N; ++i)
      kept += sps[i] != nullptr && mapped(sps[i]) &&
              static_cast<volatile unsigned long*>(sps[i])[64] == 0x5a5a0000ul + i;
    printf("kept %d of %d\n", kept, N);
    return 0;
  }
  return 2;
}

int g_argc;
char** g_argv;
int entry() { return run(g_argc, g_argv); }

}  // namespace

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  return tarn::rt::lang_start(entry, argc, argv);
}
