/// @file
/// The panic and assertion forms for C++ programs: templates checked at
/// compile time, messages formatted only when the check fails, and the
/// caller's location. (`TARN_TRY`, which passes errors up, is in
/// tarn/core/result.hpp.)
///
///     tarn::panic("bad index {}", i);
///     tarn::assert_(n > 0, "n was {}", n);
///     tarn::assert_eq(got, want);
///     TARN_ASSERT(n > 0);          // "assertion failed: n > 0"
#pragma once

#include <type_traits>

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn {

/// A message template and the location of the call it is written in: what
/// the forms below take first, so that a literal both checks its
/// placeholders against `A` while compiling and records the caller's line.
/// Not written by hand: a string literal converts to it.
template <class... A>
struct PanicFormat {
  /// The checked template.
  core::fmt::compile::FormatString<A...> tmpl;
  /// Where the literal was written.
  Location loc;

  /// From the literal `s`, at the caller's location; a template that does
  /// not fit `A` fails to compile.
  template <usize N>
  consteval PanicFormat(const char (&s)[N], Location l = Location::caller()) : tmpl(s), loc(l) {}
  /// Anything else (a `String`, a `Str`, a C++ string) is refused while
  /// compiling with the remedy rather than a failed conversion: "the message
  /// is a literal template checked at compile time: for a text made at run
  /// time write ("{}", text), as in tarn::panic("{}", text)".
  template <class S>
    requires(!::std::is_array_v<::std::remove_cvref_t<S>>)
  PanicFormat(const S&, Location l = Location::caller()) : tmpl(""), loc(l) {
    static_assert(sizeof(S) == 0,
                  "the message is a literal template checked at compile time: for a text made at run time "
                  "write (\"{}\", text), as in tarn::panic(\"{}\", text)");
  }
};

/// `PanicFormat<A...>` with `A` deduced from the arguments alone.
template <class... A>
using PanicFormatFor = PanicFormat<::std::type_identity_t<A>...>;

/// Panics with the message `f` formatted with `args`, at the caller's
/// line. A template without placeholders is the message itself: the payload
/// `catch_unwind` gives is then a `Str`.
/// @snippet macros.cpp panic
template <class... A>
[[noreturn]] TARN_COLD void panic(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  core::panicking::panic_fmt(r.arguments, f.loc);
}

namespace detail {

enum class AssertKind { Eq, Ne };

// "assertion failed: `(left == right)`\n  left: `{:?}`,\n right: `{:?}`",
// then ": " and the message when there is one.
template <class L, class R>
[[noreturn]] TARN_COLD void assert_failed(AssertKind kind, const L& left, const R& right,
                                         const core::fmt::Arguments* msg, const Location& loc) {
  Str op = kind == AssertKind::Eq ? Str("==") : Str("!=");
  if (msg == nullptr)
    core::panicking::panic_fmt(
        format_args("assertion failed: `(left {} right)`\n  left: `{:?}`,\n right: `{:?}`", op, left, right),
        loc);
  core::panicking::panic_fmt(
      format_args("assertion failed: `(left {} right)`\n  left: `{:?}`,\n right: `{:?}`: {}", op, left, right,
                  *msg),
      loc);
}

// "<prefix>: <message>"
[[noreturn]] TARN_EXPORT TARN_COLD void panic_prefixed(Str prefix, const core::fmt::Arguments& msg,
                                                     const Location& loc);

}  // namespace detail

/// Panics "assertion failed" at the caller's line when `cond` is false;
/// `TARN_ASSERT` also names the condition.
inline void assert_(bool cond, const Location& loc = Location::caller()) {
  if (!cond) [[unlikely]]
    core::panicking::panic("assertion failed", loc);
}
/// Panics with the message `f` formatted with `args` when `cond` is false;
/// the message is formatted only then.
/// @snippet macros.cpp assert
template <class... A>
void assert_(bool cond, PanicFormatFor<A...> f, const A&... args) {
  if (!cond) [[unlikely]]
    panic<A...>(f, args...);
}

/// Panics when `left == right` is false, showing both in their Debug form:
/// "assertion failed: `(left == right)`\n  left: `{:?}`,\n right: `{:?}`".
template <class L, class R>
void assert_eq(const L& left, const R& right, const Location& loc = Location::caller()) {
  if (!(left == right)) [[unlikely]]
    detail::assert_failed(detail::AssertKind::Eq, left, right, nullptr, loc);
}
/// The same with a message: ": " and `f` formatted with `args` follow the
/// two values.
/// @snippet macros.cpp assert_eq
template <class L, class R, class... A>
void assert_eq(const L& left, const R& right, PanicFormatFor<A...> f, const A&... args) {
  if (!(left == right)) [[unlikely]] {
    core::fmt::compile::Request<A...> r(f.tmpl, args...);
    detail::assert_failed(detail::AssertKind::Eq, left, right, &r.arguments, f.loc);
  }
}

/// Panics when `left == right` is true, showing both in their Debug form:
/// "assertion failed: `(left != right)`\n  left: `{:?}`,\n right: `{:?}`".
template <class L, class R>
void assert_ne(const L& left, const R& right, const Location& loc = Location::caller()) {
  if (left == right) [[unlikely]]
    detail::assert_failed(detail::AssertKind::Ne, left, right, nullptr, loc);
}
/// The same with a message: ": " and `f` formatted with `args` follow the
/// two values.
template <class L, class R, class... A>
void assert_ne(const L& left, const R& right, PanicFormatFor<A...> f, const A&... args) {
  if (left == right) [[unlikely]] {
    core::fmt::compile::Request<A...> r(f.tmpl, args...);
    detail::assert_failed(detail::AssertKind::Ne, left, right, &r.arguments, f.loc);
  }
}

/// Panics "internal error: entered unreachable code": marks a path that
/// cannot be taken.
[[noreturn]] inline TARN_COLD void unreachable(const Location& loc = Location::caller()) {
  core::panicking::panic("internal error: entered unreachable code", loc);
}
/// Panics "internal error: entered unreachable code: " and `f` formatted
/// with `args`.
template <class... A>
[[noreturn]] TARN_COLD void unreachable(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  detail::panic_prefixed("internal error: entered unreachable code", r.arguments, f.loc);
}

/// Panics "not implemented".
[[noreturn]] inline TARN_COLD void unimplemented(const Location& loc = Location::caller()) {
  core::panicking::panic("not implemented", loc);
}
/// Panics "not implemented: " and `f` formatted with `args`.
template <class... A>
[[noreturn]] TARN_COLD void unimplemented(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  detail::panic_prefixed("not implemented", r.arguments, f.loc);
}

/// Panics "not yet implemented": work still to do.
[[noreturn]] inline TARN_COLD void todo(const Location& loc = Location::caller()) {
  core::panicking::panic("not yet implemented", loc);
}
/// Panics "not yet implemented: " and `f` formatted with `args`.
template <class... A>
[[noreturn]] TARN_COLD void todo(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  detail::panic_prefixed("not yet implemented", r.arguments, f.loc);
}

}  // namespace tarn

/// Panics "assertion failed: " and the condition as written when `cond` is
/// false: `TARN_ASSERT(n > 0)` gives "assertion failed: n > 0".
#define TARN_ASSERT(cond)                                                  \
  do {                                                                     \
    if (!(cond)) [[unlikely]]                                              \
      ::tarn::core::panicking::panic("assertion failed: " #cond);          \
  } while (0)
