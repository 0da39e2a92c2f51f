// File-system paths: `Path` borrows and `PathBuf` owns a byte sequence whose
// structure is found only by the component iterator, so that `a//b`, `a/./b`
// and `a/b/` behave as `a/b` wherever structure matters while the stored
// bytes are never normalised. Nothing here touches the file system except
// the queries that forward to `fs`.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/hash/mod.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/io/error.hpp"

namespace tarn::std::fs {
class Metadata;
class ReadDir;
}  // namespace tarn::std::fs

namespace tarn::std::path {

using ffi::OsStr;
using ffi::OsString;

inline constexpr char MAIN_SEPARATOR = '/';
inline constexpr Str MAIN_SEPARATOR_STR = "/";
constexpr bool is_separator(Char c) { return c == U'/'; }

// The drive and UNC prefixes of other platforms. Never produced here, but the
// iterator keeps the slot so that its rules read the same everywhere.
struct TARN_EXPORT Prefix {
  enum Tag : u8 { Verbatim, VerbatimUNC, VerbatimDisk, DeviceNS, UNC, Disk } tag = Verbatim;
  OsStr first;   // Verbatim, DeviceNS: the name; the UNC forms: the server
  OsStr second;  // the UNC forms: the share
  u8 disk = 0;   // VerbatimDisk, Disk: the drive letter

  usize len() const;
  bool is_verbatim() const { return tag <= VerbatimDisk; }
  bool has_implicit_root() const { return tag != Disk; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(const Prefix& a, const Prefix& b) { return (a <=> b) == 0; }
  TARN_EXPORT friend ::std::strong_ordering operator<=>(const Prefix& a, const Prefix& b);
};

struct TARN_EXPORT PrefixComponent {
  OsStr raw;
  Prefix parsed;
  Prefix kind() const { return parsed; }
  OsStr as_os_str() const { return raw; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(const PrefixComponent& a, const PrefixComponent& b) {
    return a.parsed == b.parsed;
  }
  friend auto operator<=>(const PrefixComponent& a, const PrefixComponent& b) {
    return a.parsed <=> b.parsed;
  }
};

class Path;

inline Option<Prefix> parse_prefix(Bytes b);

struct TARN_EXPORT Component {
  enum Tag : u8 { Prefix, RootDir, CurDir, ParentDir, Normal } tag;
  OsStr normal;  // Normal: the name; Prefix: its raw bytes

  static Component root_dir() { return {RootDir, {}}; }
  static Component cur_dir() { return {CurDir, {}}; }
  static Component parent_dir() { return {ParentDir, {}}; }
  static Component normal_(OsStr s) { return {Normal, s}; }
  // The prefix of a Prefix component, parsed again from its raw bytes (which
  // keeps the component as small as the others). None for every other
  // component, and for bytes this platform does not read as a prefix: only
  // a component built by hand holds those, and it stays inert.
  Option<PrefixComponent> prefix() const {
    if (tag != Prefix) return None;
    Option<path::Prefix> p = parse_prefix(normal.as_bytes());
    if (p.is_none()) return None;
    return Some(PrefixComponent{normal, *p});
  }

  OsStr as_os_str() const {
    switch (tag) {
      case RootDir: return OsStr::from_str("/");
      case CurDir: return OsStr::from_str(".");
      case ParentDir: return OsStr::from_str("..");
      default: return normal;
    }
  }
  inline Path as_path() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(const Component& a, const Component& b) { return (a <=> b) == 0; }
  TARN_EXPORT friend ::std::strong_ordering operator<=>(const Component& a, const Component& b);

 private:
  friend class Components;
  // The raw bytes of a prefix that `parse_prefix` recognised.
  static Component prefix_(OsStr raw) { return {Prefix, raw}; }
};

enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };
TARN_EXPORT Str state_name(State s);

// The component iterator: lazy, runs from both ends at once, cheap to copy.
class TARN_EXPORT Components : public core::iter::Iterator<Components> {
 public:
  static constexpr bool multi_pass = true;
  explicit Components(Bytes path);

