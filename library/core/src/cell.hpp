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

/// A value that is only ever copied or moved in and out whole, so no
/// reference into it can be outstanding while it changes and no borrow is
/// ever counted. Not for sharing between threads.
///
///     tarn::Cell<int> hits(0);
///     hits.set(hits.get() + 1);
///     int old = hits.replace(10);  // 1
template <class T>
class Cell {
 public:
  /// A cell holding `T()`.
  constexpr Cell()
    requires ::std::is_default_constructible_v<T>
      : value_() {}
  /// A cell holding `v`.
  constexpr explicit Cell(T v) : value_(static_cast<T&&>(v)) {}
  /// Takes `o`'s value. Moving needs the cell itself, so nothing can be
  /// looking into it.
  Cell(Cell&& o) : value_(static_cast<T&&>(o.value_)) {}
  /// Not copyable: copy the value out with `get()`.
  Cell(const Cell&) = delete;
  /// Not copyable: `set(other.get())`.
  Cell& operator=(const Cell&) = delete;

  /// A copy of the value.
  T get() const
    requires ::std::is_copy_constructible_v<T>
  {
    return value_;
  }
  /// Stores `v`, dropping the old value.
  void set(T v) { (void)replace(static_cast<T&&>(v)); }
  /// The old value, leaving `v` in its place.
  [[nodiscard]] T replace(T v) {
    T old = static_cast<T&&>(value_);
    value_ = static_cast<T&&>(v);
    return old;
  }
  /// The value, leaving `T()` behind.
  [[nodiscard]] T take()
    requires ::std::is_default_constructible_v<T>
  {
    return replace(T());
  }
  /// Exchanges the values of two cells; a cell swapped with itself keeps its
  /// value.
  void swap(Cell& o) {
    if (this == &o) return;
    T mine = static_cast<T&&>(value_);
    value_ = static_cast<T&&>(o.value_);
    o.value_ = static_cast<T&&>(mine);
  }
  /// Sets the value to `f(old)` and returns the new one.
  template <class F>
    requires ::std::is_copy_constructible_v<T>
  T update(F&& f) {
    T next = f(get());
    set(next);
    return next;
  }
  /// The value itself: exclusive access to the cell proves no one else is
  /// looking.
  T& get_mut() { return value_; }
  /// The value's address, for code that keeps the cell's rules itself.
  T* as_ptr() const { return const_cast<T*>(&value_); }
  /// The value, consuming the cell: `std::move(c).into_inner()`.
  T into_inner() && { return static_cast<T&&>(value_); }

 private:
  T value_;
};

// ---------------------------------------------------------------------------
// RefCell

/// Which borrow was refused.
enum class BorrowErrorKind : u8 {
  /// A shared borrow was asked for while an exclusive one is live.
  AlreadyMutablyBorrowed,
  /// An exclusive borrow was asked for while any borrow is live.
  AlreadyBorrowed,
};

/// Why `try_borrow` or `try_borrow_mut` refused. Displays as the text of the
/// matching panic of `borrow` and `borrow_mut`: "already mutably borrowed"
/// or "already borrowed".
struct [[nodiscard]] BorrowError {
  /// Internal: the refusal; read it with `kind()`.
  BorrowErrorKind kind_;
  /// Which borrow was refused.
  constexpr BorrowErrorKind kind() const { return kind_; }
  /// The Display text.
  constexpr Str message() const {
    return kind_ == BorrowErrorKind::AlreadyBorrowed ? Str("already borrowed") : Str("already mutably borrowed");
  }
  /// Equal when the kinds are.
  friend constexpr bool operator==(BorrowError, BorrowError) = default;
  template <class F = fmt::Formatter>
  auto fmt_display(F& f) const {
    return f.write_str(message());
  }
  /// The kind's name, as the Debug form shows it.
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
// The borrow counter: 0 free, n > 0 shared borrows, -n lent exclusively to
// n guards over disjoint parts (after `RefMut::map_split`).
using BorrowFlag = isize;
[[noreturn]] inline void borrow_failed(BorrowErrorKind k, const Location& loc) {
  panicking::panic(BorrowError{k}.message(), loc);
}

// What a `filter_map` function may return: an optional reference or a
// pointer, null for "no such part".
template <class R>
struct Part {
  static constexpr bool OK = false;
};
template <class X>
struct Part<Option<X&>> {
  static constexpr bool OK = true;
  using Type = X;
  static X* ptr(const Option<X&>& o) { return o.as_ptr(); }
};
template <class X>
struct Part<X*> {
  static constexpr bool OK = true;
  using Type = X;
  static X* ptr(X* p) { return p; }
};

template <class F>
inline constexpr bool CONSUMED = false;

// Two exclusive parts must not share a byte: each guard writes through its own.
template <class U, class V>
void check_disjoint(const U* a, const V* b, const Location& loc) {
  if constexpr (::std::is_empty_v<U> || ::std::is_empty_v<V>) {
    return;
  } else {
    auto x = reinterpret_cast<usize>(a), y = reinterpret_cast<usize>(b);
    if (x < y + sizeof(V) && y < x + sizeof(U)) [[unlikely]]
      panicking::panic("RefMut::map_split: the two parts overlap", loc);
  }
}
}  // namespace detail

