// Printing to the standard streams: print/println/eprint/eprintln and the
// two entry points they call. The streams themselves (locks, buffers,
// redirection) are in tarn/std/io/stdio.hpp; a program that only prints
// needs no more than this.
#pragma once

#include <type_traits>

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::std::io::stdio {

// The entry points of the print and eprint forms: the thread's sink if it
// has one, else the global stream. A failure panics with "failed printing to
// stdout: <error>" (or stderr). `newline` appends "\n" under the same lock.
TARN_EXPORT void _print(const core::fmt::Arguments& args, bool newline = false);
TARN_EXPORT void _eprint(const core::fmt::Arguments& args, bool newline = false);

}  // namespace tarn::std::io::stdio

namespace tarn::std::io {
using stdio::_eprint;
using stdio::_print;
}  // namespace tarn::std::io

namespace tarn {

// print/println/eprint/eprintln with a template checked at compile time.
/// Prints to standard output (or this thread's sink). The template is checked
/// while compiling. Panics "failed printing to stdout: <error>" when the write
/// fails, such as into a closed pipe; write through `stdout().lock()` to get
/// the error instead.
/// @ingroup io
template <class... A>
[[gnu::always_inline]] inline void print(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  std::io::stdio::_print(r.arguments);
}
/// `print`, then "\n", under one lock: `tarn::println("{} is {:?}", name, v)`.
/// @ingroup io
template <class... A>
[[gnu::always_inline]] inline void println(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  std::io::stdio::_print(r.arguments, true);
}
/// Prints an empty line to standard output.
/// @ingroup io
inline void println() { std::io::stdio::_print(core::fmt::Arguments::new_const(nullptr, 0), true); }
/// Prints to standard error (unbuffered). Panics "failed printing to stderr:
/// <error>" when the write fails.
/// @ingroup io
template <class... A>
[[gnu::always_inline]] inline void eprint(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  std::io::stdio::_eprint(r.arguments);
}
/// `eprint`, then "\n".
/// @ingroup io
template <class... A>
[[gnu::always_inline]] inline void eprintln(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  std::io::stdio::_eprint(r.arguments, true);
}

}  // namespace tarn