  Option<Component> next() {
    // The body, where nearly every step happens, without leaving the caller.
    if (front_ == State::Body && back_ == State::Body) {
      const u8* p = path_.ptr;
      usize len = path_.len();
      while (len != 0) {
        usize n = 0;
        while (n < len && p[n] != '/') ++n;
        const u8* piece = p;
        usize rest = n < len ? n + 1 : n;
        p += rest;
        len -= rest;
        if (n == 0 || (n == 1 && piece[0] == '.')) continue;
        path_ = Bytes(p, len);
        if (n == 2 && piece[0] == '.' && piece[1] == '.') return Some(Component::parent_dir());
        return Some(Component::normal_(OsStr::from_bytes(Bytes(piece, n))));
      }
      path_ = Bytes(p, 0);
    }
    return next_slow();
  }
  Option<Component> next_back();
  // The path of the components still to come, without the separators and
  // "." pieces at its two ends.
  Path as_path() const;
  State front_state() const { return front_; }
  State back_state() const { return back_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  TARN_EXPORT friend bool operator==(const Components& a, const Components& b);
  TARN_EXPORT friend ::std::strong_ordering operator<=>(const Components& a, const Components& b);


 private:
  struct Step {
    usize size;
    Option<Component> comp;
  };
  bool finished() const {
    return front_ == State::Done || back_ == State::Done || front_ > back_;
  }
  bool has_root() const;
  bool include_cur_dir() const;
  usize prefix_remaining() const;
  usize len_before_body() const;
  Option<Component> next_slow();
  Option<Component> classify(Bytes b) const;
  Step parse_next_component() const;
  Step parse_next_component_back() const;
  void trim_left();
  void trim_right();

  Bytes path_;
  Option<Prefix> prefix_;
  bool has_physical_root_;
  State front_ = State::Prefix;
  State back_ = State::Body;
};

// Each component as its `OsStr`.
class TARN_EXPORT Iter : public core::iter::Iterator<Iter> {
 public:
  static constexpr bool multi_pass = true;
  explicit Iter(Components c) : inner_(c) {}
  Option<OsStr> next() {
    Option<Component> c = inner_.next();
    if (c.is_none()) return None;
    return Some(c->as_os_str());
  }
  Option<OsStr> next_back() {
    Option<Component> c = inner_.next_back();
    if (c.is_none()) return None;
    return Some(c->as_os_str());
  }
  inline Path as_path() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Components inner_;
};

class Ancestors;
class Display;
class PathBuf;

// "prefix not found".
struct TARN_EXPORT StripPrefixError {
  Str description() const { return "prefix not found"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str("prefix not found"); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("StripPrefixError").field(Unit{}).finish();
  }
  friend bool operator==(StripPrefixError, StripPrefixError) { return true; }
};

// A borrowed path: any bytes. Like a string view, it must not outlive what
// it was made from.
class TARN_EXPORT Path {
 public:
  constexpr Path() = default;
  Path(OsStr s) : inner_(s.as_bytes()) {}
  Path(Str s) : inner_(s.as_bytes()) {}
  Path(const OsString& s) : inner_(s.as_bytes()) {}
  Path(const String& s) : inner_(s.as_bytes()) {}
  // A literal keeps every byte but the final NUL, interior ones included.
  template <usize N>
  Path(const char (&lit)[N]) : inner_(reinterpret_cast<const u8*>(lit), N - 1) {}
  // A C++ string's bytes as they are (a path need not be UTF-8), and a
  // `std::filesystem::path`, both recognised by their shape.
  template <core::str::CxxString S>
  Path(const S& s) : inner_(reinterpret_cast<const u8*>(s.data()), s.size()) {}
  template <class P>
    requires requires(const P& p) {
      typename P::format;
      requires core::str::CxxString<::std::remove_cvref_t<decltype(p.native())>>;
    }
  Path(const P& p) : Path(p.native()) {}
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  static Path new_(const T& s) {
    return Path(s);
  }
  // To a C++ view such as `std::string_view`.
  template <core::str::CxxString S>
    requires(::std::is_trivially_copyable_v<S> && ::std::is_constructible_v<S, const char*, usize>)
  operator S() const {
    return S(reinterpret_cast<const char*>(inner_.ptr), inner_.len());
  }
  static Path from_bytes(Bytes b) {
    Path p;
    p.inner_ = b;
    return p;
  }

