// Internal (the code the platforms share): programs use the public modules, not this header.
// Lock poisoning: a lock released while its holder unwinds from a panic is
// marked, and later lockers get the guard wrapped in a `PoisonError`.
#pragma once

#include <atomic>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/std/panicking.hpp"

namespace tarn::std::sys_common::poison {

// Whether this thread is unwinding: one relaxed load while no thread is.
inline bool thread_panicking() { return panicking::panicking(); }

template <class G>
class PoisonError {
 public:
  explicit PoisonError(G guard) : guard_(static_cast<G&&>(guard)) {}
  PoisonError(PoisonError&&) = default;
  // Inline on unwinding paths too, as the guard's own destructor is.
  [[gnu::always_inline]] ~PoisonError() = default;
  G into_inner() && { return static_cast<G&&>(guard_); }
  G& get_mut() { return guard_; }
  const G& get_ref() const { return guard_; }
  static Str display_text() { return "poisoned lock: another task failed inside"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(display_text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("PoisonError { inner: .. }"); }

 private:
  G guard_;
};

template <class G>
using LockResult = Result<G, PoisonError<G>>;

// `Poisoned` or `WouldBlock`.
template <class G>
class TryLockError {
 public:
  static TryLockError would_block() { return TryLockError(); }
  explicit TryLockError(PoisonError<G> p) : poisoned_(Some(static_cast<PoisonError<G>&&>(p))) {}
  TryLockError(TryLockError&&) = default;
  bool is_would_block() const { return poisoned_.is_none(); }
  bool is_poisoned() const { return poisoned_.is_some(); }
  // The poisoned guard; only when `is_poisoned`.
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.write_str(is_would_block() ? Str("WouldBlock") : Str("Poisoned(..)"));
  }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return f.write_str(is_would_block() ? Str("try_lock failed because the operation would block")
                                        : PoisonError<G>::display_text());
  }
  PoisonError<G> into_poison_error() && { return static_cast<Option<PoisonError<G>>&&>(poisoned_).unwrap(); }

 private:
  TryLockError() = default;
  Option<PoisonError<G>> poisoned_;
};

template <class G>
using TryLockResult = Result<G, TryLockError<G>>;

// Whether the thread was already panicking when it took the lock.
struct Guard {
  bool panicking;
};

class Flag {
 public:
  constexpr Flag() = default;
  LockResult<Guard> borrow() const {
    Guard g{thread_panicking()};
    if (get()) return Err(PoisonError<Guard>(g));
    return Ok(g);
  }
  // A lock released while unwinding out of the critical section poisons it;
  // one taken while already panicking does not.
  void done(const Guard& g) {
    if (!g.panicking) [[likely]] {
      if (thread_panicking()) [[unlikely]]
        failed_.store(true, ::std::memory_order_relaxed);
    }
  }
  bool get() const { return failed_.load(::std::memory_order_relaxed); }
  // For tests and the public `clear_poison`.
  void set(bool v) { failed_.store(v, ::std::memory_order_relaxed); }

 private:
  ::std::atomic<bool> failed_{false};
};

// Applies `f` to the guard whether or not the lock was poisoned.
template <class G, class F>
auto map_result(LockResult<G> r, F&& f) -> LockResult<decltype(f(static_cast<G&&>(r.value())))> {
  using U = decltype(f(static_cast<G&&>(r.value())));
  if (r.is_ok()) return Ok(f(static_cast<LockResult<G>&&>(r).value()));
  return Err(PoisonError<U>(f(static_cast<LockResult<G>&&>(r).error().into_inner())));
}

}  // namespace tarn::std::sys_common::poison
