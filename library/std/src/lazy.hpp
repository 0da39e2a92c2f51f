// `SyncOnceCell<T>`: a value written once, by whichever thread gets there
// first, and readable by all afterwards.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/core/option.hpp"
#include "tarn/std/sync/once.hpp"

namespace tarn::std::lazy {

/// A value written once, by whichever thread gets there first, and read by
/// all afterwards: for a lazily built static shared between threads. The
/// cell is not movable; it destroys the value with itself.
/// @snippet error.cpp once_cell
template <class T>
class SyncOnceCell {
 public:
  /// An empty cell; usable as a `constinit` static.
  constexpr SyncOnceCell() = default;
  /// Not copyable or movable: readers hold references into it.
  SyncOnceCell(const SyncOnceCell&) = delete;
  /// Destroys the value, if it was set.
  ~SyncOnceCell() noexcept(::std::is_nothrow_destructible_v<T>) {
    if (once_.is_completed()) ptr()->~T();
  }

  /// The value once set; none before.
  Option<const T&> get() const {
    if (!once_.is_completed()) return None;
    return SomeRef(*ptr());
  }
  /// The value, calling `f()` to build it if the cell is empty. Concurrent
  /// callers wait for the one that builds it; `f` runs at most once
  /// successfully. A panicking `f` leaves the cell empty for the next caller
  /// to retry. `f` must not use this cell: it would wait for itself.
  template <class F>
  const T& get_or_init(F&& f) const {
    return get_or_init_pin(static_cast<F&&>(f), [](T&) {});
  }
  /// As `get_or_init`, then `g` runs on the value at its final address
  /// before the cell is published: for values that must not move once set up.
  template <class F, class G>
  const T& get_or_init_pin(F&& f, G&& g) const {
    if (once_.is_completed()) [[likely]]
      return *ptr();
    once_.call_once_force([&](sync::OnceState&) {
      ::new (static_cast<void*>(storage_)) T(f());
      g(*ptr());
    });
    return *ptr();
  }

 private:
  T* ptr() const { return ::std::launder(reinterpret_cast<T*>(storage_)); }
  sync::Once once_;
  // Written once under `once_` by whichever sharer gets there first.
  alignas(T) mutable unsigned char storage_[sizeof(T)] = {};
};

}  // namespace tarn::std::lazy

namespace tarn::std {
using lazy::SyncOnceCell;
}
