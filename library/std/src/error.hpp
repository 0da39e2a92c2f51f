// The error interface every error value of the library implements, and
// `BoxDyn`, the owned box of a value seen through such an interface.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/boxed.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::error {

/// An owned heap value of any type derived from the interface `I`, used
/// through `I` and freed as its own type (its destructor and layout), so
/// `I` needs no virtual destructor: `BoxDyn<io::DynWrite>`,
/// `BoxDyn<error::Error>`. Move-only.
/// @snippet error.cpp box_dyn
template <class I>
class BoxDyn {
 public:
  /// A box holding a `T` built from `a...`.
  template <class T, class... A>
    requires ::std::is_base_of_v<I, T>
  static BoxDyn make(A&&... a) {
    return BoxDyn(Box<T>::new_(static_cast<A&&>(a)...));
  }
  /// Takes over the value of a `Box<T>`.
  template <class T>
    requires ::std::is_base_of_v<I, T>
  BoxDyn(Box<T>&& b) : p_(b.into_raw()), drop_(&drop_as<T>) {}
  /// Takes the value over; `o` is left empty.
  BoxDyn(BoxDyn&& o) noexcept : p_(o.p_), drop_(o.drop_) { o.p_ = nullptr; }
  /// Takes the value over, dropping the old one.
  BoxDyn& operator=(BoxDyn&& o) noexcept(::std::is_nothrow_destructible_v<I>) {
    if (this != &o) {
      reset();
      p_ = o.p_;
      drop_ = o.drop_;
      o.p_ = nullptr;
    }
    return *this;
  }
  /// Move-only.
  BoxDyn(const BoxDyn&) = delete;
  /// Drops the value as its own type.
  ~BoxDyn() noexcept(::std::is_nothrow_destructible_v<I>) { reset(); }

  /// The value (the box must not be empty).
  I& operator*() const { return *p_; }
  /// The value's members.
  I* operator->() const { return p_; }
  /// The value; null after the box was moved from.
  I* get() const { return p_; }

 private:
  template <class T>
  static void drop_as(I* p) {
    T* t = static_cast<T*>(p);
    t->~T();
    ::tarn::alloc::alloc::box_free(t, Layout::new_<T>());
  }
  void reset() {
    if (p_) {
      I* p = p_;
      p_ = nullptr;
      drop_(p);
    }
  }
  I* p_;
  void (*drop_)(I*);
};

/// The interface of error values: how they print, and the lower-level
/// error behind them. Derive from it to pass your errors as
/// `BoxDyn<error::Error>`; implementations must be safe to send and share
/// between threads.
/// @snippet error.cpp error
class Error {
 public:
  /// Destroys the error through the interface.
  virtual ~Error() = default;
  /// The message, for `{}`.
  virtual core::fmt::Result fmt_display(core::fmt::Formatter& f) const = 0;
  /// The structure, for `{:?}`.
  virtual core::fmt::Result fmt_debug(core::fmt::Formatter& f) const = 0;
  /// Deprecated: returns "description() is deprecated; use Display"; print
  /// the error with `{}` instead.
  virtual Str description() const { return "description() is deprecated; use Display"; }
  /// The lower-level error this one came from, if any; none by default.
  virtual Option<const Error&> source() const { return None; }
  /// The older name of `source`.
  virtual Option<const Error&> cause() const { return source(); }
};

}  // namespace tarn::std::error

namespace tarn::std {
using error::BoxDyn;
}
