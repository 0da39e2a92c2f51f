// The panic and assertion forms for C++ programs: templates checked at
// compile time, messages formatted only when the check fails, and the
// caller's location.
//   tarn::panic("bad index {}", i);
//   tarn::assert_(n > 0, "n was {}", n);
//   tarn::assert_eq(got, want);
//   TARN_ASSERT(n > 0);          // "assertion failed: n > 0"
#pragma once

#include <type_traits>

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn {

// A message template and the location of the call it is written in.
template <class... A>
struct PanicFormat {
  core::fmt::compile::FormatString<A...> tmpl;
  Location loc;

  template <usize N>
  consteval PanicFormat(const char (&s)[N], Location l = Location::caller()) : tmpl(s), loc(l) {}
  // Anything else (a `String`, a `Str`, a C++ string) is refused with the
  // remedy rather than a failed conversion.
  template <class S>
    requires(!::std::is_array_v<::std::remove_cvref_t<S>>)
  PanicFormat(const S&, Location l = Location::caller()) : tmpl(""), loc(l) {
    static_assert(sizeof(S) == 0,
                  "the message is a literal template checked at compile time: for a text made at run time "
                  "write (\"{}\", text), as in tarn::panic(\"{}\", text)");
  }
};

template <class... A>
using PanicFormatFor = PanicFormat<::std::type_identity_t<A>...>;

// A panic with a formatted message; a plain literal is the payload itself.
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

// "assertion failed" when `cond` is false; TARN_ASSERT names the condition.
inline void assert_(bool cond, const Location& loc = Location::caller()) {
  if (!cond) [[unlikely]]
    core::panicking::panic("assertion failed", loc);
}
template <class... A>
void assert_(bool cond, PanicFormatFor<A...> f, const A&... args) {
  if (!cond) [[unlikely]]
    panic<A...>(f, args...);
}

template <class L, class R>
void assert_eq(const L& left, const R& right, const Location& loc = Location::caller()) {
  if (!(left == right)) [[unlikely]]
    detail::assert_failed(detail::AssertKind::Eq, left, right, nullptr, loc);
}
template <class L, class R, class... A>
void assert_eq(const L& left, const R& right, PanicFormatFor<A...> f, const A&... args) {
  if (!(left == right)) [[unlikely]] {
    core::fmt::compile::Request<A...> r(f.tmpl, args...);
    detail::assert_failed(detail::AssertKind::Eq, left, right, &r.arguments, f.loc);
  }
}

template <class L, class R>
void assert_ne(const L& left, const R& right, const Location& loc = Location::caller()) {
  if (left == right) [[unlikely]]
    detail::assert_failed(detail::AssertKind::Ne, left, right, nullptr, loc);
}
template <class L, class R, class... A>
void assert_ne(const L& left, const R& right, PanicFormatFor<A...> f, const A&... args) {
  if (left == right) [[unlikely]] {
    core::fmt::compile::Request<A...> r(f.tmpl, args...);
    detail::assert_failed(detail::AssertKind::Ne, left, right, &r.arguments, f.loc);
  }
}

// "internal error: entered unreachable code"
[[noreturn]] inline TARN_COLD void unreachable(const Location& loc = Location::caller()) {
  core::panicking::panic("internal error: entered unreachable code", loc);
}
template <class... A>
[[noreturn]] TARN_COLD void unreachable(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  detail::panic_prefixed("internal error: entered unreachable code", r.arguments, f.loc);
}

// "not implemented"
[[noreturn]] inline TARN_COLD void unimplemented(const Location& loc = Location::caller()) {
  core::panicking::panic("not implemented", loc);
}
template <class... A>
[[noreturn]] TARN_COLD void unimplemented(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  detail::panic_prefixed("not implemented", r.arguments, f.loc);
}

// "not yet implemented"
[[noreturn]] inline TARN_COLD void todo(const Location& loc = Location::caller()) {
  core::panicking::panic("not yet implemented", loc);
}
template <class... A>
[[noreturn]] TARN_COLD void todo(PanicFormatFor<A...> f, const A&... args) {
  core::fmt::compile::Request<A...> r(f.tmpl, args...);
  detail::panic_prefixed("not yet implemented", r.arguments, f.loc);
}

}  // namespace tarn

// "assertion failed: <the condition as written>"
#define TARN_ASSERT(cond)                                                  \
  do {                                                                     \
    if (!(cond)) [[unlikely]]                                              \
      ::tarn::core::panicking::panic("assertion failed: " #cond);          \
  } while (0)
