// Whole-text operations on `Str` that allocate: case conversion,
// replacing, repeating and joining, each to a new `String`.
#pragma once

#include <initializer_list>

#include "tarn/alloc/string.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/str/ops.hpp"

namespace tarn::alloc::str {

/// `s` in full Unicode lowercase (`Str::to_lowercase`), with capital sigma
/// written as final sigma at the end of a word (a cased letter before it,
/// none after it, case-ignorable characters skipped on both sides). O(n).
TARN_EXPORT String to_lowercase(Str s);
/// `s` in full Unicode uppercase; may be longer than the input ("ß" becomes
/// "SS"). O(n).
TARN_EXPORT String to_uppercase(Str s);

/// `s` with the first `n` matches of the pattern `from` replaced by the text
/// `to_text` (`Str::replacen`).
template <core::str::pattern::Pattern P, core::str::pattern::detail::TextPattern T>
String replacen(Str s, const P& from, const T& to_text, usize n) {
  Str to = core::str::pattern::detail::text_of(to_text);
  String out = String::with_capacity(s.len());
  usize last = 0;
  auto it = core::str::pattern::match_indices(s, core::str::pattern::detail::arg_of(from));
  for (usize k = 0; k < n; ++k) {
    auto m = it.next();
    if (m.is_none()) break;
    out.push_str(Str(s.data() + last, m->index - last));
    out.push_str(to);
    last = m->index + m->text.len();
  }
  out.push_str(Str(s.data() + last, s.len() - last));
  return out;
}

/// `s` with every match of the pattern `from` replaced by the text `to`
/// (`Str::replace`).
/// @snippet str.cpp replace
template <core::str::pattern::Pattern P, core::str::pattern::detail::TextPattern T>
String replace(Str s, const P& from, const T& to) {
  return replacen(s, from, to, static_cast<usize>(-1));
}

/// `s` written `n` times. Panics "capacity overflow" when the length would
/// not fit in a `usize`.
inline String repeat(Str s, usize n) {
  if (n != 0 && s.len() > static_cast<usize>(-1) / n) core::panicking::panic("capacity overflow");
  String out = String::with_capacity(s.len() * n);
  for (usize i = 0; i < n; ++i) out.push_str(s);
  return out;
}

/// A copy of `s` with the ASCII letters lowercased; every other byte stays as
/// it is.
inline String to_ascii_lowercase(Str s) {
  String out = String::from(s);
  out.make_ascii_lowercase();
  return out;
}
/// A copy of `s` with the ASCII letters uppercased.
inline String to_ascii_uppercase(Str s) {
  String out = String::from(s);
  out.make_ascii_uppercase();
  return out;
}

namespace detail {
template <class T>
Str piece_of(const T& x) {
  if constexpr (::std::is_convertible_v<const T&, Str>)
    return x;
  else if constexpr (requires { x.as_str(); })
    return x.as_str();
  else
    return Str(x);  // a C++ string, checked
}
}  // namespace detail

/// The pieces of a range or iterator of texts (`Str`, `String`, C++
/// strings) with `sep` between each two. A C++ string that is not UTF-8
/// panics "a C++ string is not UTF-8: {error}".
/// @snippet str.cpp join
template <class R>
String join(R&& pieces, Str sep) {
  String out;
  bool first = true;
  for (auto&& x : pieces) {
    if (!first) out.push_str(sep);
    first = false;
    out.push_str(detail::piece_of(x));
  }
  return out;
}
/// The pieces of a slice with `sep` between each two, in one allocation.
template <class T>
String join(Slice<T> pieces, Str sep) {
  usize n = pieces.len() > 1 ? sep.len() * (pieces.len() - 1) : 0;
  for (const auto& x : pieces) n += detail::piece_of(x).len();
  String out = String::with_capacity(n);
  for (usize i = 0; i < pieces.len(); ++i) {
    if (i != 0) out.push_str(sep);
    out.push_str(detail::piece_of(pieces[i]));
  }
  return out;
}
/// The listed texts with `sep` between each two: `join({"a", b, c}, ", ")`.
inline String join(::std::initializer_list<Str> pieces, Str sep) {
  return join(Slice<const Str>(pieces.begin(), pieces.size()), sep);
}
/// The pieces of a range or iterator of texts, one after another.
template <class R>
String concat(R&& pieces) {
  return join(static_cast<R&&>(pieces), Str());
}
/// The listed texts one after another.
inline String concat(::std::initializer_list<Str> pieces) { return join(pieces, Str()); }

}  // namespace tarn::alloc::str

// `Str`'s members that make a `String`.
namespace tarn::core::str {

inline auto Str::to_lowercase() const { return ::tarn::alloc::str::to_lowercase(*this); }
inline auto Str::to_uppercase() const { return ::tarn::alloc::str::to_uppercase(*this); }
inline auto Str::to_ascii_lowercase() const {
  return ::tarn::alloc::str::to_ascii_lowercase(*this);
}
inline auto Str::to_ascii_uppercase() const {
  return ::tarn::alloc::str::to_ascii_uppercase(*this);
}
template <class P, class T>
auto Str::replace(const P& from, const T& to) const {
  if constexpr (pattern::detail::checked<P>() && pattern::detail::checked_text<T>())
    return ::tarn::alloc::str::replace(*this, from, to);
}
template <class P, class T>
auto Str::replacen(const P& from, const T& to, usize n) const {
  if constexpr (pattern::detail::checked<P>() && pattern::detail::checked_text<T>())
    return ::tarn::alloc::str::replacen(*this, from, to, n);
}
inline auto Str::repeat(usize n) const { return ::tarn::alloc::str::repeat(*this, n); }

}  // namespace tarn::core::str

// `String`'s members that make a new `String` from its text.
namespace tarn::alloc::string {

inline String String::to_lowercase() const { return str::to_lowercase(as_str()); }
inline String String::to_uppercase() const { return str::to_uppercase(as_str()); }
inline String String::to_ascii_lowercase() const { return str::to_ascii_lowercase(as_str()); }
inline String String::to_ascii_uppercase() const { return str::to_ascii_uppercase(as_str()); }
template <class P, class T>
String String::replace(const P& from, const T& to) const {
  return as_str().replace(from, to);
}
template <class P, class T>
String String::replacen(const P& from, const T& to, usize n) const {
  return as_str().replacen(from, to, n);
}
inline String String::repeat(usize n) const { return str::repeat(as_str(), n); }

}  // namespace tarn::alloc::string
