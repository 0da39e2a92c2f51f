// `Option<T>`: a value or nothing. `Option<T&>` holds a pointer.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::option {

/// The type of `None`.
struct NoneType {
  /// Internal: only `None` is made.
  explicit constexpr NoneType(int) {}
};
/// No value: converts to any `Option<T>`.
inline constexpr NoneType None{0};

/// What `Some(v)` makes: converts to any `Option<T>` holding `v`.
template <class T>
struct SomeTag {
  /// The value.
  T value;
};
/// A value for an `Option`: `return Some(42);`.
template <class T>
constexpr SomeTag<::std::decay_t<T>> Some(T&& v) {
  return {static_cast<T&&>(v)};
}
/// What `SomeRef(x)` makes: converts to an `Option<T&>`.
template <class T>
struct SomeRefTag {
  /// The referred value.
  T* ptr;
};
/// A reference for an `Option<T&>`: `return SomeRef(item);`.
template <class T>
constexpr SomeRefTag<T> SomeRef(T& v) {
  return {&v};
}

/// Internal: the panic of `expect`; the message is `msg` alone.
[[noreturn]] TARN_EXPORT TARN_COLD void expect_failed(Str msg, const Location& loc);
/// Internal: the panic "{msg}: {value:?}" of `expect_none`.
template <class T>
[[noreturn]] TARN_COLD void expect_none_failed(Str msg, const T& value, const Location& loc) {
  panicking::panic_debug(msg, value, loc);
}

// Not [[nodiscard]]: skipping an item (`args.next();`) or an old value
// (`map.insert(k, v);`) is normal. What must not be dropped is a `Result`.
/// A value of type `T` or nothing; `Option<T&>` holds a pointer. Testing with
/// `is_some()` or `if (opt)`, then `*opt`, is the C++ way; `unwrap` panics
/// on `None`. Not `[[nodiscard]]`: skipping an item (`args.next();`) or an old
/// value (`map.insert(k, v);`) is normal.
/// @snippet result.cpp option
template <class T>
class Option {
 public:
  /// The value type.
  using value_type = T;
  /// `None`.
  constexpr Option() : some_(false) {}
  /// `None`.
  constexpr Option(NoneType) : some_(false) {}
  /// `Some`, from `Some(v)`.
  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Option(SomeTag<U>&& s) : some_(true) {
    ::new (&val_) T(static_cast<U&&>(s.value));
  }
  /// A named `Some(x)` (or one a test framework holds by reference) copies.
  template <class U>
    requires ::std::is_constructible_v<T, const U&>
  constexpr Option(const SomeTag<U>& s) : some_(true) {
    ::new (&val_) T(s.value);
  }
  /// Copies, where `T` is copyable.
  Option(const Option& o)
    requires ::std::is_copy_constructible_v<T>
      : some_(o.some_) {
    if (some_) ::new (&val_) T(o.val_);
  }
  /// Moves; `o` keeps a moved-from value.
  constexpr Option(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T>) : some_(o.some_) {
    if (some_) ::new (&val_) T(static_cast<T&&>(o.val_));
  }
  /// Copies, where `T` is copyable.
  Option& operator=(const Option& o)
    requires ::std::is_copy_constructible_v<T>
  {
    if (this != &o) {
      // The old value goes first and `some_` is set last, so a constructor that throws leaves
      // `None` and not a flag over raw storage. Without the self-assignment test, this reset would
      // destroy the value about to be copied.
      reset();
      if (o.some_) {
        ::new (&val_) T(o.val_);
        some_ = true;
      }
    }
    return *this;
  }
  /// Moves.
  Option& operator=(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T> &&
                                         ::std::is_nothrow_destructible_v<T>) {
    if (this != &o) {
      reset();
      if (o.some_) {
        ::new (&val_) T(static_cast<T&&>(o.val_));
        some_ = true;
      }
    }
    return *this;
  }
  /// Destroys the value held.
  ~Option() noexcept(::std::is_nothrow_destructible_v<T>) { reset(); }

