// Conversions between error types, for `TARN_TRY` and every `Err(...)`
// that returns one error type where another is declared.
//
// A result converts its error `Src` to its own `To` when `To` is
// constructible from `Src`; failing that, through a specialisation of
// `tarn::convert::From<To, Src>` with `static To from(Src&&)`; failing that,
// through a `static To To::from(Src&&)` of the target type itself. The
// specialisation is the way for types one does not own:
//
//   template <> struct tarn::convert::From<AppError, tarn::io::Error> {
//     static AppError from(tarn::io::Error&& e) { return AppError(...); }
//   };
#pragma once

#include <concepts>

namespace tarn::core::convert {

template <class To, class Src>
struct From {};

template <class To, class Src>
concept HasFrom = requires(Src&& s) {
  { From<To, Src>::from(static_cast<Src&&>(s)) } -> ::std::same_as<To>;
};

template <class To, class Src>
concept HasStaticFrom = requires(Src&& s) {
  { To::from(static_cast<Src&&>(s)) } -> ::std::same_as<To>;
};

template <class To, class Src>
concept Converts = HasFrom<To, Src> || HasStaticFrom<To, Src>;

template <class To, class Src>
  requires Converts<To, Src>
constexpr To convert(Src&& s) {
  if constexpr (HasFrom<To, Src>)
    return From<To, Src>::from(static_cast<Src&&>(s));
  else
    return To::from(static_cast<Src&&>(s));
}

}  // namespace tarn::core::convert

namespace tarn {
namespace convert = core::convert;
}  // namespace tarn
