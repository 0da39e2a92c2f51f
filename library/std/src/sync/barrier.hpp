// `Barrier`: `n` threads wait until all have arrived; one of each
// generation is told it is the leader. Reusable.
#pragma once

#include "tarn/std/sync/condvar.hpp"
#include "tarn/std/sync/mutex.hpp"

namespace tarn::std::sync {

/// What `Barrier::wait` returns.
class BarrierWaitResult {
 public:
  /// A result that is or is not the leader's.
  explicit BarrierWaitResult(bool leader) : leader_(leader) {}
  /// True for exactly one thread of each generation: the last to arrive.
  bool is_leader() const { return leader_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("BarrierWaitResult").field("is_leader", leader_).finish();
  }

 private:
  bool leader_;
};

/// `n` threads wait until all have arrived; then all go on and the barrier is
/// ready for the next round.
/// @snippet sync.cpp barrier
class TARN_EXPORT Barrier {
 public:
  /// A barrier for `n` threads; 0 behaves as 1: every wait leads.
  explicit Barrier(usize n) : num_threads_(n) {}
  /// Not copyable; share it through `Arc` or a reference.
  Barrier(const Barrier&) = delete;
  /// Blocks until `n` threads (this one included) have called `wait`.
  BarrierWaitResult wait() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Barrier { .. }"); }

 private:
  struct BarrierState {
    usize count = 0;
    usize generation_id = 0;
  };
  // Waiting needs only shared access, so a `Barrier` works through `Arc`.
  Mutex<BarrierState> lock_;
  Condvar cvar_;
  usize num_threads_;
};

}  // namespace tarn::std::sync
