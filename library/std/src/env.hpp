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
#include "tarn/std/sys_common/inner.hpp"

namespace tarn::std::env {

using ffi::OsStr;
using ffi::OsString;
using path::Path;
using path::PathBuf;
/// One environment entry: `key` and `value`.
template <class T>
using Pair = sys::unix_::os::Pair<T>;

namespace detail {
using ffi::as_os_str;
}  // namespace detail

/// Why `var` gave no text: the variable is missing, or its value is not UTF-8
/// (the value is kept). Displays as "environment variable not found" or
/// "environment variable was not valid unicode: ..." with the value quoted.
class TARN_EXPORT VarError {
 public:
  /// The two cases.
  enum Tag : u8 { NotPresent, NotUnicode };
  /// A missing variable.
  static VarError not_present() { return VarError(NotPresent, OsString()); }
  /// A value `s` that is not UTF-8.
  static VarError not_unicode(OsString s) { return VarError(NotUnicode, static_cast<OsString&&>(s)); }
  /// Moves the error.
  VarError(VarError&&) = default;
  /// Moves the error.
  VarError& operator=(VarError&&) = default;
  /// Which case.
  Tag tag() const { return tag_; }
  /// The value as it was, for `NotUnicode`; empty otherwise.
  const OsString& value() const { return value_; }
  /// Takes the value out.
  OsString into_value() { return static_cast<OsString&&>(value_); }
  /// The message without the value.
  Str description() const;
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// Same case and same value.
  friend bool operator==(const VarError& a, const VarError& b) {
    return a.tag_ == b.tag_ && a.value_ == b.value_;
  }

