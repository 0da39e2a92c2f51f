// Shared mutability for one thread: `Cell<T>` moves values in and out,
// `RefCell<T>` lends references under borrow rules checked at run time,
// `OnceCell<T>` is written once, `LazyCell<T, F>` computes its value on first
// use. None of them may be shared between threads (their bookkeeping is not
// atomic); the thread-safe forms are `SyncOnceCell` and `SyncLazy` in std.
//
//   tarn::RefCell<tarn::Vec<int>> log;
//   log.borrow_mut()->push(1);          // panics "already borrowed" if lent
//   auto n = log.borrow().map([](const tarn::Vec<int>& v) -> const usize& { ... });
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::fmt {
class Formatter;
}  // namespace tarn::core::fmt

namespace tarn::core::cell {

// ---------------------------------------------------------------------------
// Cell

// A value that is only ever copied or moved in and out whole, so no
// reference into it can be outstanding while it changes.
template <class T>
class Cell {
 public:
  constexpr Cell()
    requires ::std::is_default_constructible_v<T>
      : value_() {}
  constexpr explicit Cell(T v) : value_(static_cast<T&&>(v)) {}
  // Moving needs the cell itself, so nothing can be looking into it.
  Cell(Cell&& o) : value_(static_cast<T&&>(o.value_)) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  T get() const
    requires ::std::is_copy_constructible_v<T>
  {
    return value_;
  }
  void set(T v) { (void)replace(static_cast<T&&>(v)); }
  // The old value, leaving `v` in its place.
  [[nodiscard]] T replace(T v) {
    T old = static_cast<T&&>(value_);
    value_ = static_cast<T&&>(v);
    return old;
  }
  // The value, leaving `T()` behind.
  [[nodiscard]] T take()
    requires ::std::is_default_constructible_v<T>
  {
    return replace(T());
  }
  void swap(Cell& o) {
    if (this == &o) return;
    T mine = static_cast<T&&>(value_);
    value_ = static_cast<T&&>(o.value_);
    o.value_ = static_cast<T&&>(mine);
  }
  // Sets the value to `f(old)` and returns the new one.
  template <class F>
    requires ::std::is_copy_constructible_v<T>
  T update(F&& f) {
    T next = f(get());
    set(next);
    return next;
  }
  // Exclusive access proves no one else is looking.
  T& get_mut() { return value_; }
  T* as_ptr() const { return const_cast<T*>(&value_); }
  T into_inner() && { return static_cast<T&&>(value_); }

 private:
  T value_;
};

// ---------------------------------------------------------------------------
// RefCell

enum class BorrowErrorKind : u8 {
  // A shared borrow was asked for while an exclusive one is live.
  AlreadyMutablyBorrowed,
  // An exclusive borrow was asked for while any borrow is live.
  AlreadyBorrowed,
};

// Why `try_borrow` or `try_borrow_mut` refused. Display gives the text of the
// matching panic of `borrow` and `borrow_mut`.
struct [[nodiscard]] BorrowError {
  BorrowErrorKind kind_;
  constexpr BorrowErrorKind kind() const { return kind_; }
  constexpr Str message() const {
    return kind_ == BorrowErrorKind::AlreadyBorrowed ? Str("already borrowed") : Str("already mutably borrowed");
  }
  friend constexpr bool operator==(BorrowError, BorrowError) = default;
  template <class F = fmt::Formatter>
  auto fmt_display(F& f) const {
    return f.write_str(message());
  }
  constexpr Str kind_name() const {
    return kind_ == BorrowErrorKind::AlreadyBorrowed ? Str("AlreadyBorrowed") : Str("AlreadyMutablyBorrowed");
  }
  template <class F = fmt::Formatter>
  auto fmt_debug(F& f) const {
    struct Name {
      Str s;
      auto fmt_debug(F& g) const { return g.write_str(s); }
    };
    return f.debug_struct("BorrowError").field("kind", Name{kind_name()}).finish();
  }
};

namespace detail {
// The borrow counter: 0 free, n > 0 shared borrows, -1 lent exclusively.
using BorrowFlag = isize;
[[noreturn]] inline void borrow_failed(BorrowErrorKind k, const Location& loc) {
  panicking::panic(BorrowError{k}.message(), loc);
}
}  // namespace detail

template <class T>
class RefCell;

// A shared borrow. It may be narrowed to a part of the value with `map`;
// the borrow ends when the last guard derived from it goes.
template <class T>
class Ref {
 public:
  Ref(Ref&& o) noexcept : value_(o.value_), flag_(o.flag_) { o.flag_ = nullptr; }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref& operator=(Ref&&) = delete;
  ~Ref() {
    if (flag_) --*flag_;
  }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T* get() const { return value_; }

