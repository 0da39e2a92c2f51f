// `Condvar`: wait for a condition under a `Mutex`, on the monotonic clock.
// One condition variable serves exactly one mutex for its whole life.
#pragma once

#include "tarn/core/time.hpp"
#include "tarn/std/sync/mutex.hpp"
#include "tarn/std/sys_common/condvar.hpp"
#include "tarn/std/time.hpp"

namespace tarn::std::sync {

/// Whether a timed wait ended by its time-out.
class WaitTimeoutResult {
 public:
  /// The outcome of a timed wait.
  explicit WaitTimeoutResult(bool timed_out) : timed_out_(timed_out) {}
  /// True when the time ran out (rather than a notification waking it).
  bool timed_out() const { return timed_out_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("WaitTimeoutResult").field(timed_out_).finish();
  }

 private:
  bool timed_out_;
};

/// What a timed wait returns: the guard, locked again, and whether it timed out.
template <class T>
struct GuardAndTimeout {
  /// The mutex's guard, held again.
  MutexGuard<T> guard;
  /// Whether the wait timed out.
  WaitTimeoutResult result;
};

/// Waits for a condition under a `Mutex`, timing out on the monotonic clock.
/// One condition variable serves exactly one mutex for its whole life: waiting
/// with a guard of another mutex panics "attempted to use a condition variable
/// with two mutexes". Wake-ups can be spurious, so wait in a loop or with
/// `wait_while`.
/// @snippet sync.cpp condvar
class Condvar {
 public:
  /// A condition variable no one waits on.
  Condvar() = default;
  /// Not copyable; share it through `Arc` or a reference.
  Condvar(const Condvar&) = delete;

  // Spurious wake-ups happen: callers re-check their condition.
  /// Unlocks `guard`'s mutex, sleeps until notified, locks again and returns the
  /// guard. Spurious wake-ups happen: callers re-check their condition. `Err`
  /// (holding the guard) when the mutex is poisoned.
  template <class T>
  LockResult<MutexGuard<T>> wait(MutexGuard<T> guard) const {
    // Only the lock is lent here; `guard` keeps ownership through the sleep, and the mutex is held
    // again when it is handed back.
    inner_.wait(guard.guard_lock());
    return rewrap(static_cast<MutexGuard<T>&&>(guard));
  }
  // Waits until `cond(value)` is false.
  /// Waits until `cond(value)` is false; `cond` runs with the lock held.
  template <class T, class F>
  LockResult<MutexGuard<T>> wait_while(MutexGuard<T> guard, F&& cond) const {
    while (cond(*guard)) {
      LockResult<MutexGuard<T>> r = wait(static_cast<MutexGuard<T>&&>(guard));
      // Poison ends the loop at once, even if `cond` would still hold; the error carries the
      // guard.
      if (r.is_err()) return r;
      guard = static_cast<LockResult<MutexGuard<T>>&&>(r).value();
    }
    return Ok(static_cast<MutexGuard<T>&&>(guard));
  }
  /// `wait`, but for at most `dur`; the result says whether the time ran out.
  template <class T>
  LockResult<GuardAndTimeout<T>> wait_timeout(MutexGuard<T> guard, core::time::Duration dur) const {
    bool woken = inner_.wait_timeout(guard.guard_lock(), dur);
    // Read before the move below: a moved-from guard has a null lock, which `guard_poison` would
    // dereference.
    bool poisoned = guard.guard_poison().get();
    GuardAndTimeout<T> out{static_cast<MutexGuard<T>&&>(guard), WaitTimeoutResult(!woken)};
    if (poisoned) return Err(PoisonError<GuardAndTimeout<T>>(static_cast<GuardAndTimeout<T>&&>(out)));
    return Ok(static_cast<GuardAndTimeout<T>&&>(out));
  }
  // Waits while `cond(value)` holds, at most `dur` in total.
  /// Waits while `cond(value)` holds, at most `dur` in total; timed out means
  /// `cond` still held when the time ran out.
  template <class T, class F>
  LockResult<GuardAndTimeout<T>> wait_timeout_while(MutexGuard<T> guard, core::time::Duration dur,
                                                    F&& cond) const {
    // Taken once, so early wake-ups do not extend the total. With `dur` 100 ms and a wake-up at 30
    // ms, the next wait gets 70 ms; at 120 ms `checked_sub` gives none and the result is a
    // timeout.
    time::Instant start = time::Instant::now();
    for (;;) {
      // Tested before the clock, so a condition found met after the deadline still counts as
      // success, and a zero `dur` checks it once.
      if (!cond(*guard)) return finish(static_cast<MutexGuard<T>&&>(guard), false);
      core::time::Duration spent = time::Instant::now().saturating_duration_since(start);
      Option<core::time::Duration> left = dur.checked_sub(spent);
      if (left.is_none()) return finish(static_cast<MutexGuard<T>&&>(guard), true);
      LockResult<GuardAndTimeout<T>> r = wait_timeout(static_cast<MutexGuard<T>&&>(guard), *left);
      if (r.is_err()) return r;
      // The inner timeout flag is dropped: the next pass decides from `cond` and the clock.
      guard = static_cast<LockResult<GuardAndTimeout<T>>&&>(r).value().guard;
    }
  }
  /// Wakes one waiting thread, if any.
  void notify_one() const { inner_.notify_one(); }
  /// Wakes every waiting thread.
  void notify_all() const { inner_.notify_all(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Condvar { .. }"); }

 private:
  template <class T>
  static LockResult<MutexGuard<T>> rewrap(MutexGuard<T> guard) {
    // Another holder may have panicked during the sleep, so the flag is read after waking.
    if (guard.guard_poison().get()) return Err(PoisonError<MutexGuard<T>>(static_cast<MutexGuard<T>&&>(guard)));
    return Ok(static_cast<MutexGuard<T>&&>(guard));
  }
  template <class T>
  static LockResult<GuardAndTimeout<T>> finish(MutexGuard<T> guard, bool timed_out) {
    bool poisoned = guard.guard_poison().get();
    GuardAndTimeout<T> out{static_cast<MutexGuard<T>&&>(guard), WaitTimeoutResult(timed_out)};
    if (poisoned) return Err(PoisonError<GuardAndTimeout<T>>(static_cast<GuardAndTimeout<T>&&>(out)));
    return Ok(static_cast<GuardAndTimeout<T>&&>(out));
  }
  // Mutable because waiting and notifying are const, which lets threads share one `Condvar`
  // through const references.
  mutable sys_common::condvar::Condvar inner_;
};

}  // namespace tarn::std::sync