  OsStr as_os_str() const { return OsStr::from_bytes(inner_); }
  Bytes as_bytes() const { return inner_; }
  Option<Str> to_str() const { return as_os_str().to_str(); }
  Cow<Str> to_string_lossy() const { return as_os_str().to_string_lossy(); }
  inline PathBuf to_path_buf() const;
  inline Display display() const;

  bool is_absolute() const { return inner_.len() != 0 && inner_.ptr[0] == '/'; }
  bool has_root() const { return is_absolute(); }
  bool is_relative() const { return !is_absolute(); }

  Components components() const { return Components(inner_); }
  Iter iter() const { return Iter(components()); }
  inline Ancestors ancestors() const;
  Option<Path> parent() const;
  Option<OsStr> file_name() const;
  Option<OsStr> file_stem() const;
  Option<OsStr> extension() const;
  bool starts_with(Path base) const;
  bool ends_with(Path child) const;
  Result<Path, StripPrefixError> strip_prefix(Path base) const;
  inline PathBuf join(Path p) const;
  inline PathBuf with_file_name(OsStr name) const;
  inline PathBuf with_extension(OsStr ext) const;
  // Also a literal, text or owned string as the name or extension.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_file_name(const T& name) const;
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_extension(const T& ext) const;

  // Queries of the file system, as in `fs`.
  io::Result<fs::Metadata> metadata() const;
  io::Result<fs::Metadata> symlink_metadata() const;
  io::Result<PathBuf> canonicalize() const;
  io::Result<PathBuf> read_link() const;
  io::Result<fs::ReadDir> read_dir() const;
  // Any error, whatever its kind, counts as "no".
  bool exists() const;
  bool is_file() const;
  bool is_dir() const;

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }

  friend bool operator==(Path a, Path b) {
    if (a.inner_ == b.inner_) return true;
    return a.components() == b.components();
  }
  friend ::std::strong_ordering operator<=>(Path a, Path b) {
    return a.components() <=> b.components();
  }
  // Component by component, as equality compares: "a//b" and "a/b" hash alike.
  template <class H>
  void hash(H& state) const {
    Components c = components();
    while (auto part = c.next()) core::hash::hash(part->as_os_str(), state);
  }

  core::iter::Cursor<Iter> begin() const { return iter().begin(); }
  core::iter::End end() const { return {}; }

 private:
  Bytes inner_;
};

}  // namespace tarn::std::path

namespace tarn::core::fmt {
template <>
struct Debug<::tarn::std::path::State> {
  static Result fmt(const ::tarn::std::path::State& s, Formatter& f) {
    return f.write_str(::tarn::std::path::state_name(s));
  }
};
}  // namespace tarn::core::fmt

namespace tarn::alloc::boxed {

// An owned `Path` in a block of exactly its length (no block when empty).
template <>
class Box<::tarn::std::path::Path> {
 public:
  Box() = default;
  explicit Box(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  // Copies.
  static Box from(::tarn::std::path::Path p) {
    return Box(Vec<u8>::from_slice(p.as_bytes()).into_boxed_slice());
  }
  Box(Box&&) = default;
  Box& operator=(Box&&) = default;
  ::tarn::std::path::Path as_path() const {
    return ::tarn::std::path::Path::from_bytes(Bytes(inner_.begin(), inner_.len()));
  }
  ::tarn::std::path::Path operator*() const { return as_path(); }
  operator ::tarn::std::path::Path() const { return as_path(); }
  Box<u8[]> into_bytes() { return static_cast<Box<u8[]>&&>(inner_); }
  inline ::tarn::std::path::PathBuf into_path_buf();
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_path().fmt_debug(f); }

 private:
  Box<u8[]> inner_;
};


}  // namespace tarn::alloc::boxed

namespace tarn::std::path {

// On this platform there is never a prefix.
inline Option<Prefix> parse_prefix(Bytes) { return None; }

inline Path Component::as_path() const { return Path(as_os_str()); }
inline Path Iter::as_path() const { return inner_.as_path(); }

// Each path, then its parent, up to the root or the empty path.
class Ancestors : public core::iter::Iterator<Ancestors> {
 public:
  static constexpr bool multi_pass = true;
  explicit Ancestors(Path p) : next_(Some(p)) {}
  Option<Path> next() {
    Option<Path> cur = next_;
    if (cur.is_some()) next_ = cur->parent();
    return cur;
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Ancestors").field("next", next_).finish();
  }

