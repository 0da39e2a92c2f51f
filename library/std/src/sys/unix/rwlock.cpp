#include "tarn/std/sys/unix/rwlock.hpp"

#include "tarn/core/panicking.hpp"
#include "tarn/std/sys/unix/futex.hpp"

namespace tarn::std::sys::unix_::rwlock {

namespace {
// Loads a writer makes before it sleeps: a reader's hold is short, and the
// system calls of a sleep and a wake-up cost far more than the wait.
constexpr int SPINS = 200;
}  // namespace

void rwlock_panic(Str msg) { core::panicking::panic(msg); }

// `s` is the word with this reader already counted.
void RWLock::read_contended(u32 s) {
  if ((s & TOO_MANY) != 0) {
    read_unlock();
    rwlock_panic("rwlock maximum reader count exceeded");
  }
  // Only this thread stores its own identity, so it cannot read it stale.
  if (writer_.load(::std::memory_order_relaxed) == self()) {
    state_.fetch_sub(1, ::std::memory_order_relaxed);
    rwlock_panic("rwlock read lock would result in deadlock");
  }
  // Counted, this reader keeps every writer out once the holder leaves.
  while ((s & WRITE_LOCKED) != 0) {
    futex::futex_wait(&state_, s);
    s = state_.load(::std::memory_order_acquire);
  }
}

void RWLock::write_contended() {
  u32 s = state_.load(::std::memory_order_relaxed);
  if ((s & WRITE_LOCKED) != 0 && writer_.load(::std::memory_order_relaxed) == self())
    rwlock_panic("rwlock write lock would result in deadlock");
  for (int i = 0; i < SPINS; ++i) {
    if ((s & (COUNT | WRITE_LOCKED)) == 0 &&
        state_.compare_exchange_weak(s, s | WRITE_LOCKED, ::std::memory_order_acquire,
                                     ::std::memory_order_relaxed))
      return;
    __builtin_ia32_pause();
    s = state_.load(::std::memory_order_relaxed);
  }
  for (;;) {
    if ((s & (COUNT | WRITE_LOCKED)) == 0) {
      // Having slept, this writer cannot tell whether others still sleep:
      // the flag stays, and its release wakes one more than needed at worst.
      if (state_.compare_exchange_weak(s, s | WRITE_LOCKED | WRITERS_WAITING, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed))
        return;
      continue;
    }
    if ((s & WRITERS_WAITING) == 0) {
      if (!state_.compare_exchange_weak(s, s | WRITERS_WAITING, ::std::memory_order_relaxed,
                                        ::std::memory_order_relaxed))
        continue;
      s |= WRITERS_WAITING;
    }
    futex::futex_wait(&state_, s);
    s = state_.load(::std::memory_order_relaxed);
  }
}

// With no reader counted, every thread asleep on the word is a writer.
void RWLock::wake_writer() {
  state_.fetch_and(~WRITERS_WAITING, ::std::memory_order_relaxed);
  futex::futex_wake(&state_, 1);
}

// `s` is the word after the writer left.
void RWLock::wake_after_write(u32 s) {
  // Readers came while the writer held the lock: all of them go in. A
  // sleeping writer wakes too, finds them and sleeps again with its flag.
  if ((s & COUNT) != 0)
    futex::futex_wake(&state_, INT32_MAX);
  else
    wake_writer();
}

}  // namespace tarn::std::sys::unix_::rwlock
