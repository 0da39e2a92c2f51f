// Internal: the wake-up tokens of blocked channel users.
// Wake-up tokens for channel waiters: the waiting thread keeps the
// `WaitToken`, and whoever makes progress for it signals the `SignalToken`.
#pragma once

#include <atomic>

#include "tarn/alloc/sync.hpp"
#include "tarn/std/thread/mod.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::sync::mpsc::blocking {

struct Inner {
  std::thread::Thread thread;
  ::std::atomic<bool> woken{false};
  explicit Inner(std::thread::Thread t) : thread(static_cast<std::thread::Thread&&>(t)) {}
};

class TARN_EXPORT SignalToken {
 public:
  SignalToken clone() const { return SignalToken(inner_); }
  // True only for the call that woke the thread.
  bool signal() const;

 private:
  friend struct TokenPair;
  explicit SignalToken(Arc<Inner> i) : inner_(static_cast<Arc<Inner>&&>(i)) {}
  Arc<Inner> inner_;
};

class TARN_EXPORT WaitToken {
 public:
  WaitToken(WaitToken&&) = default;
  void wait() &&;
  // True when signalled, false once `end` has passed first.
  bool wait_max_until(time::Instant end) &&;

 private:
  friend struct TokenPair;
  explicit WaitToken(Arc<Inner> i) : inner_(static_cast<Arc<Inner>&&>(i)) {}
  Arc<Inner> inner_;
};

struct TokenPair {
  WaitToken wait;
  SignalToken signal;
  static TokenPair make();
};

// A pair for the current thread.
TARN_EXPORT TokenPair tokens();

}  // namespace tarn::std::sync::mpsc::blocking
