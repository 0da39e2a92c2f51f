// `RefCell<T>`: single-thread shared mutability with run-time borrow checks.
// The counter is 0 when free, positive for shared borrows, -1 when borrowed
// exclusively.
#pragma once

#include <utility>

#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::cell {

template <class T>
class RefCell;

template <class T>
class Ref {
 public:
  Ref(Ref&& o) noexcept : cell_(o.cell_) { o.cell_ = nullptr; }
  Ref(const Ref&) = delete;
  ~Ref() {
    if (cell_) --cell_->borrow_;
  }
  const T& operator*() const { return cell_->value_; }
  const T* operator->() const { return &cell_->value_; }

 private:
  friend class RefCell<T>;
  explicit Ref(const RefCell<T>* c) : cell_(c) {}
  const RefCell<T>* cell_;
};

template <class T>
class RefMut {
 public:
  RefMut(RefMut&& o) noexcept : cell_(o.cell_) { o.cell_ = nullptr; }
  RefMut(const RefMut&) = delete;
  ~RefMut() {
    if (cell_) cell_->borrow_ = 0;
  }
  T& operator*() const { return cell_->value_; }
  T* operator->() const { return &cell_->value_; }

 private:
  friend class RefCell<T>;
  explicit RefMut(RefCell<T>* c) : cell_(c) {}
  RefCell<T>* cell_;
};

template <class T>
class RefCell {
 public:
  template <class... A>
  constexpr explicit RefCell(A&&... a) : value_(static_cast<A&&>(a)...) {}

  // Panics "already mutably borrowed" while an exclusive borrow is live.
  Ref<T> borrow(const Location& loc = Location::caller()) const {
    if (borrow_ < 0) panicking::panic("already mutably borrowed", loc);
    ++borrow_;
    return Ref<T>(this);
  }
  // Panics "already borrowed" while any borrow is live.
  RefMut<T> borrow_mut(const Location& loc = Location::caller()) {
    if (borrow_ != 0) panicking::panic("already borrowed", loc);
    borrow_ = -1;
    return RefMut<T>(this);
  }
  bool try_borrow_ok() const { return borrow_ >= 0; }
  bool try_borrow_mut_ok() const { return borrow_ == 0; }
  // Access without a borrow, for the owner that knows none is live.
  T& get_mut() { return value_; }

 private:
  friend class Ref<T>;
  friend class RefMut<T>;
  T value_;
  mutable isize borrow_ = 0;
};

}  // namespace tarn::core::cell

namespace tarn {
using core::cell::RefCell;
}
