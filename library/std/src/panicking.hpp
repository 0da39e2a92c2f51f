// The std side of panics: the per-thread and process-wide panic counts, the
// catcher (`try`) and, with the hook, the path from a panic entry point to
// the unwinder.
#pragma once

#include <atomic>
#include <type_traits>

#include "alloc/src/boxed.hpp"
#include "core/src/any.hpp"
#include "core/src/primitive.hpp"
#include "core/src/result.hpp"

namespace tarn::std::panicking {

namespace panic_count {

// Panics in progress on all threads.
extern TARN_EXPORT ::std::atomic<usize> GLOBAL_PANIC_COUNT;

// Both counts up by one; the new count of this thread.
TARN_EXPORT usize increase();
// Both counts down by one; the new count of this thread.
TARN_EXPORT usize decrease();
// This thread's count: the nesting depth of its panics.
TARN_EXPORT usize get();
TARN_EXPORT bool is_zero_slow_path();
// One relaxed load when no thread is panicking.
inline bool is_zero() {
  if (GLOBAL_PANIC_COUNT.load(::std::memory_order_relaxed) == 0) return true;
  return is_zero_slow_path();
}

}  // namespace panic_count

// Whether this thread is unwinding from a panic (or running its hook).
inline bool panicking() { return !panic_count::is_zero(); }

// The catcher's non-template core: calls f(data); returns 0 when it returns,
// or 1 after `catch_fn(data, exception)` when a panic unwound out of it.
TARN_EXPORT i32 try_raw(void (*f)(void*), void* data, void (*catch_fn)(void*, void*));
// At the catch pad: the caught panic's payload; this thread's panic is over.
TARN_EXPORT AnyRaw cleanup(void* exception);

namespace detail {
template <class F>
using TryResult = ::std::invoke_result_t<F&>;
template <class F>
using TryValue = ::std::conditional_t<::std::is_void_v<TryResult<F>>, Unit, TryResult<F>>;
}  // namespace detail

// Runs `f`; `Err` with the payload when it panics.
template <class F>
Result<detail::TryValue<F>, BoxAny> try_(F&& f) {
  using R = detail::TryValue<F>;
  static_assert(!::std::is_reference_v<R>, "a catcher returns values, not references");
  struct Data {
    ::std::remove_reference_t<F>* f;
    alignas(R) unsigned char r[sizeof(R)];
    AnyRaw payload;
  } data{&f, {}, {}};
  auto do_call = [](void* p) {
    Data* d = static_cast<Data*>(p);
    if constexpr (::std::is_void_v<detail::TryResult<F>>) {
      (*d->f)();
      ::new (d->r) R{};
    } else {
      ::new (d->r) R((*d->f)());
    }
  };
  auto do_catch = [](void* p, void* exception) { static_cast<Data*>(p)->payload = cleanup(exception); };
  if (try_raw(do_call, &data, do_catch) == 0) {
    R* r = ::std::launder(reinterpret_cast<R*>(data.r));
    Result<R, BoxAny> out = Ok(static_cast<R&&>(*r));
    r->~R();
    return out;
  }
  return Err(BoxAny::from_raw(data.payload));
}

}  // namespace tarn::std::panicking