 private:
  Option<Path> next_;
};

// The path as text for the format templates: invalid UTF-8 shows as U+FFFD.
class Display {
 public:
  explicit Display(Path p) : path_(p) {}
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return sys_common::os_str_bytes::display_lossy(path_.as_bytes(), f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return path_.fmt_debug(f); }

 private:
  Path path_;
};

inline Ancestors Path::ancestors() const { return Ancestors(*this); }
inline Display Path::display() const { return Display(*this); }

// An owned, growable path.
class TARN_EXPORT PathBuf {
 public:
  PathBuf() = default;
  static PathBuf new_() { return PathBuf(); }
  static PathBuf with_capacity(usize n) { return PathBuf(OsString::with_capacity(n)); }
  explicit PathBuf(OsString s) : inner_(static_cast<OsString&&>(s)) {}
  // Copies, as `PathBuf::from(p)` does.
  explicit PathBuf(Path p) : PathBuf(from(p)) {}
  // An owned string is taken over; a named one is copied.
  static PathBuf from(OsString&& s) { return PathBuf(static_cast<OsString&&>(s)); }
  static PathBuf from(String&& s) { return PathBuf(OsString::from(static_cast<String&&>(s))); }
  static PathBuf from(const OsString& s) { return from(Path(s)); }
  static PathBuf from(const String& s) { return from(Path(s)); }
  static PathBuf from(Str s) { return from(Path(s)); }
  template <usize N>
  static PathBuf from(const char (&lit)[N]) {
    return from(Path(lit));
  }
  // Copies.
  static PathBuf from(Path p) { return PathBuf(OsString::from_vec(Vec<u8>::from_slice(p.as_bytes()))); }
  // From `std::string`, `std::string_view`, `std::filesystem::path`: copies.
  template <class T>
    requires(!::std::is_convertible_v<const T&, Str> && !::std::is_same_v<T, Path> &&
             ::std::is_constructible_v<Path, const T&>)
  static PathBuf from(const T& s) {
    return from(Path(s));
  }
  // Takes the allocation as it is.
  static inline PathBuf from(Box<Path> p);
  PathBuf(const PathBuf&) = delete;  // move-only: copy with .clone()
  PathBuf(PathBuf&&) = default;
  PathBuf& operator=(PathBuf&&) = default;
  PathBuf clone() const { return PathBuf(inner_.clone()); }

  Path as_path() const { return Path::from_bytes(inner_.as_bytes()); }
  operator Path() const { return as_path(); }
  template <core::str::CxxString S>
    requires(::std::is_trivially_copyable_v<S> && ::std::is_constructible_v<S, const char*, usize>)
  operator S() const {
    return as_path();
  }
  OsStr as_os_str() const { return inner_.as_os_str(); }
  Bytes as_bytes() const { return inner_.as_bytes(); }
  OsString into_os_string() { return static_cast<OsString&&>(inner_); }
  usize capacity() const { return inner_.capacity(); }
  void clear() { inner_.clear(); }
  void reserve(usize n) { inner_.reserve(n); }
  void reserve_exact(usize n) { inner_.reserve_exact(n); }
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  // Panics "Tried to shrink to a larger capacity" when `min` exceeds it.
  void shrink_to(usize min, const Location& loc = Location::caller());

  void push(Path p);
  bool pop();
  void set_file_name(OsStr name);
  bool set_extension(OsStr ext);
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  void set_file_name(const T& name) {
    set_file_name(Path(name).as_os_str());
  }
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  bool set_extension(const T& ext) {
    return set_extension(Path(ext).as_os_str());
  }
  inline Box<Path> into_boxed_path();