  /// Holds a value.
  constexpr bool is_some() const { return some_; }
  /// Holds nothing.
  constexpr bool is_none() const { return !some_; }
  /// `is_some()`, for `if (opt)`.
  explicit constexpr operator bool() const { return some_; }

  /// The value in place. Panics "called `Option::unwrap()` on a `None` value"
  /// naming the caller's line.
  T& unwrap(const Location& loc = Location::caller()) & {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return val_;
  }
  /// The value in place. Panics as above.
  const T& unwrap(const Location& loc = Location::caller()) const& {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return val_;
  }
  /// The value moved out of a temporary. Panics as above.
  T unwrap(const Location& loc = Location::caller()) && {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return take_unchecked();
  }
  /// The value; panics with `msg` on `None`.
  T expect(Str msg, const Location& loc = Location::caller()) && {
    if (!some_) expect_failed(msg, loc);
    return take_unchecked();
  }
  /// The value in place; panics with `msg` on `None`.
  T& expect(Str msg, const Location& loc = Location::caller()) & {
    if (!some_) expect_failed(msg, loc);
    return val_;
  }
  /// Panics "<msg>: <value:?>" when a value is held.
  void expect_none(Str msg, const Location& loc = Location::caller()) const {
    if (some_) expect_none_failed(msg, val_, loc);
  }
  /// Panics "called `Option::unwrap_none()` on a `Some` value: <value:?>" when a
  /// value is held.
  void unwrap_none(const Location& loc = Location::caller()) const {
    if (some_) expect_none_failed("called `Option::unwrap_none()` on a `Some` value", val_, loc);
  }
  /// The value, or `dflt`. A default that converts to `T` is converted where it
  /// is written, so a literal works for an `Option<Str>`.
  T unwrap_or(T dflt) && { return some_ ? take_unchecked() : static_cast<T&&>(dflt); }
  /// The value, or `dflt` converted to `T`.
  template <class U>
    requires(!::std::is_convertible_v<U &&, T>)
  T unwrap_or(U&& dflt) && {
    return some_ ? take_unchecked() : T(static_cast<U&&>(dflt));
  }
  /// The value, or `f()` (called only for `None`).
  template <class F>
  T unwrap_or_else(F&& f) && {
    return some_ ? take_unchecked() : T(f());
  }
  /// The value copied, or `dflt`: on a named Option of a copyable value these
  /// copy, as C++ code expects of `opt.value_or(x)`; the forms above move.
  T unwrap_or(T dflt) const&
    requires ::std::is_copy_constructible_v<T>
  {
    return some_ ? T(val_) : static_cast<T&&>(dflt);
  }
  /// The value copied, or `dflt` converted.
  template <class U>
  T unwrap_or(U&& dflt) const&
    requires(::std::is_copy_constructible_v<T> && !::std::is_convertible_v<U &&, T>)
  {
    return some_ ? T(val_) : T(static_cast<U&&>(dflt));
  }
  /// The value copied, or `f()`.
  template <class F>
  T unwrap_or_else(F&& f) const&
    requires ::std::is_copy_constructible_v<T>
  {
    return some_ ? T(val_) : T(f());
  }
  /// The value without a check: only after `is_some()`.
  T& operator*() & { return val_; }
  /// The value without a check.
  const T& operator*() const& { return val_; }
  /// On a temporary the value is moved out rather than referred to.
  T operator*() && { return take_unchecked(); }
  /// The value's members, without a check.
  T* operator->() { return &val_; }
  /// The value's members, without a check.
  const T* operator->() const { return &val_; }
  /// A pointer to the value, null for `None`.
  T* as_ptr() { return some_ ? &val_ : nullptr; }
  /// A pointer to the value, null for `None`.
  const T* as_ptr() const { return some_ ? &val_ : nullptr; }

