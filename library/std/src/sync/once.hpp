// `Once`: runs an initialiser exactly once per process however many threads
// race for it; the losers sleep until it has finished. The whole state is one
// word: two state bits, and while running, the address of the newest waiter
// node, which lives on that waiter's own stack. A panicking initialiser
// poisons it.
#pragma once

#include <atomic>

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::std::sync::once {

inline constexpr usize INCOMPLETE = 0;  ///< Internal state: not run yet.
inline constexpr usize POISONED = 1;  ///< Internal state: an initialiser panicked.
inline constexpr usize RUNNING = 2;  ///< Internal state: an initialiser is running.
inline constexpr usize COMPLETE = 3;  ///< Internal state: done.
inline constexpr usize STATE_MASK = 3;  ///< Internal: the state bits of the word.

/// What a `call_once_force` initialiser receives.
class OnceState {
 public:
  /// Whether an earlier run panicked or poisoned it.
  bool poisoned() const { return poisoned_; }
  /// Ends this run in the poisoned state without a panic.
  void poison() { set_state_on_drop_to_ = POISONED; }
  /// Internal: the state this run leaves behind.
  usize set_state_on_drop_to() const { return set_state_on_drop_to_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("OnceState")
        .field("poisoned", poisoned_)
        .field("set_state_on_drop_to", set_state_on_drop_to_)
        .finish();
  }

 private:
  friend class Once;
  explicit OnceState(bool p) : poisoned_(p) {}
  bool poisoned_;
  usize set_state_on_drop_to_ = COMPLETE;
};

/// Runs an initialiser exactly once per process however many threads race for
/// it; the losers sleep until it has finished. A panicking initialiser poisons
/// it. Usually a `static`.
/// @snippet sync.cpp once
class Once {
 public:
  /// Not run yet.
  constexpr Once() = default;
  /// Not copyable.
  Once(const Once&) = delete;
  /// Not copyable.
  Once& operator=(const Once&) = delete;

  /// Whether an initialiser has finished successfully.
  bool is_completed() const { return state_and_queue_.load(::std::memory_order_acquire) == COMPLETE; }

  // Panics "Once instance has previously been poisoned" when an earlier
  // initialiser panicked.
  /// Runs `f` if no call has completed yet, else returns at once. Panics "Once
  /// instance has previously been poisoned" when an earlier initialiser
  /// panicked.
  template <class F>
  void call_once(F&& f, const Location& loc = Location::caller()) const {
    if (is_completed()) [[likely]]
      return;
    auto run = [&f](OnceState&) { f(); };
    call_inner(false, FnRef<void(OnceState&)>(run), loc);
  }
  // Runs also after poisoning; `f` sees `OnceState::poisoned()`.
  /// Runs also after poisoning; `f` receives an `OnceState&` whose `poisoned()`
  /// says so, and completing clears the poison.
  template <class F>
  void call_once_force(F&& f, const Location& loc = Location::caller()) const {
    if (is_completed()) [[likely]]
      return;
    auto run = [&f](OnceState& s) { f(s); };
    call_inner(true, FnRef<void(OnceState&)>(run), loc);
  }

  /// Internal: the one slow path shared by every caller.
  TARN_EXPORT void call_inner(bool ignore_poisoning, FnRef<void(OnceState&)> init,
                              const Location& loc) const;

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Once { .. }"); }
  /// Internal: the raw state word, for tests of its encoding.
  usize state_word() const { return state_and_queue_.load(::std::memory_order_acquire); }

 private:
  // Racing callers share the `Once` (through `Arc` or a static), so the
  // state changes under a const reference.
  mutable ::std::atomic<usize> state_and_queue_{INCOMPLETE};
};


}  // namespace tarn::std::sync::once

namespace tarn::std::sync {
using once::Once;
using once::OnceState;
}  // namespace tarn::std::sync
