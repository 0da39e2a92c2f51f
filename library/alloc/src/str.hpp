// Whole-text operations on `Str` that allocate: case conversion,
// replacing, repeating and joining, each to a new `String`.
#pragma once

#include <initializer_list>

#include "tarn/alloc/string.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/str/ops.hpp"

namespace tarn::alloc::str {

// Full Unicode lowercase, with capital sigma written as final sigma at the
// end of a word (a cased letter before it, none after it, case-ignorable
// characters skipped on both sides).
TARN_EXPORT String to_lowercase(Str s);
// Full Unicode uppercase; may be longer than the input ("ß" becomes "SS").
TARN_EXPORT String to_uppercase(Str s);

// `s` with the first `n` matches of `from` replaced by `to`.
template <core::str::pattern::Pattern P>
String replacen(Str s, const P& from, Str to, usize n) {
  String out = String::with_capacity(s.len());
  usize last = 0;
  auto it = core::str::pattern::match_indices(s, from);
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

// `s` with every match of `from` replaced by `to`.
template <core::str::pattern::Pattern P>
String replace(Str s, const P& from, Str to) {
  return replacen(s, from, to, static_cast<usize>(-1));
}

// `s` written `n` times.
inline String repeat(Str s, usize n) {
  if (n != 0 && s.len() > static_cast<usize>(-1) / n) core::panicking::panic("capacity overflow");
  String out = String::with_capacity(s.len() * n);
  for (usize i = 0; i < n; ++i) out.push_str(s);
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

// The pieces of a range or iterator of texts (`Str`, `String`, C++
// strings) with `sep` between each two.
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
// `join({"a", b, c.as_str()}, ", ")`
inline String join(::std::initializer_list<Str> pieces, Str sep) {
  return join(Slice<const Str>(pieces.begin(), pieces.size()), sep);
}
// The pieces one after another.
template <class R>
String concat(R&& pieces) {
  return join(static_cast<R&&>(pieces), Str());
}
inline String concat(::std::initializer_list<Str> pieces) { return join(pieces, Str()); }

}  // namespace tarn::alloc::str
