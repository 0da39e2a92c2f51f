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

// Element steps and tag-bit flips on one pointer commute (a step of 8 bytes
// never carries out of the low three bits), so none may be lost: every slot
// is claimed by exactly one thread, and each tag ends where its flips leave it.
TEST(AtomicsShared, PointerStepsAndTagFlipsLoseNothing) {
  constexpr int STEPPERS = 3, EACH = 4000, FLIPS = 1001;
  static u64 slots[STEPPERS * EACH + 1];
  static u8 claimed[STEPPERS * EACH];
  atomic::AtomicPtr<u64> cursor(slots);
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    for (int t = 0; t < STEPPERS; ++t)
      s.spawn([&] {
        for (int i = 0; i < EACH; ++i) {
          u64* old = cursor.fetch_ptr_add(1, atomic::AcqRel);
          usize slot = (reinterpret_cast<usize>(old) & ~usize(7)) - reinterpret_cast<usize>(slots);
          ++claimed[slot / sizeof(u64)];  // a slot handed out twice is a data race
        }
      });
    for (usize bit : {usize(1), usize(2)})
      s.spawn([&, bit] {
        for (int i = 0; i < FLIPS; ++i) (void)cursor.fetch_xor(bit, atomic::Relaxed);
      });
    s.spawn([&] {
      for (int i = 0; i < FLIPS; ++i) (void)(i % 2 ? cursor.fetch_and(~usize(4), atomic::Release)
                                                     : cursor.fetch_or(4, atomic::Acquire));
    });
  });
  // Each tag bit was flipped an odd number of times; bit 2 was last set.
  EXPECT_EQ(cursor.load(atomic::SeqCst), reinterpret_cast<u64*>(reinterpret_cast<usize>(slots + STEPPERS * EACH) | 7));
  int once = 0;
  for (u8 c : claimed) once += c == 1;
  EXPECT_EQ(once, STEPPERS * EACH);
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
