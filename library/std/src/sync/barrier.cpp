/*
 * Blocks callers under one mutex until the last arrival resets the count, advances the generation
 * and wakes the rest.
 */
#include "tarn/std/sync/barrier.hpp"

namespace tarn::std::sync {

BarrierWaitResult Barrier::wait() const {
  MutexGuard<BarrierState> g = lock_.lock().unwrap();
  usize local_gen = g->generation_id;
  g->count += 1;
  if (g->count < num_threads_) {
    // Loops over spurious wake-ups until this generation is released.
    while (local_gen == g->generation_id && g->count < num_threads_)
      g = cvar_.wait(static_cast<MutexGuard<BarrierState>&&>(g)).unwrap();
    return BarrierWaitResult(false);
  }
  g->count = 0;
  // Sleepers compare this with their saved copy, as the count is already back at 0.
  g->generation_id += 1;
  cvar_.notify_all();
  return BarrierWaitResult(true);
}

}  // namespace tarn::std::sync
