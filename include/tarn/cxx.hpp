// Where C++'s own vocabulary meets the library's: `std::string`,
// `std::string_view` and C strings format through `{}` and `{:?}`, and the
// conversions below. This header includes C++ standard headers (the library
// itself does not), so it is separate: include it beside tarn/std.hpp.
//
// What works once it is included:
//   tarn::println("{} {:?}", std_string, "quoted");   // any C++ string type
//   tarn::Str s{std_view};          // checked: not UTF-8 panics at the caller
//   std::string_view v = str;       // Str and String convert to views
//   tarn::String t = "text";  t += std_view;  t == "text"
//   std::span<int> sp = vec;        // Vec and Slice are contiguous ranges
//   tarn::Duration d = 250ms;       // from any std::chrono::duration, and
//   std::chrono::nanoseconds n = d; // back (coarser units explicitly)
//   tarn::to_std_string(str)        // an owned std::string
//   tarn::Path p = std_string;      // also std::string_view, std::filesystem::path
//   tarn::PathBuf::from(std_path)   // an owned copy of any of them
//   std::string_view v = path;      // Path and PathBuf convert to views
//   tarn::to_std_path(path)         // an owned std::filesystem::path
// Most conversions live on the types themselves; they recognise the standard
// types by shape, so they also work where only <string_view> is included.
#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tarn/std.hpp"

/// @cond
namespace tarn::core::fmt {

namespace cxx_detail {
// C++ strings hold bytes: UTF-8 text formats as `Str` does (padding,
// escaping), anything else lossily, each broken sequence as U+FFFD.
template <template <class> class Trait>
Result text(const char* p, usize n, Formatter& f) {
  Bytes b(reinterpret_cast<const u8*>(p), n);
  auto s = core::str::from_utf8(b);
  if (s.is_ok()) return Trait<Str>::fmt(s.value(), f);
  return Trait<core::str::Utf8Lossy>::fmt(core::str::Utf8Lossy::from_bytes(b), f);
}
// A null C string prints as C's printf prints it.
template <template <class> class Trait>
Result c_text(const char* p, Formatter& f) {
  if (p == nullptr) return Trait<Str>::fmt(Str("(null)"), f);
  return text<Trait>(p, ::std::char_traits<char>::length(p), f);
}
}  // namespace cxx_detail

#define TARN_CXX_TEXT(Type, data, size)                                                        \
  template <>                                                                                \
  struct Display<Type> {                                                                     \
    static Result fmt(const Type& s, Formatter& f) { return cxx_detail::text<Display>(data, size, f); } \
  };                                                                                         \
  template <>                                                                                \
  struct Debug<Type> {                                                                       \
    static Result fmt(const Type& s, Formatter& f) { return cxx_detail::text<Debug>(data, size, f); } \
  };
TARN_CXX_TEXT(::std::string, s.data(), s.size())
TARN_CXX_TEXT(::std::string_view, s.data(), s.size())
#undef TARN_CXX_TEXT

#define TARN_C_TEXT(Type)                                                                     \
  template <>                                                                                \
  struct Display<Type> {                                                                     \
    static Result fmt(Type const& s, Formatter& f) { return cxx_detail::c_text<Display>(s, f); } \
  };                                                                                         \
  template <>                                                                                \
  struct Debug<Type> {                                                                       \
    static Result fmt(Type const& s, Formatter& f) { return cxx_detail::c_text<Debug>(s, f); } \
  };
TARN_C_TEXT(const char*)
TARN_C_TEXT(char*)
#undef TARN_C_TEXT

/// @endcond
}  // namespace tarn::core::fmt

namespace tarn {

/// An owned `std::string` copy of `s`, for C++ code that wants one.
inline ::std::string to_std_string(Str s) { return ::std::string(s.data(), s.len()); }

/// An owned `std::filesystem::path` copy of `p`.
inline ::std::filesystem::path to_std_path(Path p) {
  return ::std::filesystem::path(::std::string_view(reinterpret_cast<const char*>(p.as_bytes().ptr), p.as_bytes().len()));
}

/// `s` as `Str`, or the `Utf8Error` that says where its bytes stop being
/// UTF-8: the fallible form of `tarn::Str{s}`, which panics.
/// @snippet cxx.cpp cxx
inline Result<Str, core::str::Utf8Error> to_str(::std::string_view s) {
  return core::str::from_utf8(Bytes(reinterpret_cast<const u8*>(s.data()), s.size()));
}

}  // namespace tarn
