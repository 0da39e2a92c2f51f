// The formatting engine: the binary format request (`Arguments`), the
// `Formatter` handed to every value formatter, text sinks (`Write`) and the
// shared padding rules. No heap, no operating system.
//
// How a type joins formatting (pick one per type and interface):
//   * member functions
//       tarn::core::fmt::Result fmt_display(tarn::core::fmt::Formatter& f) const;
//       tarn::core::fmt::Result fmt_debug(tarn::core::fmt::Formatter& f) const;
//     (also fmt_lower_hex, fmt_upper_hex, fmt_octal, fmt_binary, fmt_lower_exp,
//     fmt_upper_exp, fmt_pointer for the other interfaces);
//   * or, for a type that cannot be changed, a specialisation
//       template <> struct tarn::core::fmt::Display<T> {
//         static tarn::core::fmt::Result fmt(const T& v, tarn::core::fmt::Formatter& f);
//       };
//     and likewise Debug<T>, LowerHex<T>, UpperHex<T>, Octal<T>, Binary<T>,
//     LowerExp<T>, UpperExp<T>, Pointer<T>.
//
// A sink is any type with `Result write_str(Str)`; `write_char` and
// `write_fmt` are optional (the defaults encode UTF-8 and run the engine). A
// type that cannot be changed specialises `WriteImpl<W>` instead (that is how
// `String` is a sink). `DynWrite` is the type-erased `&mut dyn Write`.
//
// Templates are parsed at compile time (tarn/core/fmt/compile.hpp):
//   tarn::format("x = {:>8.3}", v)        -> String   (tarn/alloc/fmt.hpp)
//   tarn::write(sink, "{} {:?}", a, b)    -> fmt::Result
//   callee(tarn::format_args("{}", v))    -> a `const Arguments&` for the call
// `format_args` must be used as a call argument: the request points at the
// arguments, which live until the end of the full expression.
#pragma once

#include "tarn/core/fmt/engine.hpp"
// The value formatters every user of the engine expects to find.
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/char_/escape.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/fmt/impls.hpp"