  /// Moves the value out, leaving `None`.
  Option take() {
    // The move constructor leaves this option `Some`, so the reset is what destroys the moved-from
    // value and clears the flag.
    Option out(static_cast<Option&&>(*this));
    reset();
    return out;
  }
  /// Stores `v` and returns the old content.
  Option replace(T v) {
    // `take` leaves `None`, so the new value is built in raw storage and no live object is
    // overwritten.
    Option out = take();
    ::new (&val_) T(static_cast<T&&>(v));
    some_ = true;
    return out;
  }
  /// Stores a `T` built from `a...` (dropping an old value) and returns it.
  template <class... A>
  T& insert(A&&... a) {
    // The old value is destroyed before the arguments are used, so they must not refer into it.
    reset();
    ::new (&val_) T(static_cast<A&&>(a)...);
    some_ = true;
    return val_;
  }
  /// The value, first storing `f()` when there is none.
  template <class F>
  T& get_or_insert_with(F&& f) {
    // `f` runs only when empty, and before `insert` touches the storage.
    if (!some_) insert(f());
    return val_;
  }
  /// `Some(f(value))`, or `None`.
  template <class F>
  auto map(F&& f) && -> Option<::std::invoke_result_t<F, T&&>> {
    if (!some_) return None;
    // `take_unchecked` empties this option before `f` runs, so it is `None` even if `f` panics.
    return Some(f(take_unchecked()));
  }
  /// `f(value)` (itself an `Option`), or `None`.
  template <class F>
  auto and_then(F&& f) && -> ::std::invoke_result_t<F, T&&> {
    if (!some_) return None;
    return f(take_unchecked());
  }
  /// `Some(f(value))` of a named option, which keeps its value.
  template <class F>
  auto map(F&& f) const& -> Option<::std::invoke_result_t<F, const T&>> {
    if (!some_) return None;
    return Some(f(val_));
  }
  /// `f(value)` of a named option, which keeps its value.
  template <class F>
  auto and_then(F&& f) const& -> ::std::invoke_result_t<F, const T&> {
    if (!some_) return None;
    return f(val_);
  }
  /// Drops the value, leaving `None` (first, so a panicking destructor leaves
  /// an empty option).
  void reset() noexcept(::std::is_nothrow_destructible_v<T>) {
    if (some_) {
      some_ = false;
      val_.~T();
    }
  }

  /// Both `None`, or both values equal.
  friend bool operator==(const Option& a, const Option& b) {
    if (a.some_ != b.some_) return false;
    // Values are compared only when both flags are set; two `None`s are equal without touching
    // storage.
    return !a.some_ || a.val_ == b.val_;
  }
  /// `opt == None`.
  friend bool operator==(const Option& a, NoneType) { return !a.some_; }
  /// `opt == Some(3)` without building an Option of the literal's type.
  template <class U>
    requires requires(const T& t, const U& u) {
      { t == u } -> ::std::convertible_to<bool>;
    }
  friend bool operator==(const Option& a, const SomeTag<U>& b) {
    return a.some_ && a.val_ == b.value;
  }

 private:
  // The caller must have tested `some_`. The value moves to a local first, because `reset` then
  // destroys what is left in `val_`.
  T take_unchecked() {
    T out(static_cast<T&&>(val_));
    reset();
    return out;
  }
  // The union stops the compiler from constructing or destroying `val_` by itself. The rule
  // throughout the class is that `val_` is a live T exactly while `some_` is true.
  union {
    T val_;
  };
  bool some_;
};

