// Running a future to completion on the calling thread: `block_on` polls it,
// and while it is pending parks the thread on a wake-up token that the
// future's waker signals, from whichever thread wakes it. No thread, queue or
// timer of its own.
//
//   int v = tarn::task::block_on(some_task());
#pragma once

#include <type_traits>

#include "tarn/alloc/sync.hpp"
#include "tarn/alloc/task.hpp"
#include "tarn/core/future/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/sync/mpsc/blocking.hpp"
#include "tarn/std/sync/mutex.hpp"

namespace tarn::std::task {

namespace detail {

// The signal half of the token the blocked thread waits on now. Each round
// of polling gets a fresh token; a wake that arrives during a poll signals
// that round's token, so the wait after it returns at once.
struct BlockOnWaker {
  sync::Mutex<Option<sync::mpsc::blocking::SignalToken>> current;

  void wake() const {
    Option<sync::mpsc::blocking::SignalToken> token;
    {
      auto slot = current.lock().unwrap();
      if (slot->is_some()) token = Some((*slot)->clone());
    }
    if (token.is_some()) (void)token->signal();
  }
};

}  // namespace detail

/// Polls `f` on this thread until it is ready and returns its result (a
/// reference for a future of a reference). Between polls the thread sleeps
/// until the future's waker is called, from any thread; spurious wake-ups
/// cost one more poll. A panic in `f` unwinds out of `block_on`.
///
///     tarn::task::Task<int> answer() { co_return 42; }
///     int v = tarn::task::block_on(answer());
template <class F>
  requires core::future::Future<::std::remove_reference_t<F>>
decltype(auto) block_on(F&& f) {
  auto state = Arc<detail::BlockOnWaker>::new_();
  core::task::Waker waker = ::tarn::alloc::task::waker(state.clone());
  core::task::Context cx = core::task::Context::from_waker(waker);
  for (;;) {
    sync::mpsc::blocking::TokenPair tokens = sync::mpsc::blocking::tokens();
    *state->current.lock().unwrap() = Some(tokens.signal.clone());
    auto r = f.poll(cx);
    if (r.is_ready()) {
      *state->current.lock().unwrap() = None;
      return static_cast<decltype(r)&&>(r).unwrap();
    }
    static_cast<sync::mpsc::blocking::WaitToken&&>(tokens.wait).wait();
  }
}

}  // namespace tarn::std::task

namespace tarn::task {
using namespace ::tarn::std::task;
}  // namespace tarn::task
