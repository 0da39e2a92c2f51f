// `Option<T>`: a value or nothing. `Option<T&>` holds a pointer.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::option {

struct NoneType {
  explicit constexpr NoneType(int) {}
};
inline constexpr NoneType None{0};

template <class T>
struct SomeTag {
  T value;
};
template <class T>
constexpr SomeTag<::std::decay_t<T>> Some(T&& v) {
  return {static_cast<T&&>(v)};
}
// `Some` of a reference: `Option<T&>`.
template <class T>
struct SomeRefTag {
  T* ptr;
};
template <class T>
constexpr SomeRefTag<T> SomeRef(T& v) {
  return {&v};
}

// The message is `msg` alone.
[[noreturn]] TARN_EXPORT TARN_COLD void expect_failed(Str msg, const Location& loc);
// "{msg}: {value:?}"
template <class T>
[[noreturn]] TARN_COLD void expect_none_failed(Str msg, const T& value, const Location& loc) {
  panicking::panic_debug(msg, value, loc);
}

// Not [[nodiscard]]: skipping an item (`args.next();`) or an old value
// (`map.insert(k, v);`) is normal. What must not be dropped is a `Result`.
template <class T>
class Option {
 public:
  using value_type = T;
  constexpr Option() : some_(false) {}
  constexpr Option(NoneType) : some_(false) {}
  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Option(SomeTag<U>&& s) : some_(true) {
    ::new (&val_) T(static_cast<U&&>(s.value));
  }
  // A named `Some(x)` (or one a test framework holds by reference) copies.
  template <class U>
    requires ::std::is_constructible_v<T, const U&>
  constexpr Option(const SomeTag<U>& s) : some_(true) {
    ::new (&val_) T(s.value);
  }
  Option(const Option& o)
    requires ::std::is_copy_constructible_v<T>
      : some_(o.some_) {
    if (some_) ::new (&val_) T(o.val_);
  }
  constexpr Option(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T>) : some_(o.some_) {
    if (some_) ::new (&val_) T(static_cast<T&&>(o.val_));
  }
  Option& operator=(const Option& o)
    requires ::std::is_copy_constructible_v<T>
  {
    if (this != &o) {
      reset();
      if (o.some_) {
        ::new (&val_) T(o.val_);
        some_ = true;
      }
    }
    return *this;
  }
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
  ~Option() noexcept(::std::is_nothrow_destructible_v<T>) { reset(); }

  constexpr bool is_some() const { return some_; }
  constexpr bool is_none() const { return !some_; }
  explicit constexpr operator bool() const { return some_; }

  T& unwrap(const Location& loc = Location::caller()) & {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return val_;
  }
  const T& unwrap(const Location& loc = Location::caller()) const& {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return val_;
  }
  T unwrap(const Location& loc = Location::caller()) && {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return take_unchecked();
  }
  T expect(Str msg, const Location& loc = Location::caller()) && {
    if (!some_) expect_failed(msg, loc);
    return take_unchecked();
  }
  T& expect(Str msg, const Location& loc = Location::caller()) & {
    if (!some_) expect_failed(msg, loc);
    return val_;
  }
  void expect_none(Str msg, const Location& loc = Location::caller()) const {
    if (some_) expect_none_failed(msg, val_, loc);
  }
  void unwrap_none(const Location& loc = Location::caller()) const {
    if (some_) expect_none_failed("called `Option::unwrap_none()` on a `Some` value", val_, loc);
  }
  // A default that converts to `T` is converted where it is written, so a
  // literal works for an `Option<Str>` (its constructor runs at compile time).
  T unwrap_or(T dflt) && { return some_ ? take_unchecked() : static_cast<T&&>(dflt); }
  template <class U>
    requires(!::std::is_convertible_v<U &&, T>)
  T unwrap_or(U&& dflt) && {
    return some_ ? take_unchecked() : T(static_cast<U&&>(dflt));
  }
  template <class F>
  T unwrap_or_else(F&& f) && {
    return some_ ? take_unchecked() : T(f());
  }
  // On a named Option of a copyable value these copy it, as C++ code
  // expects of `opt.value_or(x)`; the forms above move it out.
  T unwrap_or(T dflt) const&
    requires ::std::is_copy_constructible_v<T>
  {
    return some_ ? T(val_) : static_cast<T&&>(dflt);
  }
  template <class U>
  T unwrap_or(U&& dflt) const&
    requires(::std::is_copy_constructible_v<T> && !::std::is_convertible_v<U &&, T>)
  {
    return some_ ? T(val_) : T(static_cast<U&&>(dflt));
  }
  template <class F>
  T unwrap_or_else(F&& f) const&
    requires ::std::is_copy_constructible_v<T>
  {
    return some_ ? T(val_) : T(f());
  }
  // Unchecked access: the caller knows the value is there.
  T& operator*() & { return val_; }
  const T& operator*() const& { return val_; }
  // On a temporary the value is moved out rather than referred to.
  T operator*() && { return take_unchecked(); }
  T* operator->() { return &val_; }
  const T* operator->() const { return &val_; }
  T* as_ptr() { return some_ ? &val_ : nullptr; }
  const T* as_ptr() const { return some_ ? &val_ : nullptr; }