  // The borrowed path's operations.
  Option<Str> to_str() const { return as_path().to_str(); }
  Cow<Str> to_string_lossy() const { return as_path().to_string_lossy(); }
  PathBuf to_path_buf() const { return clone(); }
  Display display() const { return as_path().display(); }
  bool is_absolute() const { return as_path().is_absolute(); }
  bool has_root() const { return as_path().has_root(); }
  bool is_relative() const { return as_path().is_relative(); }
  Components components() const { return as_path().components(); }
  Iter iter() const { return as_path().iter(); }
  Ancestors ancestors() const { return as_path().ancestors(); }
  Option<Path> parent() const { return as_path().parent(); }
  Option<OsStr> file_name() const { return as_path().file_name(); }
  Option<OsStr> file_stem() const { return as_path().file_stem(); }
  Option<OsStr> extension() const { return as_path().extension(); }
  bool starts_with(Path base) const { return as_path().starts_with(base); }
  bool ends_with(Path child) const { return as_path().ends_with(child); }
  Result<Path, StripPrefixError> strip_prefix(Path base) const { return as_path().strip_prefix(base); }
  PathBuf join(Path p) const { return as_path().join(p); }
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_file_name(const T& name) const {
    return as_path().with_file_name(Path(name).as_os_str());
  }
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_extension(const T& ext) const {
    return as_path().with_extension(Path(ext).as_os_str());
  }
  io::Result<fs::Metadata> metadata() const;
  io::Result<fs::Metadata> symlink_metadata() const;
  io::Result<PathBuf> canonicalize() const { return as_path().canonicalize(); }
  io::Result<PathBuf> read_link() const { return as_path().read_link(); }
  io::Result<fs::ReadDir> read_dir() const;
  bool exists() const { return as_path().exists(); }
  bool is_file() const { return as_path().is_file(); }
  bool is_dir() const { return as_path().is_dir(); }
  core::iter::Cursor<Iter> begin() const { return iter().begin(); }
  core::iter::End end() const { return {}; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_path().fmt_debug(f); }
  template <class H>
  void hash(H& state) const {
    as_path().hash(state);
  }
  friend bool operator==(const PathBuf& a, const PathBuf& b) { return a.as_path() == b.as_path(); }
  friend bool operator==(const PathBuf& a, Path b) { return a.as_path() == b; }
  friend auto operator<=>(const PathBuf& a, const PathBuf& b) { return a.as_path() <=> b.as_path(); }
  friend auto operator<=>(const PathBuf& a, Path b) { return a.as_path() <=> b; }

 private:
  Vec<u8>& bytes() { return inner_.as_mut_vec(); }
  OsString inner_;
};

inline PathBuf Path::to_path_buf() const { return PathBuf::from(*this); }
inline PathBuf Path::join(Path p) const {
  PathBuf b = to_path_buf();
  b.push(p);
  return b;
}
inline PathBuf Path::with_file_name(OsStr name) const {
  PathBuf b = to_path_buf();
  b.set_file_name(name);
  return b;
}
inline PathBuf Path::with_extension(OsStr ext) const {
  PathBuf b = to_path_buf();
  b.set_extension(ext);
  return b;
}
template <class T>
  requires ::std::is_constructible_v<Path, const T&>
PathBuf Path::with_file_name(const T& name) const {
  return with_file_name(Path(name).as_os_str());
}
template <class T>
  requires ::std::is_constructible_v<Path, const T&>
PathBuf Path::with_extension(const T& ext) const {
  return with_extension(Path(ext).as_os_str());
}


}  // namespace tarn::std::path


namespace tarn::std::path {

inline PathBuf PathBuf::from(Box<Path> p) {
  return PathBuf(OsString::from_boxed(p.into_bytes()));
}

}  // namespace tarn::std::path

namespace tarn::alloc::boxed {
inline ::tarn::std::path::PathBuf Box<::tarn::std::path::Path>::into_path_buf() {
  return ::tarn::std::path::PathBuf::from(static_cast<Box&&>(*this));
}
}  // namespace tarn::alloc::boxed

namespace tarn::std::path {


// Exact length: shrinks when the capacity is larger; an empty path gives its
// buffer back and owns no block.
inline Box<Path> PathBuf::into_boxed_path() {
  return Box<Path>(inner_.into_boxed_os_str().into_bytes());
}

}  // namespace tarn::std::path