  // Another shared borrow of the same part.
  Ref clone() const {
    ++*flag_;
    return Ref(value_, flag_);
  }
  // The borrow, narrowed to the part `f` returns a reference to.
  template <class F>
  auto map(F&& f) && {
    using R = decltype(f(*value_));
    static_assert(::std::is_lvalue_reference_v<R>, "map's function must return a reference into the value");
    using U = ::std::remove_cvref_t<R>;
    const U& part = f(*value_);
    isize* flag = flag_;
    flag_ = nullptr;
    return Ref<U>(&part, flag);
  }

 private:
  template <class U>
  friend class Ref;
  template <class U>
  friend class RefMut;
  friend class RefCell<T>;
  Ref(const T* v, isize* f) : value_(v), flag_(f) {}
  const T* value_;
  isize* flag_;  // null once moved from
};

// An exclusive borrow, which may likewise be narrowed with `map`.
template <class T>
class RefMut {
 public:
  RefMut(RefMut&& o) noexcept : value_(o.value_), flag_(o.flag_) { o.flag_ = nullptr; }
  RefMut(const RefMut&) = delete;
  RefMut& operator=(const RefMut&) = delete;
  RefMut& operator=(RefMut&&) = delete;
  ~RefMut() {
    if (flag_) *flag_ = 0;
  }
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }
  T* get() const { return value_; }

  template <class F>
  auto map(F&& f) && {
    using R = decltype(f(*value_));
    static_assert(::std::is_lvalue_reference_v<R> && !::std::is_const_v<::std::remove_reference_t<R>>,
                  "map's function must return a mutable reference into the value");
    using U = ::std::remove_reference_t<R>;
    U& part = f(*value_);
    isize* flag = flag_;
    flag_ = nullptr;
    return RefMut<U>(&part, flag);
  }

 private:
  template <class U>
  friend class RefMut;
  friend class RefCell<T>;
  RefMut(T* v, isize* f) : value_(v), flag_(f) {}
  T* value_;
  isize* flag_;
};

template <class T>
class RefCell {
 public:
  constexpr RefCell()
    requires ::std::is_default_constructible_v<T>
      : value_() {}
  template <class A0, class... A>
    requires(!::std::is_same_v<::std::remove_cvref_t<A0>, RefCell>)
  constexpr explicit RefCell(A0&& a0, A&&... a) : value_(static_cast<A0&&>(a0), static_cast<A&&>(a)...) {}
  // Moving needs the cell itself; a cell still lent out cannot move.
  RefCell(RefCell&& o, const Location& loc = Location::caller()) : value_(static_cast<T&&>(o.checked(loc))) {}
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  // Panics "already mutably borrowed" while an exclusive borrow is live.
  Ref<T> borrow(const Location& loc = Location::caller()) const {
    if (borrow_ < 0) [[unlikely]]
      detail::borrow_failed(BorrowErrorKind::AlreadyMutablyBorrowed, loc);
    ++borrow_;
    return Ref<T>(&value_, &borrow_);
  }
  // Panics "already borrowed" while any borrow is live.
  RefMut<T> borrow_mut(const Location& loc = Location::caller()) const {
    if (borrow_ != 0) [[unlikely]]
      detail::borrow_failed(BorrowErrorKind::AlreadyBorrowed, loc);
    borrow_ = -1;
    return RefMut<T>(const_cast<T*>(&value_), &borrow_);
  }
  Result<Ref<T>, BorrowError> try_borrow() const {
    if (borrow_ < 0) return Err(BorrowError{BorrowErrorKind::AlreadyMutablyBorrowed});
    ++borrow_;
    return Ok(Ref<T>(&value_, &borrow_));
  }
  Result<RefMut<T>, BorrowError> try_borrow_mut() const {
    if (borrow_ != 0) return Err(BorrowError{BorrowErrorKind::AlreadyBorrowed});
    borrow_ = -1;
    return Ok(RefMut<T>(const_cast<T*>(&value_), &borrow_));
  }
  bool try_borrow_ok() const { return borrow_ >= 0; }
  bool try_borrow_mut_ok() const { return borrow_ == 0; }