/// An optional reference: null means `None`.
template <class T>
class Option<T&> {
 public:
  /// `None`.
  constexpr Option() : p_(nullptr) {}
  /// `None`.
  constexpr Option(NoneType) : p_(nullptr) {}
  /// A reference, from `SomeRef(x)`.
  constexpr Option(SomeRefTag<T> s) : p_(s.ptr) {}
  /// A reference to a derived type.
  template <class U>
    requires ::std::is_convertible_v<U*, T*>
  constexpr Option(SomeRefTag<U> s) : p_(s.ptr) {}
  /// Refers to a value.
  constexpr bool is_some() const { return p_ != nullptr; }
  /// Refers to nothing.
  constexpr bool is_none() const { return p_ == nullptr; }
  /// `is_some()`.
  explicit constexpr operator bool() const { return p_ != nullptr; }
  /// The referred value. Panics "called `Option::unwrap()` on a `None` value".
  T& unwrap(const Location& loc = Location::caller()) const {
    if (!p_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return *p_;
  }
  /// The referred value; panics with `msg` on `None`.
  T& expect(Str msg, const Location& loc = Location::caller()) const {
    if (!p_) expect_failed(msg, loc);
    return *p_;
  }
  /// The referred value, without a check.
  T& operator*() const { return *p_; }
  /// The referred value's members, without a check.
  T* operator->() const { return p_; }
  /// The pointer, null for `None`.
  T* as_ptr() const { return p_; }
  /// `opt == None`.
  friend bool operator==(const Option& a, NoneType) { return a.p_ == nullptr; }

  /// The referred value, or `dflt`, as a reference when `dflt` is a named
  /// value of the type (`opt.unwrap_or(fallback)`).
  template <class U>
    requires(::std::is_lvalue_reference_v<U> && ::std::is_convertible_v<::std::remove_reference_t<U>*, T*>)
  T& unwrap_or(U&& dflt) const {
    return p_ ? *p_ : dflt;
  }
  /// The referred value or `dflt` as a value, when `dflt` is a temporary or of
  /// another type (`map.get("port").unwrap_or(80)`, `.unwrap_or("none")` for a
  /// `String`): a copy (`clone()` for move-only types), so nothing refers to a
  /// destroyed default.
  template <class U>
    requires(!(::std::is_lvalue_reference_v<U> && ::std::is_convertible_v<::std::remove_reference_t<U>*, T*>) &&
             ::std::is_constructible_v<::std::remove_cv_t<T>, U &&>)
  ::std::remove_cv_t<T> unwrap_or(U&& dflt) const {
    using V = ::std::remove_cv_t<T>;
    if (!p_) return V(static_cast<U&&>(dflt));
    if constexpr (::std::is_copy_constructible_v<V>)
      return *p_;
    else
      return p_->clone();
  }
  /// `Some(f(value))`, or `None`: `map.get("k").map(...)`. A reference that
  /// `f` returns stays a reference.
  template <class F>
  auto map(F&& f) const -> Option<::std::invoke_result_t<F, T&>> {
    using R = ::std::invoke_result_t<F, T&>;
    if (!p_) return None;
    if constexpr (::std::is_lvalue_reference_v<R>)
      return SomeRef(f(*p_));
    else
      return Some(f(*p_));
  }
  /// `f(value)` (itself an `Option`), or `None`.
  template <class F>
  auto and_then(F&& f) const -> ::std::invoke_result_t<F, T&> {
    if (!p_) return None;
    return f(*p_);
  }
  /// The same reference if `keep(value)` is true, else `None`.
  template <class F>
  Option filter(F&& keep) const {
    return p_ && keep(static_cast<const T&>(*p_)) ? *this : Option();
  }
  /// A copy of the referred value (its copy constructor), or `None`.
  Option<::std::remove_cv_t<T>> copied() const
    requires ::std::is_copy_constructible_v<::std::remove_cv_t<T>>
  {
    if (!p_) return None;
    return Some(::std::remove_cv_t<T>(*p_));
  }
  /// A copy of the referred value (`clone()` where the type has one), or
  /// `None`.
  Option<::std::remove_cv_t<T>> cloned() const {
    if (!p_) return None;
    if constexpr (requires { p_->clone(); })
      return Some(p_->clone());
    else
      return Some(::std::remove_cv_t<T>(*p_));
  }

 private:
  // Not owned: copying the option copies the pointer, and destroying it leaves the object alone.
  T* p_;
};

/// The value an insertion replaced, if any: an `Option` the caller may
/// ignore, as most callers of an insert do.
template <class T>
class Replaced : public Option<T> {
 public:
  using Option<T>::Option;
  /// Wraps the old value.
  Replaced(Option<T>&& o) : Option<T>(static_cast<Option<T>&&>(o)) {}
};

}  // namespace tarn::core::option

namespace tarn {
using core::option::Replaced;
using core::option::None;
using core::option::NoneType;
using core::option::Option;
using core::option::Some;
using core::option::SomeRef;
}  // namespace tarn
