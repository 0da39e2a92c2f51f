// Atomics between threads: read-modify-write operations lose no update, and
// a release store publishes what was written before it to an acquire load.
#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace atomic = tarn::sync::atomic;

namespace {

TEST(AtomicsShared, NoUpdateIsLost) {
  atomic::AtomicU64 sum{0};
  atomic::AtomicI32 low{0}, high{0};
  atomic::AtomicU32 bits{0};
  atomic::AtomicUsize cas_count{0};
  constexpr int THREADS = 4, EACH = 10000;
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    for (int t = 0; t < THREADS; ++t)
      s.spawn([&, t] {
        for (int i = 0; i < EACH; ++i) {
          sum.fetch_add(1, atomic::Relaxed);
          (void)high.fetch_max(t * EACH + i, atomic::AcqRel);
          (void)low.fetch_min(-(t * EACH + i), atomic::AcqRel);
          (void)cas_count.fetch_update(atomic::Ordering::AcqRel, atomic::Ordering::Acquire,
                                       [](usize v) { return Some(v + 1); });
        }
        bits.fetch_or(1u << t, atomic::Release);
      });
  });
  EXPECT_EQ(sum.load(atomic::SeqCst), u64(THREADS) * EACH);
  EXPECT_EQ(high.load(atomic::SeqCst), THREADS * EACH - 1);
  EXPECT_EQ(low.load(atomic::SeqCst), -(THREADS * EACH - 1));
  EXPECT_EQ(cas_count.load(atomic::SeqCst), usize(THREADS) * EACH);
  EXPECT_EQ(bits.load(atomic::Acquire), 0b1111u);
}

TEST(AtomicsShared, ReleasePublishesToAcquire) {
  for (int round = 0; round < 100; ++round) {
    int data = 0;
    atomic::AtomicBool ready{false};
    atomic::AtomicPtr<int> where;
    tarn::thread::scope([&](tarn::thread::Scope& s) {
      s.spawn([&] {
        data = round + 1;
        where.store(&data, atomic::Release);
        ready.store(true, atomic::Release);
      });
      while (!ready.load(atomic::Acquire)) {
      }
      EXPECT_EQ(*where.load(atomic::Acquire), round + 1);
    });
  }
}

}  // namespace
