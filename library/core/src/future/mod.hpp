// Futures: any type with `poll(Context&)` returning a `Poll<T>` is one, and
// `Output<F>` is its `T`. A future that returned `Ready` is finished; polling
// it again is its own business (most panic). Also the small futures every
// user reaches for: `ready(v)`, `pending<T>()`, `poll_fn(f)`.
#pragma once

#include <type_traits>
#include <utility>

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/task/poll.hpp"
#include "tarn/core/task/wake.hpp"

namespace tarn::core::future {

using task::Context;
using task::Poll;

namespace detail {
template <class P>
inline constexpr bool IS_POLL = false;
template <class T>
inline constexpr bool IS_POLL<Poll<T>> = true;
}  // namespace detail

/// A type with `poll(Context&)` returning a `Poll<T>`: a computation that
/// can be polled to completion. `co_await` in a `Task` takes any of them.
///
///     struct Always7 {
///       tarn::task::Poll<int> poll(tarn::task::Context&) { return tarn::task::Ready(7); }
///     };
///     static_assert(tarn::future::Future<Always7>);
template <class F>
concept Future = requires(F& f, Context& cx) {
  { f.poll(cx) };
  requires detail::IS_POLL<decltype(f.poll(cx))>;
};

/// The type a future's `poll` gives when ready (`T` of its `Poll<T>`).
template <Future F>
using Output = typename decltype(::std::declval<F&>().poll(::std::declval<Context&>()))::value_type;

/// A future ready at the first poll with its value; made by `ready(v)`.
template <class T>
class Ready {
 public:
  /// Ready with `v`.
  explicit Ready(T v) : v_(Some(static_cast<T&&>(v))) {}
  /// `Ready(v)`; panics "`Ready` polled after completion" when polled again.
  Poll<T> poll(Context&, const Location& loc = Location::caller()) {
    if (v_.is_none()) panicking::panic("`Ready` polled after completion", loc);
    return task::Ready(v_.take().unwrap());
  }

 private:
  Option<T> v_;
};
/// A future ready at once with `v`: `int x = co_await tarn::future::ready(5);`.
template <class T>
Ready<::std::decay_t<T>> ready(T&& v) {
  return Ready<::std::decay_t<T>>(static_cast<T&&>(v));
}

/// A future that is never ready; made by `pending<T>()`.
template <class T>
struct Pending {
  /// `Pending`, always.
  Poll<T> poll(Context&) { return task::Pending; }
};
/// A future that is never ready, for tests and for racing against others.
template <class T>
Pending<T> pending() {
  return {};
}

/// A future whose poll is `f(cx)`; made by `poll_fn(f)`.
template <class F>
class PollFn {
 public:
  /// Polls with `f`.
  explicit PollFn(F f) : f_(static_cast<F&&>(f)) {}
  /// `f(cx)`.
  auto poll(Context& cx) { return f_(cx); }

 private:
  F f_;
};
/// A future from a function of the context, returning a `Poll`.
///
///     int left = 3;
///     auto countdown = tarn::future::poll_fn([&](tarn::task::Context& cx) -> tarn::task::Poll<int> {
///       if (--left == 0) return tarn::task::Ready(0);
///       cx.waker().wake_by_ref();
///       return tarn::task::Pending;
///     });
template <class F>
PollFn<::std::decay_t<F>> poll_fn(F&& f) {
  return PollFn<::std::decay_t<F>>(static_cast<F&&>(f));
}

}  // namespace tarn::core::future

namespace tarn::future {
using namespace ::tarn::core::future;
}  // namespace tarn::future
