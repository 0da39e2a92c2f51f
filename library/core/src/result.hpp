/// @file
/// `Result<T, E>`: a success value or an error value. Fallible operations
/// return one and never throw; `TARN_TRY(expr)` passes an error up.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "tarn/core/convert.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::result {

/// What `Ok(v)` makes: converts to any `Result<T, E>` holding `v`.
template <class T>
struct OkTag {
  /// The success value.
  T value;
};
/// What `Err(e)` makes: converts to any `Result<T, E>` holding `e`.
template <class E>
struct ErrTag {
  /// The error value.
  E value;
};
/// A success value for a `Result`: `return Ok(n);`.
template <class T>
constexpr OkTag<::std::decay_t<T>> Ok(T&& v) {
  return {static_cast<T&&>(v)};
}
/// The success of a `Result<Unit, E>`: `return Ok();`.
constexpr OkTag<Unit> Ok() { return {Unit{}}; }
/// An error value for a `Result`: `return Err(io::Error(ErrorKind::Other));`.
template <class E>
constexpr ErrTag<::std::decay_t<E>> Err(E&& e) {
  return {static_cast<E&&>(e)};
}

/// Internal: the panic "{msg}: {error:?}" of the unwrapping forms.
template <class E>
[[noreturn]] TARN_COLD void unwrap_failed(Str msg, const E& error, const Location& loc) {
  panicking::panic_debug(msg, error, loc);
}

/// A success value `T` or an error value `E`. Fallible operations return one
/// and never throw; the caller tests it (`is_ok`), unwraps it (`unwrap`
/// panics on an error), transforms it (`map`, `and_then`) or passes the error
/// up with `TARN_TRY`. `[[nodiscard]]`: ignoring one is a warning.
/// @snippet result.cpp result
template <class T, class E>
class [[nodiscard]] Result {
 public:
  /// The success type.
  using value_type = T;
  /// The error type.
  using error_type = E;

