// Formatting into a heap `String`: `format` of a request, `to_string` of any
// Display value, `String` as a sink, and the template form `tarn::format`.
#pragma once

#include "alloc/src/string.hpp"
#include "core/src/fmt/compile.hpp"
#include "core/src/fmt/mod.hpp"

namespace tarn::core::fmt {

// `String` is a sink whose writes always succeed.
template <>
struct WriteImpl<::tarn::alloc::string::String> {
  static Result write_str(::tarn::alloc::string::String& s, Str t) {
    s.push_str(t);
    return OK;
  }
  static Result write_char(::tarn::alloc::string::String& s, Char c) {
    s.push(c);
    return OK;
  }
};

template <>
struct Display<::tarn::alloc::string::String> {
  static Result fmt(const ::tarn::alloc::string::String& s, Formatter& f) { return f.pad(s.as_str()); }
};

}  // namespace tarn::core::fmt

namespace tarn::alloc::fmt {

using core::fmt::Arguments;

// Runs a request into a new `String`, sized once up front.
TARN_EXPORT string::String format(const Arguments& args);

// The Display form of `v` with default options.
template <class T>
  requires core::fmt::Implements<core::fmt::Display, T>
string::String to_string(const T& v) {
  string::String s;
  core::fmt::ArgumentV1 arg{&v, &core::fmt::thunk<core::fmt::Display, T>};
  static constexpr Str piece[1] = {Str("")};
  Arguments a = Arguments::new_v1(piece, 1, &arg, 1);
  core::fmt::write_fmt(s, a).expect("a Display implementation returned an error unexpectedly");
  return s;
}

}  // namespace tarn::alloc::fmt

namespace tarn {

// The template form: `tarn::format("x = {:>8.3}", v)`.
template <class... A>
[[gnu::always_inline]] inline String format(
    core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  return alloc::fmt::format(r.arguments);
}

using alloc::fmt::to_string;

}  // namespace tarn
