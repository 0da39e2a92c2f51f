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

inline constexpr usize INCOMPLETE = 0;
inline constexpr usize POISONED = 1;
inline constexpr usize RUNNING = 2;
inline constexpr usize COMPLETE = 3;
inline constexpr usize STATE_MASK = 3;

// What an initialiser receives.
class OnceState {
 public:
  // Whether an earlier run panicked or poisoned it.
  bool poisoned() const { return poisoned_; }
  // Ends this run in the poisoned state without a panic.
  void poison() { set_state_on_drop_to_ = POISONED; }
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

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  bool is_completed() const { return state_and_queue_.load(::std::memory_order_acquire) == COMPLETE; }

  // Panics "Once instance has previously been poisoned" when an earlier
  // initialiser panicked.
  template <class F>
  void call_once(F&& f, const Location& loc = Location::caller()) const {
    if (is_completed()) [[likely]]
      return;
    auto run = [&f](OnceState&) { f(); };
    call_inner(false, FnRef<void(OnceState&)>(run), loc);
  }
  // Runs also after poisoning; `f` sees `OnceState::poisoned()`.
  template <class F>
  void call_once_force(F&& f, const Location& loc = Location::caller()) const {
    if (is_completed()) [[likely]]
      return;
    auto run = [&f](OnceState& s) { f(s); };
    call_inner(true, FnRef<void(OnceState&)>(run), loc);
  }

  // The one slow path shared by every caller.
  TARN_EXPORT void call_inner(bool ignore_poisoning, FnRef<void(OnceState&)> init,
                              const Location& loc) const;

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Once { .. }"); }
  // The raw state word, for tests of its encoding.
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
