// The process environment, the program arguments and the well-known
// directories. Every read and write of the environment holds the
// environment lock, so the library never reads `environ` while another of
// its threads changes it (foreign code calling setenv directly is not
// covered). Keys and values are platform strings; text is checked only
// where a `String` is asked for.
#pragma once

#include <initializer_list>

#include "tarn/alloc/string.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/std/ffi/as_os_str.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/sys/unix/args.hpp"
#include "tarn/std/sys/unix/os.hpp"

namespace tarn::std::env {

using ffi::OsStr;
using ffi::OsString;
using path::Path;
using path::PathBuf;
template <class T>
using Pair = sys::unix_::os::Pair<T>;

namespace detail {
using ffi::as_os_str;
}  // namespace detail

class TARN_EXPORT VarError {
 public:
  enum Tag : u8 { NotPresent, NotUnicode };
  static VarError not_present() { return VarError(NotPresent, OsString()); }
  static VarError not_unicode(OsString s) { return VarError(NotUnicode, static_cast<OsString&&>(s)); }
  VarError(VarError&&) = default;
  VarError& operator=(VarError&&) = default;
  Tag tag() const { return tag_; }
  // The value as it was, for NotUnicode.
  const OsString& value() const { return value_; }
  OsString into_value() { return static_cast<OsString&&>(value_); }
  Str description() const;
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(const VarError& a, const VarError& b) {
    return a.tag_ == b.tag_ && a.value_ == b.value_;
  }