  // Moves the value out, leaving `None`.
  Option take() {
    Option out(static_cast<Option&&>(*this));
    reset();
    return out;
  }
  Option replace(T v) {
    Option out = take();
    ::new (&val_) T(static_cast<T&&>(v));
    some_ = true;
    return out;
  }
  template <class... A>
  T& insert(A&&... a) {
    reset();
    ::new (&val_) T(static_cast<A&&>(a)...);
    some_ = true;
    return val_;
  }
  template <class F>
  T& get_or_insert_with(F&& f) {
    if (!some_) insert(f());
    return val_;
  }
  template <class F>
  auto map(F&& f) && -> Option<::std::invoke_result_t<F, T&&>> {
    if (!some_) return None;
    return Some(f(take_unchecked()));
  }
  template <class F>
  auto and_then(F&& f) && -> ::std::invoke_result_t<F, T&&> {
    if (!some_) return None;
    return f(take_unchecked());
  }
  template <class F>
  auto map(F&& f) const& -> Option<::std::invoke_result_t<F, const T&>> {
    if (!some_) return None;
    return Some(f(val_));
  }
  template <class F>
  auto and_then(F&& f) const& -> ::std::invoke_result_t<F, const T&> {
    if (!some_) return None;
    return f(val_);
  }
  // `None` first, so a panicking destructor leaves an empty option.
  void reset() noexcept(::std::is_nothrow_destructible_v<T>) {
    if (some_) {
      some_ = false;
      val_.~T();
    }
  }

  friend bool operator==(const Option& a, const Option& b) {
    if (a.some_ != b.some_) return false;
    return !a.some_ || a.val_ == b.val_;
  }
  friend bool operator==(const Option& a, NoneType) { return !a.some_; }
  // `opt == Some(3)` without building an Option of the literal's type.
  template <class U>
    requires requires(const T& t, const U& u) {
      { t == u } -> ::std::convertible_to<bool>;
    }
  friend bool operator==(const Option& a, const SomeTag<U>& b) {
    return a.some_ && a.val_ == b.value;
  }

 private:
  T take_unchecked() {
    T out(static_cast<T&&>(val_));
    reset();
    return out;
  }
  union {
    T val_;
  };
  bool some_;
};

// An optional reference: null means `None`.
template <class T>
class Option<T&> {
 public:
  constexpr Option() : p_(nullptr) {}
  constexpr Option(NoneType) : p_(nullptr) {}
  constexpr Option(SomeRefTag<T> s) : p_(s.ptr) {}
  template <class U>
    requires ::std::is_convertible_v<U*, T*>
  constexpr Option(SomeRefTag<U> s) : p_(s.ptr) {}
  constexpr bool is_some() const { return p_ != nullptr; }
  constexpr bool is_none() const { return p_ == nullptr; }
  explicit constexpr operator bool() const { return p_ != nullptr; }
  T& unwrap(const Location& loc = Location::caller()) const {
    if (!p_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return *p_;
  }
  T& expect(Str msg, const Location& loc = Location::caller()) const {
    if (!p_) expect_failed(msg, loc);
    return *p_;
  }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  T* as_ptr() const { return p_; }
  friend bool operator==(const Option& a, NoneType) { return a.p_ == nullptr; }

  // The referred value, or `dflt` (which must outlive the use).
  T& unwrap_or(T& dflt) const { return p_ ? *p_ : dflt; }
  // What `f` makes of the referred value: `map.get("k").map(...)`. A
  // reference that `f` returns stays a reference.
  template <class F>
  auto map(F&& f) const -> Option<::std::invoke_result_t<F, T&>> {
    using R = ::std::invoke_result_t<F, T&>;
    if (!p_) return None;
    if constexpr (::std::is_lvalue_reference_v<R>)
      return SomeRef(f(*p_));
    else
      return Some(f(*p_));
  }
  template <class F>
  auto and_then(F&& f) const -> ::std::invoke_result_t<F, T&> {
    if (!p_) return None;
    return f(*p_);
  }
  template <class F>
  Option filter(F&& keep) const {
    return p_ && keep(static_cast<const T&>(*p_)) ? *this : Option();
  }
  // A copy of the referred value (`clone()` where the type has one).
  Option<::std::remove_cv_t<T>> copied() const
    requires ::std::is_copy_constructible_v<::std::remove_cv_t<T>>
  {
    if (!p_) return None;
    return Some(::std::remove_cv_t<T>(*p_));
  }
  Option<::std::remove_cv_t<T>> cloned() const {
    if (!p_) return None;
    if constexpr (requires { p_->clone(); })
      return Some(p_->clone());
    else
      return Some(::std::remove_cv_t<T>(*p_));
  }

 private:
  T* p_;
};

// The value an insertion replaced, if any: an `Option` the caller may
// ignore, as most callers of an insert do.
template <class T>
class Replaced : public Option<T> {
 public:
  using Option<T>::Option;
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