template <class T>
class RefCell;

/// A shared borrow of a `RefCell`'s value (or of a part of it): dereference
/// it to read. The cell stays borrowed until the last guard derived from
/// this borrow is dropped. Move-only; `clone()` makes another guard.
///
///     tarn::RefCell<Pair> c(Pair{1, 2});
///     tarn::cell::Ref<int> a = c.borrow().map([](const Pair& p) -> const int& { return p.a; });
///     int v = *a;  // 1; c.borrow_mut() would panic "already borrowed" here
template <class T>
class Ref {
 public:
  /// Takes `o`'s borrow over.
  Ref(Ref&& o) noexcept : value_(o.value_), flag_(o.flag_) { o.flag_ = nullptr; }
  /// Not copyable: `clone()` counts another borrow.
  Ref(const Ref&) = delete;
  /// Not assignable: a guard is bound to one borrow for its life.
  Ref& operator=(const Ref&) = delete;
  /// Not assignable.
  Ref& operator=(Ref&&) = delete;
  /// Ends this guard's share of the borrow.
  ~Ref() {
    if (flag_) --*flag_;
  }
  /// The borrowed value.
  const T& operator*() const { return *value_; }
  /// The borrowed value's members.
  const T* operator->() const { return value_; }
  /// The borrowed value's address.
  const T* get() const { return value_; }

