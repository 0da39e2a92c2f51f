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

template <class F>
concept Future = requires(F& f, Context& cx) {
  { f.poll(cx) };
  requires detail::IS_POLL<decltype(f.poll(cx))>;
};

template <Future F>
using Output = typename decltype(::std::declval<F&>().poll(::std::declval<Context&>()))::value_type;

// Ready at the first poll with `v`; panics "`Ready` polled after completion"
// when polled again.
template <class T>
class Ready {
 public:
  explicit Ready(T v) : v_(Some(static_cast<T&&>(v))) {}
  Poll<T> poll(Context&, const Location& loc = Location::caller()) {
    if (v_.is_none()) panicking::panic("`Ready` polled after completion", loc);
    return task::Ready(v_.take().unwrap());
  }

 private:
  Option<T> v_;
};
template <class T>
Ready<::std::decay_t<T>> ready(T&& v) {
  return Ready<::std::decay_t<T>>(static_cast<T&&>(v));
}

// Never ready.
template <class T>
struct Pending {
  Poll<T> poll(Context&) { return task::Pending; }
};
template <class T>
Pending<T> pending() {
  return {};
}

// A future whose poll is `f(cx)`.
template <class F>
class PollFn {
 public:
  explicit PollFn(F f) : f_(static_cast<F&&>(f)) {}
  auto poll(Context& cx) { return f_(cx); }

 private:
  F f_;
};
template <class F>
PollFn<::std::decay_t<F>> poll_fn(F&& f) {
  return PollFn<::std::decay_t<F>>(static_cast<F&&>(f));
}

}  // namespace tarn::core::future

namespace tarn::future {
using namespace ::tarn::core::future;
}  // namespace tarn::future
