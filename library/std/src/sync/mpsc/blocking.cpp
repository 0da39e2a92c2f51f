/*
 * Parks a thread until another sets the flag both tokens share through one `Arc`; the flag, not
 * the unpark, decides that the wait is over.
 */
#include "tarn/std/sync/mpsc/blocking.hpp"

namespace tarn::std::sync::mpsc::blocking {

TokenPair TokenPair::make() {
  Arc<Inner> inner = Arc<Inner>::new_(std::thread::current());
  return TokenPair{WaitToken(inner.clone()), SignalToken(static_cast<Arc<Inner>&&>(inner))};
}

TokenPair tokens() { return TokenPair::make(); }

bool SignalToken::signal() const {
  bool expected = false;
  Inner& in = const_cast<Inner&>(*inner_);
  // Only the call that flips `woken` from false to true unparks; later calls, from clones too,
  // return false.
  if (!in.woken.compare_exchange_strong(expected, true, ::std::memory_order_seq_cst)) return false;
  in.thread.unpark();
  return true;
}

void WaitToken::wait() && {
  Inner& in = const_cast<Inner&>(*inner_);
  while (!in.woken.load(::std::memory_order_seq_cst)) sys_common::Inner::as_inner(in.thread).park();
  Arc<Inner> release(static_cast<Arc<Inner>&&>(inner_));
}

bool WaitToken::wait_max_until(time::Instant end) && {
  Arc<Inner> token(static_cast<Arc<Inner>&&>(inner_));
  Inner& in = const_cast<Inner&>(*token);
  // The flag is tested before the clock, so a signal already given wins even when `end` has
  // passed.
  while (!in.woken.load(::std::memory_order_seq_cst)) {
    time::Instant now = time::Instant::now();
    if (now >= end) return false;
    sys_common::Inner::as_inner(in.thread).park_timeout(end - now);
  }
  return true;
}

}  // namespace tarn::std::sync::mpsc::blocking