  /// A success, from `Ok(v)`.
  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Result(OkTag<U>&& ok) : ok_(true) {
    ::new (&val_) T(static_cast<U&&>(ok.value));
  }
  /// An error, from `Err(e)`.
  template <class U>
    requires ::std::is_constructible_v<E, U&&>
  constexpr Result(ErrTag<U>&& err) : ok_(false) {
    ::new (&err_) E(static_cast<U&&>(err.value));
  }
  /// An error of another type that converts to `E` (a `From`
  /// specialisation), so `TARN_TRY` passes it up converted.
  template <class U>
    requires(!::std::is_constructible_v<E, U &&> && convert::Converts<E, U>)
  constexpr Result(ErrTag<U>&& err) : ok_(false) {
    ::new (&err_) E(convert::convert<E>(static_cast<U&&>(err.value)));
  }
  /// Copies, where both types are copyable.
  Result(const Result& o)
    requires(::std::is_copy_constructible_v<T> && ::std::is_copy_constructible_v<E>)
      : ok_(o.ok_) {
    if (ok_)
      ::new (&val_) T(o.val_);
    else
      ::new (&err_) E(o.err_);
  }
  /// Moves.
  Result(Result&& o) noexcept : ok_(o.ok_) {
    if (ok_)
      ::new (&val_) T(static_cast<T&&>(o.val_));
    else
      ::new (&err_) E(static_cast<E&&>(o.err_));
  }
  /// Moves.
  Result& operator=(Result&& o) noexcept(NOTHROW_DROP) {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      if (ok_)
        ::new (&val_) T(static_cast<T&&>(o.val_));
      else
        ::new (&err_) E(static_cast<E&&>(o.err_));
    }
    return *this;
  }
  /// Destroys the value held.
  [[gnu::always_inline]] ~Result() noexcept(NOTHROW_DROP) { destroy(); }

  /// Holds a success value.
  constexpr bool is_ok() const { return ok_; }
  /// Holds an error value.
  constexpr bool is_err() const { return !ok_; }

  // The consuming forms panic with the value moved into a local and a copy of
  // the location: the addresses the panic takes are then the failure path's
  // own, so on success neither this result nor the caller's location has to
  // live in memory (both stay in registers or vanish).
  /// The success value, moved out. Panics "called `Result::unwrap()` on an
  /// `Err` value: <error:?>" naming the caller's line.
  T unwrap(const Location& loc = Location::caller()) && {
    if (!ok_) [[unlikely]] {
      E e(static_cast<E&&>(err_));
      Location l = loc;
      unwrap_failed("called `Result::unwrap()` on an `Err` value", e, l);
    }
    return static_cast<T&&>(val_);
  }
  /// The success value in place, for a named result. Panics as above.
  T& unwrap(const Location& loc = Location::caller()) & {
    if (!ok_) [[unlikely]] {
      Location l = loc;
      unwrap_failed("called `Result::unwrap()` on an `Err` value", err_, l);
    }
    return val_;
  }
  /// The success value; panics "<msg>: <error:?>" on an error.
  T expect(Str msg, const Location& loc = Location::caller()) && {
    if (!ok_) [[unlikely]] {
      E e(static_cast<E&&>(err_));
      Location l = loc;
      unwrap_failed(msg, e, l);
    }
    return static_cast<T&&>(val_);
  }
  /// The error value; panics "<msg>: <value:?>" on a success.
  E expect_err(Str msg, const Location& loc = Location::caller()) && {
    if (ok_) [[unlikely]] {
      T v(static_cast<T&&>(val_));
      Location l = loc;
      unwrap_failed(msg, v, l);
    }
    return static_cast<E&&>(err_);
  }
  /// The error value, moved out. Panics "called `Result::unwrap_err()` on an
  /// `Ok` value: <value:?>".
  E unwrap_err(const Location& loc = Location::caller()) && {
    if (ok_) [[unlikely]] {
      T v(static_cast<T&&>(val_));
      Location l = loc;
      unwrap_failed("called `Result::unwrap_err()` on an `Ok` value", v, l);
    }
    return static_cast<E&&>(err_);
  }
  /// The error value in place. Panics as above.
  E& unwrap_err(const Location& loc = Location::caller()) & {
    if (ok_) [[unlikely]] {
      Location l = loc;
      unwrap_failed("called `Result::unwrap_err()` on an `Ok` value", val_, l);
    }
    return err_;
  }
  /// The success value, or `dflt` on an error.
  template <class U>
  T unwrap_or(U&& dflt) && {
    return ok_ ? static_cast<T&&>(val_) : T(static_cast<U&&>(dflt));
  }
  /// The success value as an `Option`, dropping an error.
  Option<T> ok() && {
    if (ok_) return Some(static_cast<T&&>(val_));
    return None;
  }
  /// The error value as an `Option`.
  Option<E> err() && {
    if (!ok_) return Some(static_cast<E&&>(err_));
    return None;
  }
  /// `Ok(f(value))`, or the error unchanged.
  template <class F>
  auto map(F&& f) && -> Result<::std::invoke_result_t<F, T&&>, E> {
    if (ok_) return Ok(f(static_cast<T&&>(val_)));
    return Err(static_cast<E&&>(err_));
  }
  /// The success unchanged, or `Err(f(error))`: converts error types.
  template <class F>
  auto map_err(F&& f) && -> Result<T, ::std::invoke_result_t<F, E&&>> {
    if (ok_) return Ok(static_cast<T&&>(val_));
    return Err(f(static_cast<E&&>(err_)));
  }
  /// `f(value)` (itself a `Result`), or the error unchanged: chains fallible
  /// steps.
  template <class F>
  auto and_then(F&& f) && -> ::std::invoke_result_t<F, T&&> {
    if (ok_) return f(static_cast<T&&>(val_));
    return Err(static_cast<E&&>(err_));
  }

  // Unchecked access for code that has tested `is_ok`/`is_err`. On a
  // temporary they move the value out, so `for (auto x : f().value())`
  // does not refer into a result that is already gone.
  /// The success value without a check: only after `is_ok()`. On a temporary
  /// these move the value out, so `for (auto x : f().value())` does not refer
  /// into a result that is already gone.
  T& value() & { return val_; }
  /// The success value without a check.
  const T& value() const& { return val_; }
  /// The success value moved out, without a check.
  T value() && { return static_cast<T&&>(val_); }
  /// The error value without a check: only after `is_err()`.
  E& error() & { return err_; }
  /// The error value without a check.
  const E& error() const& { return err_; }
  /// The error value moved out, without a check.
  E error() && { return static_cast<E&&>(err_); }

  /// Both successes with equal values, or both errors with equal errors.
  friend bool operator==(const Result& a, const Result& b) {
    if (a.ok_ != b.ok_) return false;
    return a.ok_ ? a.val_ == b.val_ : a.err_ == b.err_;
  }

 private:
  static constexpr bool NOTHROW_DROP =
      ::std::is_nothrow_destructible_v<T> && ::std::is_nothrow_destructible_v<E>;
  // Always inline, also on unwinding paths: an out-of-line call would take
  // the result's address and keep every result in memory.
  [[gnu::always_inline]] void destroy() noexcept(NOTHROW_DROP) {
    if (ok_)
      val_.~T();
    else
      err_.~E();
  }
  union {
    T val_;
    E err_;
  };
  bool ok_;
};

}  // namespace tarn::core::result

namespace tarn {
using core::result::Err;
using core::result::Ok;
using core::result::Result;
}  // namespace tarn

/// Passes an error up: evaluates to the success value of a `Result`, or
/// returns its error from the enclosing function (which must return a
/// `Result` with a compatible error type). A named `Result` is used up: its
/// value or error is moved out rather than copied.
/// `auto f = TARN_TRY(File::open(path));`
#define TARN_TRY(...)                                                            \
  __extension__({                                                                \
    auto&& tarn_try_r_ = (__VA_ARGS__);                                          \
    using tarn_try_t_ = ::std::remove_reference_t<decltype(tarn_try_r_)>;        \
    if (tarn_try_r_.is_err()) return ::tarn::Err(static_cast<tarn_try_t_&&>(tarn_try_r_).error()); \
    static_cast<tarn_try_t_&&>(tarn_try_r_).value();                             \
  })