  /// Another shared borrow of the same part.
  Ref clone() const {
    ++*flag_;
    return Ref(value_, flag_);
  }
  /// The borrow, narrowed to the part `f` returns a reference to; consumes
  /// this guard (call it on `std::move(guard)` or on `borrow()` directly).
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
  /// The borrow narrowed to the part `f` finds, if it finds one: `f` returns
  /// an `Option` of a reference (`SomeRef(part)` or `None`) or a pointer
  /// (null for none). `Ok` with the narrowed guard, or `Err` with this
  /// guard back, still borrowing the whole value.
  ///
  ///     auto first = c.borrow().filter_map([](const Vec<int>& v) { return v.first(); });
  ///     if (first.is_ok()) use(*first.value());
  template <class F>
  auto filter_map(F&& f) && {
    using R = ::std::remove_cvref_t<decltype(f(*value_))>;
    static_assert(detail::Part<R>::OK,
                  "filter_map's function must return an Option of a reference into the value (SomeRef(part) or "
                  "None), or a pointer into it (null for none)");
    using U = ::std::remove_cv_t<typename detail::Part<R>::Type>;
    using Out = Result<Ref<U>, Ref>;
    const U* part = detail::Part<R>::ptr(f(*value_));
    if (part == nullptr) return Out(Err(static_cast<Ref&&>(*this)));
    isize* flag = flag_;
    flag_ = nullptr;
    return Out(Ok(Ref<U>(part, flag)));
  }
  /// Two guards to two parts of the value, which `f` returns as a pair of
  /// references (a `std::pair`, `std::tuple` or struct of two reference
  /// members, as `std::tie(p.a, p.b)` makes). The cell stays borrowed until
  /// both are gone, whichever goes first.
  ///
  ///     auto [a, b] = c.borrow().map_split([](const Pair& p) { return std::tie(p.a, p.b); });
  template <class F>
  auto map_split(F&& f) && {
    auto&& [a, b] = f(*value_);
    static_assert(::std::is_lvalue_reference_v<decltype(a)> && ::std::is_lvalue_reference_v<decltype(b)>,
                  "map_split's function must return two references into the value, as std::tie(v.a, v.b) "
                  "does");
    using U = ::std::remove_cvref_t<decltype(a)>;
    using V = ::std::remove_cvref_t<decltype(b)>;
    const U* pa = &a;
    const V* pb = &b;
    isize* flag = flag_;
    flag_ = nullptr;
    ++*flag;  // two guards now share what this one held
    return ::std::pair<Ref<U>, Ref<V>>(Ref<U>(pa, flag), Ref<V>(pb, flag));
  }
  /// Refused: `map` consumes the guard; call it on `std::move(guard)`.
  template <class F>
  void map(F&&) & {
    static_assert(detail::CONSUMED<F>, "map consumes the guard: call it on std::move(guard) or on borrow()");
  }
  /// Refused: `filter_map` consumes the guard; call it on `std::move(guard)`.
  template <class F>
  void filter_map(F&&) & {
    static_assert(detail::CONSUMED<F>,
                  "filter_map consumes the guard: call it on std::move(guard) or on borrow()");
  }
  /// Refused: `map_split` consumes the guard; call it on `std::move(guard)`.
  template <class F>
  void map_split(F&&) & {
    static_assert(detail::CONSUMED<F>,
                  "map_split consumes the guard: call it on std::move(guard) or on borrow()");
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

/// An exclusive borrow of a `RefCell`'s value (or of a part of it):
/// dereference it to read and write. It may be narrowed with `map` and
/// `filter_map`, or split into guards over two disjoint parts with
/// `map_split`; the cell stays borrowed until the last of them is dropped.
///
///     tarn::RefCell<tarn::Vec<int>> c;
///     c.borrow_mut()->push(1);
template <class T>
class RefMut {
 public:
  /// Takes `o`'s borrow over.
  RefMut(RefMut&& o) noexcept : value_(o.value_), flag_(o.flag_) { o.flag_ = nullptr; }
  /// Not copyable: the borrow is exclusive.
  RefMut(const RefMut&) = delete;
  /// Not assignable.
  RefMut& operator=(const RefMut&) = delete;
  /// Not assignable.
  RefMut& operator=(RefMut&&) = delete;
  /// Ends this guard's part of the borrow.
  ~RefMut() {
    if (flag_) ++*flag_;
  }
  /// The borrowed value.
  T& operator*() const { return *value_; }
  /// The borrowed value's members.
  T* operator->() const { return value_; }
  /// The borrowed value's address.
  T* get() const { return value_; }

  /// The borrow, narrowed to the part `f` returns a mutable reference to;
  /// consumes this guard.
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
  /// The borrow narrowed to the part `f` finds: `f` returns an `Option` of a
  /// mutable reference or a pointer (null for none). `Ok` with the narrowed
  /// guard, or `Err` with this guard back.
  ///
  ///     auto last = c.borrow_mut().filter_map([](Vec<int>& v) { return v.last_mut(); });
  template <class F>
  auto filter_map(F&& f) && {
    using R = ::std::remove_cvref_t<decltype(f(*value_))>;
    static_assert(detail::Part<R>::OK,
                  "filter_map's function must return an Option of a mutable reference into the value "
                  "(SomeRef(part) or None), or a pointer into it (null for none)");
    using P = typename detail::Part<R>::Type;
    static_assert(!::std::is_const_v<P>, "filter_map's function must return a mutable reference into the value");
    using Out = Result<RefMut<P>, RefMut>;
    P* part = detail::Part<R>::ptr(f(*value_));
    if (part == nullptr) return Out(Err(static_cast<RefMut&&>(*this)));
    isize* flag = flag_;
    flag_ = nullptr;
    return Out(Ok(RefMut<P>(part, flag)));
  }
  /// Two exclusive guards to two disjoint parts, which `f` returns as a pair
  /// of mutable references (`std::tie(v.a, v.b)`). The cell stays borrowed
  /// until both are gone, whichever goes first. Panics
  /// "RefMut::map_split: the two parts overlap" when the parts share a byte.
  ///
  ///     auto [a, b] = c.borrow_mut().map_split([](Pair& p) { return std::tie(p.a, p.b); });
  ///     *a += *b;
  template <class F>
  auto map_split(F&& f, const Location& loc = Location::caller()) && {
    auto&& [a, b] = f(*value_);
    using A = decltype(a);
    using B = decltype(b);
    static_assert(::std::is_lvalue_reference_v<A> && ::std::is_lvalue_reference_v<B> &&
                      !::std::is_const_v<::std::remove_reference_t<A>> &&
                      !::std::is_const_v<::std::remove_reference_t<B>>,
                  "map_split's function must return two mutable references into the value, as "
                  "std::tie(v.a, v.b) does");
    using U = ::std::remove_reference_t<A>;
    using V = ::std::remove_reference_t<B>;
    U* pa = &a;
    V* pb = &b;
    detail::check_disjoint(pa, pb, loc);
    isize* flag = flag_;
    flag_ = nullptr;
    --*flag;  // one more exclusive guard
    return ::std::pair<RefMut<U>, RefMut<V>>(RefMut<U>(pa, flag), RefMut<V>(pb, flag));
  }
  /// Refused: `map` consumes the guard; call it on `std::move(guard)`.
  template <class F>
  void map(F&&) & {
    static_assert(detail::CONSUMED<F>, "map consumes the guard: call it on std::move(guard) or on borrow_mut()");
  }
  /// Refused: `filter_map` consumes the guard; call it on `std::move(guard)`.
  template <class F>
  void filter_map(F&&) & {
    static_assert(detail::CONSUMED<F>,
                  "filter_map consumes the guard: call it on std::move(guard) or on borrow_mut()");
  }
  /// Refused: `map_split` consumes the guard; call it on `std::move(guard)`.
  template <class F>
  void map_split(F&&) & {
    static_assert(detail::CONSUMED<F>,
                  "map_split consumes the guard: call it on std::move(guard) or on borrow_mut()");
  }

 private:
  template <class U>
  friend class RefMut;
  friend class RefCell<T>;
  RefMut(T* v, isize* f) : value_(v), flag_(f) {}
  T* value_;
  isize* flag_;
};

/// A value lent out under borrow rules checked at run time: any number of
/// shared borrows (`borrow`, a `Ref`) or one exclusive borrow (`borrow_mut`, a
/// `RefMut`) at a time. A conflicting `borrow` panics
/// "already mutably borrowed", a conflicting `borrow_mut` panics
/// "already borrowed"; the `try_` forms return a `BorrowError` instead.
/// Borrowing works through a const reference. Not for sharing between
/// threads. Debug shows "RefCell { value: .. }", with "<borrowed>" as the
/// value while it is lent exclusively.
///
///     tarn::RefCell<int> c(1);
///     {
///       auto r = c.borrow();
///       bool refused = c.try_borrow_mut().is_err();  // true: r is live
///     }
///     *c.borrow_mut() += 1;
template <class T>
class RefCell {
 public:
  /// A cell holding `T()`.
  constexpr RefCell()
    requires ::std::is_default_constructible_v<T>
      : value_() {}
  /// A cell holding `T(a0, a...)`.
  template <class A0, class... A>
    requires(!::std::is_same_v<::std::remove_cvref_t<A0>, RefCell>)
  constexpr explicit RefCell(A0&& a0, A&&... a) : value_(static_cast<A0&&>(a0), static_cast<A&&>(a)...) {}
  /// Takes `o`'s value. Panics "already borrowed" while `o` is lent out.
  RefCell(RefCell&& o, const Location& loc = Location::caller()) : value_(static_cast<T&&>(o.checked(loc))) {}
  /// Not copyable.
  RefCell(const RefCell&) = delete;
  /// Not copyable.
  RefCell& operator=(const RefCell&) = delete;

  /// A shared borrow. Panics "already mutably borrowed" while an exclusive
  /// borrow is live.
  Ref<T> borrow(const Location& loc = Location::caller()) const {
    if (borrow_ < 0) [[unlikely]]
      detail::borrow_failed(BorrowErrorKind::AlreadyMutablyBorrowed, loc);
    ++borrow_;
    return Ref<T>(&value_, &borrow_);
  }
  /// An exclusive borrow. Panics "already borrowed" while any borrow is live.
  RefMut<T> borrow_mut(const Location& loc = Location::caller()) const {
    if (borrow_ != 0) [[unlikely]]
      detail::borrow_failed(BorrowErrorKind::AlreadyBorrowed, loc);
    borrow_ = -1;
    return RefMut<T>(const_cast<T*>(&value_), &borrow_);
  }
  /// A shared borrow, or `Err` (`AlreadyMutablyBorrowed`) while an exclusive
  /// borrow is live.
  Result<Ref<T>, BorrowError> try_borrow() const {
    if (borrow_ < 0) return Err(BorrowError{BorrowErrorKind::AlreadyMutablyBorrowed});
    ++borrow_;
    return Ok(Ref<T>(&value_, &borrow_));
  }
  /// An exclusive borrow, or `Err` (`AlreadyBorrowed`) while any borrow is
  /// live.
  Result<RefMut<T>, BorrowError> try_borrow_mut() const {
    if (borrow_ != 0) return Err(BorrowError{BorrowErrorKind::AlreadyBorrowed});
    borrow_ = -1;
    return Ok(RefMut<T>(const_cast<T*>(&value_), &borrow_));
  }
  /// Whether `borrow` would succeed now.
  bool try_borrow_ok() const { return borrow_ >= 0; }
  /// Whether `borrow_mut` would succeed now.
  bool try_borrow_mut_ok() const { return borrow_ == 0; }

  /// The old value, leaving `v`. Panics "already borrowed" while lent.
  [[nodiscard]] T replace(T v, const Location& loc = Location::caller()) const {
    RefMut<T> m = borrow_mut(loc);
    T old = static_cast<T&&>(*m);
    *m = static_cast<T&&>(v);
    return old;
  }
  /// The value, leaving `T()`. Panics "already borrowed" while lent.
  [[nodiscard]] T take(const Location& loc = Location::caller()) const
    requires ::std::is_default_constructible_v<T>
  {
    return replace(T(), loc);
  }
  /// Exchanges the values of two cells. Panics "already borrowed" while
  /// either is lent.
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
  /// The value without a borrow: exclusive access to the cell proves none is
  /// live.
  T& get_mut() { return value_; }
  /// The value, consuming the cell: `std::move(c).into_inner()`.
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

/// A cell written at most once; readers get shared references that stay
/// valid for the cell's life (until `take`). Debug shows "OnceCell(value)" or
/// "OnceCell(Uninit)".
///
///     tarn::OnceCell<tarn::String> name;
///     const tarn::String& n = name.get_or_init([] { return tarn::String::from("main"); });
template <class T>
class OnceCell {
 public:
  /// An empty cell.
  constexpr OnceCell() : set_(false) {}
  /// Not copyable.
  OnceCell(const OnceCell&) = delete;
  /// Not copyable.
  OnceCell& operator=(const OnceCell&) = delete;
  /// Drops the value, if any.
  ~OnceCell() {
    if (set_) value_.~T();
  }

  /// The value, or `None` while the cell is empty.
  Option<const T&> get() const {
    if (!set_) return None;
    return SomeRef(value_);
  }
  /// The value for writing, or `None` while the cell is empty.
  Option<T&> get_mut() {
    if (!set_) return None;
    return SomeRef(value_);
  }
  /// Stores `v` if the cell is empty; otherwise hands `v` back as `Err`.
  Result<Unit, T> set(T v) {
    if (set_) return Err(static_cast<T&&>(v));
    ::new (&value_) T(static_cast<T&&>(v));
    set_ = true;
    return Ok(Unit{});
  }
  /// The value, computing it with `f` first if the cell is empty. `f` may
  /// not fill the cell itself: that is the panic "reentrant init". A
  /// panicking `f` leaves the cell empty.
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
  /// The value, leaving the cell empty.
  Option<T> take() {
    if (!set_) return None;
    set_ = false;
    Option<T> out = Some(static_cast<T&&>(value_));
    value_.~T();
    return out;
  }
  /// The value, consuming the cell.
  Option<T> into_inner() && { return take(); }

 private:
  union {
    T value_;
  };
  bool set_;
  bool running_ = false;
};

/// A value computed by `F` the first time it is read. A panicking `F` leaves
/// the cell empty and the function spent: the next read panics
/// "LazyCell instance has previously been poisoned".
///
///     tarn::LazyCell<int> answer([] { return 6 * 7; });
///     int v = *answer;  // computed here, once
template <class T, class F = T (*)()>
class LazyCell {
 public:
  /// A cell that will compute its value with `f`.
  constexpr explicit LazyCell(F f) : init_(Some(static_cast<F&&>(f))) {}
  /// Not copyable.
  LazyCell(const LazyCell&) = delete;
  /// Not copyable.
  LazyCell& operator=(const LazyCell&) = delete;

  /// The value, computed now if this is the first read. Panics
  /// "LazyCell instance has previously been poisoned" after an earlier
  /// computation panicked, and "reentrant init" if `F` reads the cell.
  const T& force(const Location& loc = Location::caller()) {
    return cell_.get_or_init(
        [&]() -> T {
          Option<F> f = init_.take();
          if (f.is_none()) panicking::panic("LazyCell instance has previously been poisoned", loc);
          return (*f)();
        },
        loc);
  }
  /// `force()`.
  const T& operator*() { return force(); }
  /// The value's members, through `force()`.
  const T* operator->() { return &force(); }
  /// The value if it was computed already, without computing it.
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
