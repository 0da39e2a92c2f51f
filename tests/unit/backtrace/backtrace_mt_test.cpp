// Backtraces from several threads at once: captures and resolutions take
// the one backtrace lock, and a shared Backtrace resolves once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace bt = tarn::std::backtrace;

namespace {

std::string str(const tarn::String& s) { return std::string(s.as_str().data(), s.len()); }

// A call with n leaves n + 1 frames of this function on the stack, so capture_at_depth(3) is
// caught four deep. The empty asm after the inner call, like noinline, keeps the recursion from
// being folded into a loop that would lose those frames.
__attribute__((noinline)) bt::Backtrace capture_at_depth(int n) {
  if (n <= 0) return bt::Backtrace::force_capture();
  bt::Backtrace b = capture_at_depth(n - 1);
  __asm__ volatile("" ::: "memory");
  return b;
}

TEST(BacktraceThreads, SharedBacktracePrintsTheSameEverywhere) {
  tarn::Arc<bt::Backtrace> shared = tarn::Arc<bt::Backtrace>::new_(capture_at_depth(3));
  constexpr int THREADS = 6;
  // Sized before the threads start, so the vectors don't reallocate; thread i writes just slot i,
  // which needs no lock.
  std::vector<std::string> outs(THREADS), own(THREADS);
  {
    std::vector<tarn::std::thread::JoinHandle<void>> handles;
    for (int i = 0; i < THREADS; ++i) {
      tarn::Arc<bt::Backtrace> b = shared.clone();
      handles.push_back(tarn::std::thread::spawn([b = static_cast<tarn::Arc<bt::Backtrace>&&>(b), &outs, &own, i] {
        outs[i] = str(tarn::format("{}", *b));
        // Each thread also captures and resolves its own.
        own[i] = str(tarn::format("{:?}", capture_at_depth(i)));
      }));
    }
    // The results are read after the joins, once the writes are complete.
    for (auto& h : handles) (void)static_cast<tarn::std::thread::JoinHandle<void>&&>(h).join();
  }
  EXPECT_NE(outs[0].find("capture_at_depth"), std::string::npos) << outs[0];
  for (int i = 1; i < THREADS; ++i) EXPECT_EQ(outs[i], outs[0]);
  for (int i = 0; i < THREADS; ++i) {
    // rfind at position 0 tests for a prefix: the innermost entry must be the capturing function,
    // even at depth 0.
    EXPECT_EQ(own[i].rfind("Backtrace [{ fn: \"(anonymous namespace)::capture_at_depth(int)\"", 0), 0u) << own[i];
  }
}

}  // namespace
