// Internal (the platform layer): programs use the public modules, not this header.
// The platform read-write lock: one futex word that counts its readers, so a
// read lock and its release are one atomic instruction each on the shared
// line. It refuses the self-deadlocks it can see (reading or writing while
// this thread holds the write lock) and a reader count past its limit.
//
// Readers are preferred: a read lock is granted whenever no writer holds the
// lock, even while writers wait, so a thread may take a read lock it already
// holds (the panic hook's lock relies on it). A writer that cannot get in
// spins briefly, then sleeps until the last reader leaves.
#pragma once

#include <atomic>
#include <cstddef>
#include <pthread.h>

#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::sys::unix_::rwlock {

[[noreturn]] TARN_EXPORT TARN_COLD void rwlock_panic(Str msg);

namespace testing {
struct RWLockPeer;
}

class RWLock {
 public:
  // Read locks held at once, waiting readers included.
  static constexpr u32 MAX_READERS = (u32{1} << 29) - 1;

  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;

  void read() {
    u32 s = state_.fetch_add(1, ::std::memory_order_acquire) + 1;
    // The reader is counted either way: a writer's release lets it in.
    if ((s & (WRITE_LOCKED | TOO_MANY)) != 0) [[unlikely]]
      read_contended(s);
  }
  bool try_read() {
    u32 s = state_.load(::std::memory_order_relaxed);
    for (;;) {
      if ((s & WRITE_LOCKED) != 0 || (s & COUNT) >= MAX_READERS) return false;
      if (state_.compare_exchange_weak(s, s + 1, ::std::memory_order_acquire, ::std::memory_order_relaxed))
        return true;
    }
  }
  void write() {
    u32 free = 0;
    if (!state_.compare_exchange_strong(free, WRITE_LOCKED, ::std::memory_order_acquire,
                                        ::std::memory_order_relaxed)) [[unlikely]]
      write_contended();
    writer_.store(self(), ::std::memory_order_relaxed);
  }
  bool try_write() {
    u32 s = state_.load(::std::memory_order_relaxed);
    for (;;) {
      if ((s & (COUNT | WRITE_LOCKED)) != 0) return false;
      if (state_.compare_exchange_weak(s, s | WRITE_LOCKED, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed)) {
        writer_.store(self(), ::std::memory_order_relaxed);
        return true;
      }
    }
  }
  void read_unlock() {
    u32 s = state_.fetch_sub(1, ::std::memory_order_release) - 1;
    // The last reader out lets a sleeping writer in.
    if ((s & (COUNT | WRITERS_WAITING)) == WRITERS_WAITING) [[unlikely]]
      wake_writer();
  }
  void write_unlock() {
    writer_.store(0, ::std::memory_order_relaxed);
    u32 s = state_.fetch_sub(WRITE_LOCKED, ::std::memory_order_release) - WRITE_LOCKED;
    if ((s & (COUNT | WRITERS_WAITING)) != 0) [[unlikely]]
      wake_after_write(s);
  }
  // Nothing to release: the lock owns no system object.
  void destroy() {}

 private:
  // Bits 0 to 29 count the readers that hold the lock or wait for the
  // writer to leave. A count with bit 29 set is past the limit; the room
  // above it absorbs readers that arrive there at once and undo.
  static constexpr u32 COUNT = (u32{1} << 30) - 1;
  static constexpr u32 TOO_MANY = u32{1} << 29;
  static constexpr u32 WRITE_LOCKED = u32{1} << 30;
  // A writer sleeps, or is about to; set conservatively, cleared by the
  // thread that wakes one.
  static constexpr u32 WRITERS_WAITING = u32{1} << 31;

  // A non-zero identity of the calling thread.
  static usize self() { return static_cast<usize>(::pthread_self()); }
  TARN_EXPORT TARN_COLD void read_contended(u32 s);
  TARN_EXPORT TARN_COLD void write_contended();
  TARN_EXPORT TARN_COLD void wake_writer();
  TARN_EXPORT TARN_COLD void wake_after_write(u32 s);

  friend struct testing::RWLockPeer;

  ::std::atomic<u32> state_{0};
  // The write holder's identity, for the deadlock checks; written only by
  // the holder, read by threads that find the lock write-locked.
  ::std::atomic<usize> writer_{0};
};

namespace testing {
// What tests need to see and reach inside the lock: the reader limit without
// half a billion calls, and whether a writer has gone to sleep.
struct RWLockPeer {
  static void add_readers(RWLock& l, i32 n) { l.state_.fetch_add(static_cast<u32>(n)); }
  static u32 readers(const RWLock& l) { return l.state_.load() & RWLock::COUNT; }
  static bool writer_sleeps(const RWLock& l) { return (l.state_.load() & RWLock::WRITERS_WAITING) != 0; }
};
}  // namespace testing

}  // namespace tarn::std::sys::unix_::rwlock
