// Internal: the panic entry points that the panic forms, assertions and checks call.
// The core panic entry points. They never return. Messages built from
// arguments come from `tarn::format_args` (tarn/core/fmt/compile.hpp):
//   panic_fmt(tarn::format_args("bad value {}", v), loc);
#pragma once

#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::fmt {
struct Arguments;
class Formatter;
class Result;
// Declared here so that templates below can name a type's Debug formatter
// before the formatting engine's header is seen; using one needs that header.
template <class T>
struct Debug;
template <template <class> class Trait, class T>
Result thunk(const void* value, Formatter* f);
}  // namespace tarn::core::fmt

namespace tarn::core::panicking {

// A panic whose message is the literal `expr`, which must be static text.
[[noreturn]] TARN_EXPORT TARN_COLD void panic(Str expr, const Location& loc = Location::caller());
// A panic with a formatted message. (Cold but inlinable: the other entries
// of its file take it into their own frames.)
[[noreturn]] TARN_EXPORT __attribute__((cold)) void panic_fmt(const fmt::Arguments& args,
                                                              const Location& loc = Location::caller());
// "index out of bounds: the len is {} but the index is {}"
[[noreturn]] TARN_EXPORT TARN_COLD void panic_bounds_check(usize index, usize len,
                                                           const Location& loc = Location::caller());

// "{msg}: {value:?}", for values seen through a formatter function (the
// non-template core of `Result::unwrap` and friends); a null `debug` gives
// `msg` alone.
[[noreturn]] TARN_EXPORT TARN_COLD void panic_with_debug(
    Str msg, const void* value, fmt::Result (*debug)(const void*, fmt::Formatter*),
    const Location& loc);

// "{msg}: {value:?}". A type without a Debug view gives `msg` alone; every
// error type is meant to have one.
template <class T>
[[noreturn]] void panic_debug(Str msg, const T& value, const Location& loc) {
  if constexpr (requires(fmt::Formatter& f) { fmt::Debug<T>::fmt(value, f); })
    panic_with_debug(msg, &value, &fmt::thunk<fmt::Debug, T>, loc);
  else
    panic_with_debug(msg, nullptr, nullptr, loc);
}

}  // namespace tarn::core::panicking