  // The old value, leaving `v`; panics "already borrowed" while lent.
  [[nodiscard]] T replace(T v, const Location& loc = Location::caller()) const {
    RefMut<T> m = borrow_mut(loc);
    T old = static_cast<T&&>(*m);
    *m = static_cast<T&&>(v);
    return old;
  }
  [[nodiscard]] T take(const Location& loc = Location::caller()) const
    requires ::std::is_default_constructible_v<T>
  {
    return replace(T(), loc);
  }
  void swap(const RefCell& o, const Location& loc = Location::caller()) const {
    if (this == &o) {
      (void)borrow_mut(loc);
      return;
    }
    RefMut<T> a = borrow_mut(loc);
    RefMut<T> b = o.borrow_mut(loc);
    T t = static_cast<T&&>(*a);
    *a = static_cast<T&&>(*b);
    *b = static_cast<T&&>(t);
  }
  // Access without a borrow: exclusive access to the cell proves none is live.
  T& get_mut() { return value_; }
  T into_inner() && { return static_cast<T&&>(value_); }

 private:
  T& checked(const Location& loc) {
    if (borrow_ != 0) [[unlikely]]
      detail::borrow_failed(BorrowErrorKind::AlreadyBorrowed, loc);
    return value_;
  }
  T value_;
  mutable detail::BorrowFlag borrow_ = 0;
};

// ---------------------------------------------------------------------------
// OnceCell and LazyCell

// A cell written at most once; readers get shared references that stay valid
// for the cell's life.
template <class T>
class OnceCell {
 public:
  constexpr OnceCell() : set_(false) {}
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  ~OnceCell() {
    if (set_) value_.~T();
  }

  Option<const T&> get() const {
    if (!set_) return None;
    return SomeRef(value_);
  }
  Option<T&> get_mut() {
    if (!set_) return None;
    return SomeRef(value_);
  }
  // Stores `v` if the cell is empty; otherwise hands `v` back.
  Result<Unit, T> set(T v) {
    if (set_) return Err(static_cast<T&&>(v));
    ::new (&value_) T(static_cast<T&&>(v));
    set_ = true;
    return Ok(Unit{});
  }
  // The value, computing it with `f` first if the cell is empty. `f` may not
  // fill the cell itself: that is the panic "reentrant init".
  template <class F>
  const T& get_or_init(F&& f, const Location& loc = Location::caller()) {
    if (set_) return value_;
    if (running_) panicking::panic("reentrant init", loc);
    struct Clear {
      bool* b;
      ~Clear() { *b = false; }
    } clear{&running_};
    running_ = true;
    T v = f();
    if (set_) panicking::panic("reentrant init", loc);
    ::new (&value_) T(static_cast<T&&>(v));
    set_ = true;
    return value_;
  }
  Option<T> take() {
    if (!set_) return None;
    set_ = false;
    Option<T> out = Some(static_cast<T&&>(value_));
    value_.~T();
    return out;
  }
  Option<T> into_inner() && { return take(); }

 private:
  union {
    T value_;
  };
  bool set_;
  bool running_ = false;
};

// A value computed by `F` the first time it is read. A panicking `F` leaves
// the cell empty and the function spent: the next read panics
// "LazyCell instance has previously been poisoned".
template <class T, class F = T (*)()>
class LazyCell {
 public:
  constexpr explicit LazyCell(F f) : init_(Some(static_cast<F&&>(f))) {}
  LazyCell(const LazyCell&) = delete;
  LazyCell& operator=(const LazyCell&) = delete;

  const T& force(const Location& loc = Location::caller()) {
    return cell_.get_or_init(
        [&]() -> T {
          Option<F> f = init_.take();
          if (f.is_none()) panicking::panic("LazyCell instance has previously been poisoned", loc);
          return (*f)();
        },
        loc);
  }
  const T& operator*() { return force(); }
  const T* operator->() { return &force(); }
  Option<const T&> get() const { return cell_.get(); }

 private:
  OnceCell<T> cell_;
  Option<F> init_;
};

}  // namespace tarn::core::cell

namespace tarn {
namespace cell = core::cell;
using core::cell::Cell;
using core::cell::LazyCell;
using core::cell::OnceCell;
using core::cell::RefCell;
}  // namespace tarn
