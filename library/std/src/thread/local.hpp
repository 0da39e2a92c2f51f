/// @file
/// Thread-local values: `LocalKey<T>` statics whose value lives in the
/// thread's native TLS segment, is created on first access and destroyed at
/// thread exit. Declare one with `TARN_THREAD_LOCAL(T, NAME, init-expr)`.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/std/sys/unix/thread_local_dtor.hpp"

namespace tarn::std::thread::local {

/// A thread-local value was reached during or after its destruction at
/// thread exit. Displays as "already destroyed".
struct AccessError {
  /// The Display text.
  static Str display_text() { return "already destroyed"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(display_text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.debug_struct("AccessError").finish(); }
  /// Always equal.
  friend constexpr bool operator==(AccessError, AccessError) { return true; }
};

/// Internal: the panic of `LocalKey::with` after destruction.
[[noreturn]] TARN_EXPORT TARN_COLD void access_failed(const Location& loc);

/// Internal: runs `drop(value)` at thread exit; a panic out of it is the
/// fatal runtime error "thread local panicked on drop".
TARN_EXPORT void drop_or_abort(void (*drop)(void*), void* value);

namespace fast {

/// Internal: whether a key's destructor is registered or has run.
enum class DtorState : u8 { Unregistered = 0, Registered = 1, RunningOrHasRun = 2 };

// Constant-initialised and trivially destructible, so the compiler adds no
// TLS wrapper or destructor of its own: this type does both itself.
/// Internal: the per-thread storage behind `TARN_THREAD_LOCAL`.
template <class T>
class Key {
 public:
  /// Internal.
  constexpr Key() = default;

  /// Internal: the value, made by `init` on first access; null after
  /// destruction.
  template <class Init>
  T* get(Init&& init) {
    if (some_) [[likely]]
      return ptr();
    return try_initialize(static_cast<Init&&>(init));
  }

 private:
  static constexpr bool NEEDS_DROP = !::std::is_trivially_destructible_v<T>;

  T* ptr() { return ::std::launder(reinterpret_cast<T*>(storage_)); }

  template <class Init>
  TARN_NOINLINE T* try_initialize(Init&& init) {
    if constexpr (NEEDS_DROP) {
      switch (dtor_state_) {
        case DtorState::Unregistered:
          sys::unix_::thread_local_dtor::register_dtor(this, &destroy_value);
          dtor_state_ = DtorState::Registered;
          break;
        case DtorState::Registered:
          break;
        case DtorState::RunningOrHasRun:
          return nullptr;
      }
    }
    T fresh = init();
    if (some_) {
      // The initialiser reached this key itself: the new value replaces the
      // one it made, which is destroyed once the new one is in place.
      T old(static_cast<T&&>(*ptr()));
      ptr()->~T();
      ::new (storage_) T(static_cast<T&&>(fresh));
      (void)old;
      return ptr();
    }
    ::new (storage_) T(static_cast<T&&>(fresh));
    some_ = true;
    return ptr();
  }

  // Called by the C library at thread exit, which must not be unwound into.
  static void destroy_value(void* p) noexcept {
    Key* k = static_cast<Key*>(p);
    k->dtor_state_ = DtorState::RunningOrHasRun;
    if (k->some_) {
      k->some_ = false;
      if constexpr (::std::is_nothrow_destructible_v<T>)
        k->ptr()->~T();
      else
        drop_or_abort([](void* v) { static_cast<T*>(v)->~T(); }, k->ptr());
    }
  }

  alignas(T) unsigned char storage_[sizeof(T)] = {};
  bool some_ = false;
  DtorState dtor_state_ = DtorState::Unregistered;
};

}  // namespace fast

/// A thread-local value declared with `TARN_THREAD_LOCAL`: each thread has
/// its own, created on its first access and destroyed at thread exit. Access
/// after destruction is an `AccessError` (or a panic in `with`), never a
/// touch of freed memory.
/// @snippet thread.cpp local
template <class T>
class LocalKey {
 public:
  /// Internal: the accessor `TARN_THREAD_LOCAL` makes.
  using GetIt = T* (*)();
  /// Internal: made by `TARN_THREAD_LOCAL`.
  explicit constexpr LocalKey(GetIt getit) : getit_(getit) {}

  /// Runs `f(value)` with this thread's value and returns its result;
  /// `Err(AccessError)` once the value is being or has been destroyed.
  template <class F>
  auto try_with(F&& f) const -> Result<decltype(f(::std::declval<T&>())), AccessError> {
    using R = decltype(f(::std::declval<T&>()));
    T* p = getit_();
    if (p == nullptr) return Err(AccessError{});
    if constexpr (::std::is_void_v<R>) {
      f(*p);
      return Ok();
    } else {
      return Ok(f(*p));
    }
  }
  /// Runs `f(value)` with this thread's value and returns its result. Panics
  /// "cannot access a Thread Local Storage value during or after destruction:
  /// AccessError".
  template <class F>
  decltype(auto) with(F&& f, const Location& loc = Location::caller()) const {
    T* p = getit_();
    if (p == nullptr) [[unlikely]]
      access_failed(loc);
    return f(*p);
  }
  /// The value's address on this thread, or null once destroyed.
  T* get() const { return getit_(); }

 private:
  GetIt getit_;
};

}  // namespace tarn::std::thread::local

namespace tarn::std::thread {
using local::AccessError;
using local::LocalKey;
}  // namespace tarn::std::thread

/// Declares `NAME`, a `LocalKey<T>` whose value starts as the expression
/// `...` on each thread's first access:
/// `TARN_THREAD_LOCAL(int, COUNTER, 0);` then
/// `COUNTER.with([](int& c) { ++c; });`.
#define TARN_THREAD_LOCAL(T, NAME, ...)                                             \
  constinit ::tarn::std::thread::LocalKey<T> NAME{+[]() -> T* {                      \
    static constinit thread_local ::tarn::std::thread::local::fast::Key<T> key_;    \
    return key_.get([]() -> T { return __VA_ARGS__; });                             \
  }}
