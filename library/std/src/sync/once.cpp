#include "std/src/sync/once.hpp"

#include <pthread.h>

#include "core/src/panicking.hpp"

namespace tarn::std::sync::once {

namespace {
// One lock and condition for every Once: waiting is rare (only while a first
// call is running) so sharing costs nothing measurable.
pthread_mutex_t WAIT_LOCK = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t WAIT_COND = PTHREAD_COND_INITIALIZER;
}  // namespace

void Once::call_inner(FnRef<void()> f, const Location& loc) {
  ::pthread_mutex_lock(&WAIT_LOCK);
  for (;;) {
    usize s = state_.load(::std::memory_order_acquire);
    if (s == COMPLETE) {
      ::pthread_mutex_unlock(&WAIT_LOCK);
      return;
    }
    if (s == POISONED) {
      ::pthread_mutex_unlock(&WAIT_LOCK);
      core::panicking::panic("Once instance has previously been poisoned", loc);
    }
    if (s == INCOMPLETE) break;
    ::pthread_cond_wait(&WAIT_COND, &WAIT_LOCK);
  }
  state_.store(RUNNING, ::std::memory_order_relaxed);
  ::pthread_mutex_unlock(&WAIT_LOCK);

  // Publishes the outcome and wakes the waiters, also when `f` unwinds.
  struct Finish {
    ::std::atomic<usize>* state;
    usize outcome;
    ~Finish() noexcept(false) {
      ::pthread_mutex_lock(&WAIT_LOCK);
      state->store(outcome, ::std::memory_order_release);
      ::pthread_cond_broadcast(&WAIT_COND);
      ::pthread_mutex_unlock(&WAIT_LOCK);
    }
  } finish{&state_, POISONED};
  f();
  finish.outcome = COMPLETE;
}

}  // namespace tarn::std::sync::once