 private:
  VarError(Tag t, OsString v) : tag_(t), value_(static_cast<OsString&&>(v)) {}
  Tag tag_;
  OsString value_;
};

/// Internal: `var_os` behind the key conversion.
TARN_EXPORT Option<OsString> _var_os(OsStr key, const Location& loc);
/// Internal: `var` behind the key conversion.
TARN_EXPORT Result<String, VarError> _var(OsStr key, const Location& loc);
/// Internal: `set_var` behind the conversions.
TARN_EXPORT void _set_var(OsStr key, OsStr value, const Location& loc);
/// Internal: `remove_var` behind the key conversion.
TARN_EXPORT void _remove_var(OsStr key, const Location& loc);

/// The value of the variable `key` (text, `Str`, `OsStr`, `Path`, ...), in
/// any encoding; `None` when it is not set. Panics "failed to get environment
/// variable `{:?}`: {}" when the key cannot be looked up (a NUL byte in it).
template <class K>
Option<OsString> var_os(K&& key, const Location& loc = Location::caller()) {
  return _var_os(detail::as_os_str(key), loc);
}
/// The value as text. `Err(VarError)`: `NotPresent`, or `NotUnicode` with the
/// value as it was. Panics as `var_os`.
/// @snippet env.cpp var
template <class K>
Result<String, VarError> var(K&& key, const Location& loc = Location::caller()) {
  return _var(detail::as_os_str(key), loc);
}
/// Sets the variable for this process and the children it spawns later.
/// Panics "failed to set environment variable `{:?}` to `{:?}`: {}" for a key
/// with '=' or NUL, an empty key, or a value with NUL.
template <class K, class V>
void set_var(K&& key, V&& value, const Location& loc = Location::caller()) {
  _set_var(detail::as_os_str(key), detail::as_os_str(value), loc);
}
/// Unsets the variable. Panics "failed to remove environment variable
/// `{:?}`: {}" for a key the C library refuses.
template <class K>
void remove_var(K&& key, const Location& loc = Location::caller()) {
  _remove_var(detail::as_os_str(key), loc);
}

/// A snapshot of the whole environment as (key, value) pairs, taken when
/// `vars_os` is called. Usable in a range-for.
class TARN_EXPORT VarsOs : public core::iter::Iterator<VarsOs> {
 public:
  /// The next pair, `None` at the end.
  Option<Pair<OsString>> next() { return inner_.next(); }
  /// The pairs left.
  usize len() const { return inner_.len(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("VarsOs { .. }"); }

 private:
  friend struct sys_common::Inner;
  explicit VarsOs(sys::unix_::os::Env e) : inner_(static_cast<sys::unix_::os::Env&&>(e)) {}
  sys::unix_::os::Env inner_;
};

/// The same snapshot as text; a key or value that is not UTF-8 panics
/// "called `Result::unwrap()` on an `Err` value" when reached.
class TARN_EXPORT Vars : public core::iter::Iterator<Vars> {
 public:
  /// Wraps a snapshot; programs call `vars`.
  explicit Vars(VarsOs v) : inner_(static_cast<VarsOs&&>(v)) {}
  /// The next pair as text, `None` at the end.
  Option<Pair<String>> next(const Location& loc = Location::caller());
  /// The pairs left.
  usize len() const { return inner_.len(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Vars { .. }"); }

 private:
  VarsOs inner_;
};

/// A snapshot of the environment, in any encoding.
inline VarsOs vars_os() { return sys_common::Inner::from_inner<VarsOs>(sys::unix_::os::env()); }
/// A snapshot of the environment as text (panics on entries that are not UTF-8).
inline Vars vars() { return Vars(vars_os()); }

/// The bounds on how many items an iterator has left.
using SizeHint = core::iter::SizeHint;

/// The program arguments, the program's name first, from both ends, in any
/// encoding. Usable in a range-for.
class TARN_EXPORT ArgsOs : public core::iter::Iterator<ArgsOs> {
 public:
  /// The next argument from the front.
  Option<OsString> next() { return inner_.next(); }
  /// The next argument from the back.
  Option<OsString> next_back() { return inner_.next_back(); }
  /// The arguments left.
  usize len() const { return inner_.len(); }
  /// No arguments left.
  bool is_empty() const { return len() == 0; }
  /// The exact count, as a lower and upper bound.
  SizeHint size_hint() const {
    auto h = inner_.size_hint();
    return SizeHint{h.lower, h.upper};
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend class Args;
  friend struct sys_common::Inner;
  explicit ArgsOs(sys::unix_::args::Args a) : inner_(static_cast<sys::unix_::args::Args&&>(a)) {}
  sys::unix_::args::Args inner_;
};

/// The arguments as text, the program's name first (`skip(1)` leaves it
/// out); one that is not UTF-8 panics "called `Result::unwrap()` on an
/// `Err` value" when reached.
/// @snippet env.cpp args
class TARN_EXPORT Args : public core::iter::Iterator<Args> {
 public:
  /// Wraps the arguments; programs call `args`.
  explicit Args(ArgsOs a) : inner_(static_cast<ArgsOs&&>(a)) {}
  /// The next argument from the front.
  Option<String> next(const Location& loc = Location::caller());
  /// The next argument from the back.
  Option<String> next_back(const Location& loc = Location::caller());
  /// The arguments left.
  usize len() const { return inner_.len(); }
  /// No arguments left.
  bool is_empty() const { return len() == 0; }
  /// The exact count, as a lower and upper bound.
  SizeHint size_hint() const {
    auto h = inner_.size_hint();
    return SizeHint{h.lower, h.upper};
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  ArgsOs inner_;
};

/// The program's arguments, in any encoding; the first is the program's
/// name, as `args` gives them.
inline ArgsOs args_os() { return sys_common::Inner::from_inner<ArgsOs>(sys::unix_::args::args()); }
/// The program's arguments as text. The first item is the program's name
/// as it was started (`argv[0]`), so `args().len()` is one more than the
/// arguments given; `args().skip(1)` walks only those, and `args().nth(1)`
/// is the first of them (`None` when there is none).
/// @snippet env.cpp args
inline Args args() { return Args(args_os()); }

/// The working directory. Errors: `NotFound` when it was removed, ...
inline io::Result<PathBuf> current_dir() { return sys::unix_::os::getcwd(); }
/// Changes the working directory of the whole process.
inline io::Result<Unit> set_current_dir(Path p) { return sys::unix_::os::chdir(p); }
/// The path of the running program, from "/proc/self/exe"; without /proc an
/// `Other` error "no /proc/self/exe available. Is /proc mounted?".
inline io::Result<PathBuf> current_exe() { return sys::unix_::os::current_exe(); }
/// HOME, else the password database's entry for the real user; `None` when
/// neither says.
inline Option<PathBuf> home_dir() { return sys::unix_::os::home_dir(); }
/// TMPDIR, else "/tmp"; not checked to exist.
inline PathBuf temp_dir() { return sys::unix_::os::temp_dir(); }

/// The pieces of a ':'-separated list such as PATH, empty ones included.
/// Usable in a range-for.
class TARN_EXPORT SplitPaths : public core::iter::Iterator<SplitPaths> {
 public:
  /// Splits the bytes `b`; programs call `split_paths`.
  explicit SplitPaths(Bytes b) : inner_(b) {}
  /// The next piece.
  Option<PathBuf> next() { return inner_.next(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("SplitPaths { .. }"); }

 private:
  sys::unix_::os::SplitPaths inner_;
};
/// Splits `text` (text, `OsStr`, the value of `var_os`) at each ':'.
template <class T>
SplitPaths split_paths(T&& text) {
  return SplitPaths(detail::as_os_str(text).as_bytes());
}

/// A piece given to `join_paths` holds ':'. Displays as "path segment contains
/// separator `:`".
class JoinPathsError {
 public:
  /// The message, "failed to join paths".
  Str description() const { return inner.description(); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("JoinPathsError").field("inner", inner).finish();
  }

 private:
  friend struct sys_common::Inner;
  explicit JoinPathsError(sys::unix_::os::JoinPathsError e) : inner(e) {}
  sys::unix_::os::JoinPathsError inner;
};

namespace detail {
template <class Seq>
Result<OsString, JoinPathsError> join_paths(const Seq& pieces) {
  OsString out;
  bool first = true;
  for (const auto& p : pieces) {
    auto r = sys::unix_::os::join_paths_push(out, as_os_str(p), first);
    if (r.is_err()) return Err(sys_common::Inner::from_inner<JoinPathsError>(r.error()));
    first = false;
  }
  return Ok(static_cast<OsString&&>(out));
}
}  // namespace detail

/// Joins the pieces with ':', for PATH and the like; a piece that holds ':'
/// fails with `JoinPathsError`.
/// @snippet env.cpp split_paths
template <class Seq>
Result<OsString, JoinPathsError> join_paths(const Seq& pieces) {
  return detail::join_paths(pieces);
}
/// The same for a brace list: `join_paths({"/bin", "/usr/bin"})`.
template <class T>
Result<OsString, JoinPathsError> join_paths(::std::initializer_list<T> pieces) {
  return detail::join_paths(pieces);
}

namespace consts {
/// The processor architecture.
inline constexpr Str ARCH = "x86_64";
/// The operating-system family.
inline constexpr Str FAMILY = "unix";
/// The operating system.
inline constexpr Str OS = "linux";
/// The prefix of shared-library file names.
inline constexpr Str DLL_PREFIX = "lib";
/// The suffix of shared-library file names.
inline constexpr Str DLL_SUFFIX = ".so";
/// The extension of shared-library file names.
inline constexpr Str DLL_EXTENSION = "so";
/// The suffix of executable file names (none).
inline constexpr Str EXE_SUFFIX = "";
/// The extension of executable file names (none).
inline constexpr Str EXE_EXTENSION = "";
}  // namespace consts

}  // namespace tarn::std::env
