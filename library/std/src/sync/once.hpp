// `Once`: runs an initialiser exactly once, however many threads race for it;
// the others wait until it has finished. A panicking initialiser poisons it.
#pragma once

#include <atomic>

#include "alloc/src/boxed.hpp"
#include "core/src/panic.hpp"
#include "core/src/primitive.hpp"

namespace tarn::std::sync::once {

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;

  bool is_completed() const { return state_.load(::std::memory_order_acquire) == COMPLETE; }

  // Panics "Once instance has previously been poisoned" when an earlier
  // initialiser panicked.
  template <class F>
  void call_once(F&& f, const Location& loc = Location::caller()) {
    if (is_completed()) [[likely]]
      return;
    auto run = [&f]() { f(); };
    call_inner(FnRef<void()>(run), loc);
  }

 private:
  static constexpr usize INCOMPLETE = 0, RUNNING = 1, COMPLETE = 2, POISONED = 3;
  TARN_EXPORT void call_inner(FnRef<void()> f, const Location& loc);
  ::std::atomic<usize> state_{INCOMPLETE};
};

}  // namespace tarn::std::sync::once

namespace tarn::std::sync {
using once::Once;
}
