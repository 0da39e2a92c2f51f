// `Barrier`: `n` threads wait until all have arrived; one of each
// generation is told it is the leader. Reusable.
#pragma once

#include "tarn/std/sync/condvar.hpp"
#include "tarn/std/sync/mutex.hpp"

namespace tarn::std::sync {

class BarrierWaitResult {
 public:
  explicit BarrierWaitResult(bool leader) : leader_(leader) {}
  bool is_leader() const { return leader_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("BarrierWaitResult").field("is_leader", leader_).finish();
  }

 private:
  bool leader_;
};

class TARN_EXPORT Barrier {
 public:
  // `new(0)` behaves as `new(1)`: every wait leads.
  explicit Barrier(usize n) : num_threads_(n) {}
  Barrier(const Barrier&) = delete;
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
