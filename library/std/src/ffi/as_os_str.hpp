// The text forms that process and environment calls take: platform strings,
// strings, paths, literals, C strings and anything with `data()`/`size()`
// (std::string, string_view), all seen as one `OsStr`.
#pragma once

#include <concepts>

#include "tarn/alloc/string.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/path.hpp"

namespace tarn::std::ffi {

inline OsStr as_os_str(OsStr s) { return s; }
inline OsStr as_os_str(const OsString& s) { return s.as_os_str(); }
inline OsStr as_os_str(Str s) { return OsStr::from_str(s); }
inline OsStr as_os_str(const String& s) { return OsStr::from_str(s.as_str()); }
inline OsStr as_os_str(path::Path p) { return p.as_os_str(); }
inline OsStr as_os_str(const path::PathBuf& p) { return p.as_os_str(); }
// A literal keeps every byte but its final NUL, so that an interior NUL is
// seen and refused rather than silently cutting the text short.
template <usize N>
OsStr as_os_str(const char (&lit)[N]) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(lit), N - 1));
}
// A writable buffer holds a C string followed by whatever was there before.
template <usize N>
OsStr as_os_str(char (&buf)[N]) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(buf), ::strnlen(buf, N)));
}
// A C string pointer: up to its NUL. A template, so that literals take the
// overload above.
template <class P>
  requires ::std::same_as<P, const char*> || ::std::same_as<P, char*>
OsStr as_os_str(const P& s) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(s), __builtin_strlen(s)));
}
template <class S>
  requires requires(const S& s) {
    { s.data() } -> ::std::convertible_to<const char*>;
    { s.size() } -> ::std::convertible_to<usize>;
  }
OsStr as_os_str(const S& s) {
  return OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(s.data()), s.size()));
}
template <class T>
concept AsOsStr = requires(const T& t) {
  { as_os_str(t) } -> ::std::same_as<OsStr>;
};

}  // namespace tarn::std::ffi
