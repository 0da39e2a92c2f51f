// The text forms that process and environment calls take: platform strings,
// strings, paths, literals, C strings and anything with `data()`/`size()`
// (std::string, string_view), all seen as one `OsStr`.
#pragma once

#include <concepts>

#include "tarn/alloc/string.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/path.hpp"

namespace tarn::std::ffi {

/// The view itself. The `as_os_str` overloads turn every text form that
/// process and environment calls take into one `OsStr`, borrowing it.
inline OsStr as_os_str(OsStr s) { return s; }
/// A view of an owned platform string.
inline OsStr as_os_str(const OsString& s) { return s.as_os_str(); }
/// A view of text.
inline OsStr as_os_str(Str s) { return OsStr::from_str(s); }
/// A view of an owned string.
inline OsStr as_os_str(const String& s) { return OsStr::from_str(s.as_str()); }
/// A view of a path.
inline OsStr as_os_str(path::Path p) { return p.as_os_str(); }
/// A view of an owned path.
inline OsStr as_os_str(const path::PathBuf& p) { return p.as_os_str(); }
/// A literal: every byte but its final NUL, so that an interior NUL is
/// seen (and refused as `InvalidInput` where a C string is needed) rather
/// than silently cutting the text short.
template <usize N>
OsStr as_os_str(const char (&lit)[N]) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(lit), N - 1));
}
/// A writable `char` buffer: a C string up to its NUL, or the whole buffer
/// when it holds none.
template <usize N>
OsStr as_os_str(char (&buf)[N]) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(buf), ::strnlen(buf, N)));
}
/// A C string pointer, up to its NUL.
// A template, so that literals take the overload above.
template <class P>
  requires ::std::same_as<P, const char*> || ::std::same_as<P, char*>
OsStr as_os_str(const P& s) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(s), __builtin_strlen(s)));
}
/// Anything with `data()` and `size()`, such as `std::string` and
/// `std::string_view`.
template <class S>
  requires requires(const S& s) {
    { s.data() } -> ::std::convertible_to<const char*>;
    { s.size() } -> ::std::convertible_to<usize>;
  }
OsStr as_os_str(const S& s) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(s.data()), s.size()));
}
/// A type `as_os_str` takes: the text arguments of `Command`, `env::var`
/// and the like.
template <class T>
concept AsOsStr = requires(const T& t) {
  { as_os_str(t) } -> ::std::same_as<OsStr>;
};

}  // namespace tarn::std::ffi