 private:
  VarError(Tag t, OsString v) : tag_(t), value_(static_cast<OsString&&>(v)) {}
  Tag tag_;
  OsString value_;
};

TARN_EXPORT Option<OsString> _var_os(OsStr key, const Location& loc);
TARN_EXPORT Result<String, VarError> _var(OsStr key, const Location& loc);
TARN_EXPORT void _set_var(OsStr key, OsStr value, const Location& loc);
TARN_EXPORT void _remove_var(OsStr key, const Location& loc);

// Panics "failed to get environment variable `{:?}`: {}" when the key
// cannot be looked up (a NUL byte in it).
template <class K>
Option<OsString> var_os(K&& key, const Location& loc = Location::caller()) {
  return _var_os(detail::as_os_str(key), loc);
}
// NotPresent, or NotUnicode with the value as it was.
template <class K>
Result<String, VarError> var(K&& key, const Location& loc = Location::caller()) {
  return _var(detail::as_os_str(key), loc);
}
// Panics "failed to set environment variable `{:?}` to `{:?}`: {}" for a key
// with '=' or NUL, an empty key, or a value with NUL.
template <class K, class V>
void set_var(K&& key, V&& value, const Location& loc = Location::caller()) {
  _set_var(detail::as_os_str(key), detail::as_os_str(value), loc);
}
// Panics "failed to remove environment variable `{:?}`: {}".
template <class K>
void remove_var(K&& key, const Location& loc = Location::caller()) {
  _remove_var(detail::as_os_str(key), loc);
}

// A snapshot of the whole environment as (key, value) pairs.
class TARN_EXPORT VarsOs : public core::iter::Iterator<VarsOs> {
 public:
  explicit VarsOs(sys::unix_::os::Env e) : inner_(static_cast<sys::unix_::os::Env&&>(e)) {}
  Option<Pair<OsString>> next() { return inner_.next(); }
  usize len() const { return inner_.len(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("VarsOs { .. }"); }

 private:
  sys::unix_::os::Env inner_;
};

// The same snapshot as text; a key or value that is not UTF-8 panics.
class TARN_EXPORT Vars : public core::iter::Iterator<Vars> {
 public:
  explicit Vars(VarsOs v) : inner_(static_cast<VarsOs&&>(v)) {}
  Option<Pair<String>> next(const Location& loc = Location::caller());
  usize len() const { return inner_.len(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Vars { .. }"); }

 private:
  VarsOs inner_;
};

inline VarsOs vars_os() { return VarsOs(sys::unix_::os::env()); }
inline Vars vars() { return Vars(vars_os()); }

// The program arguments, from both ends.
// The bounds on how many items an iterator has left.
using SizeHint = core::iter::SizeHint;

class TARN_EXPORT ArgsOs : public core::iter::Iterator<ArgsOs> {
 public:
  explicit ArgsOs(sys::unix_::args::Args a) : inner_(static_cast<sys::unix_::args::Args&&>(a)) {}
  Option<OsString> next() { return inner_.next(); }
  Option<OsString> next_back() { return inner_.next_back(); }
  usize len() const { return inner_.len(); }
  bool is_empty() const { return len() == 0; }
  SizeHint size_hint() const {
    auto h = inner_.size_hint();
    return SizeHint{h.lower, h.upper};
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend class Args;
  sys::unix_::args::Args inner_;
};

// The arguments as text; one that is not UTF-8 panics.
class TARN_EXPORT Args : public core::iter::Iterator<Args> {
 public:
  explicit Args(ArgsOs a) : inner_(static_cast<ArgsOs&&>(a)) {}
  Option<String> next(const Location& loc = Location::caller());
  Option<String> next_back(const Location& loc = Location::caller());
  usize len() const { return inner_.len(); }
  bool is_empty() const { return len() == 0; }
  SizeHint size_hint() const {
    auto h = inner_.size_hint();
    return SizeHint{h.lower, h.upper};
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  ArgsOs inner_;
};

inline ArgsOs args_os() { return ArgsOs(sys::unix_::args::args()); }
inline Args args() { return Args(args_os()); }

inline io::Result<PathBuf> current_dir() { return sys::unix_::os::getcwd(); }
inline io::Result<Unit> set_current_dir(Path p) { return sys::unix_::os::chdir(p); }
// "/proc/self/exe"; without /proc, an Other error that says so.
inline io::Result<PathBuf> current_exe() { return sys::unix_::os::current_exe(); }
// HOME, else the password database's entry for the real user.
inline Option<PathBuf> home_dir() { return sys::unix_::os::home_dir(); }
// TMPDIR, else "/tmp"; not validated.
inline PathBuf temp_dir() { return sys::unix_::os::temp_dir(); }

// The pieces of a ':'-separated list such as PATH, empty ones included.
class TARN_EXPORT SplitPaths : public core::iter::Iterator<SplitPaths> {
 public:
  explicit SplitPaths(Bytes b) : inner_(b) {}
  Option<PathBuf> next() { return inner_.next(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("SplitPaths { .. }"); }

 private:
  sys::unix_::os::SplitPaths inner_;
};
template <class T>
SplitPaths split_paths(T&& text) {
  return SplitPaths(detail::as_os_str(text).as_bytes());
}

class JoinPathsError {
 public:
  explicit JoinPathsError(sys::unix_::os::JoinPathsError e) : inner(e) {}
  Str description() const { return inner.description(); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("JoinPathsError").field("inner", inner).finish();
  }

 private:
  sys::unix_::os::JoinPathsError inner;
};

namespace detail {
template <class Seq>
Result<OsString, JoinPathsError> join_paths(const Seq& pieces) {
  OsString out;
  bool first = true;
  for (const auto& p : pieces) {
    auto r = sys::unix_::os::join_paths_push(out, as_os_str(p), first);
    if (r.is_err()) return Err(JoinPathsError(r.error()));
    first = false;
  }
  return Ok(static_cast<OsString&&>(out));
}
}  // namespace detail

// Joins with ':'; a piece that holds ':' fails.
template <class Seq>
Result<OsString, JoinPathsError> join_paths(const Seq& pieces) {
  return detail::join_paths(pieces);
}
template <class T>
Result<OsString, JoinPathsError> join_paths(::std::initializer_list<T> pieces) {
  return detail::join_paths(pieces);
}

namespace consts {
inline constexpr Str ARCH = "x86_64";
inline constexpr Str FAMILY = "unix";
inline constexpr Str OS = "linux";
inline constexpr Str DLL_PREFIX = "lib";
inline constexpr Str DLL_SUFFIX = ".so";
inline constexpr Str DLL_EXTENSION = "so";
inline constexpr Str EXE_SUFFIX = "";
inline constexpr Str EXE_EXTENSION = "";
}  // namespace consts

}  // namespace tarn::std::env
