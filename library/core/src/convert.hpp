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

/// The conversion of an error `Src` into `To`, for types one does not own:
/// a specialisation with `static To from(Src&&)` lets `TARN_TRY` and
/// `Err(...)` turn a `Src` into the declared `To`. The primary template is
/// empty (no conversion).
/// @snippet convert.cpp from
template <class To, class Src>
struct From {};

/// Whether a `From<To, Src>` specialisation converts `Src` into `To`.
template <class To, class Src>
concept HasFrom = requires(Src&& s) {
  { From<To, Src>::from(static_cast<Src&&>(s)) } -> ::std::same_as<To>;
};

/// Whether `To` itself has `static To from(Src&&)`, the way for a type one
/// owns.
/// @snippet convert.cpp static_from
template <class To, class Src>
concept HasStaticFrom = requires(Src&& s) {
  { To::from(static_cast<Src&&>(s)) } -> ::std::same_as<To>;
};

/// Whether `Src` converts into `To` by either way.
template <class To, class Src>
concept Converts = HasFrom<To, Src> || HasStaticFrom<To, Src>;

/// `s` as a `To`: through the `From` specialisation when there is one, else
/// through `To::from`.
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
