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

// An owned heap value of any type derived from `I`, freed through the
// concrete type's destructor and layout.
template <class I>
class BoxDyn {
 public:
  template <class T, class... A>
    requires ::std::is_base_of_v<I, T>
  static BoxDyn make(A&&... a) {
    return BoxDyn(Box<T>::new_(static_cast<A&&>(a)...));
  }
  template <class T>
    requires ::std::is_base_of_v<I, T>
  BoxDyn(Box<T>&& b) : p_(b.into_raw()), drop_(&drop_as<T>) {}
  BoxDyn(BoxDyn&& o) noexcept : p_(o.p_), drop_(o.drop_) { o.p_ = nullptr; }
  BoxDyn& operator=(BoxDyn&& o) noexcept(::std::is_nothrow_destructible_v<I>) {
    if (this != &o) {
      reset();
      p_ = o.p_;
      drop_ = o.drop_;
      o.p_ = nullptr;
    }
    return *this;
  }
  BoxDyn(const BoxDyn&) = delete;
  ~BoxDyn() noexcept(::std::is_nothrow_destructible_v<I>) { reset(); }

  I& operator*() const { return *p_; }
  I* operator->() const { return p_; }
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

// The error interface. Implementations are sendable and shareable between
// threads.
class Error {
 public:
  virtual ~Error() = default;
  virtual core::fmt::Result fmt_display(core::fmt::Formatter& f) const = 0;
  virtual core::fmt::Result fmt_debug(core::fmt::Formatter& f) const = 0;
  virtual Str description() const { return "description() is deprecated; use Display"; }
  // The lower-level error, if any; `cause` is the older name.
  virtual Option<const Error&> source() const { return None; }
  virtual Option<const Error&> cause() const { return source(); }
};

}  // namespace tarn::std::error

namespace tarn::std {
using error::BoxDyn;
}
