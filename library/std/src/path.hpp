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

/// The separator of path components: '/'.
inline constexpr char MAIN_SEPARATOR = '/';
/// The separator as text: "/".
inline constexpr Str MAIN_SEPARATOR_STR = "/";
/// Whether `c` separates components: only '/'.
constexpr bool is_separator(Char c) { return c == U'/'; }

/// The drive and UNC prefixes of other systems. A path here never has one;
/// the type keeps the component model the same everywhere.
// The drive and UNC prefixes of other platforms. Never produced here, but the
// iterator keeps the slot so that its rules read the same everywhere.
struct TARN_EXPORT Prefix {
  /// The form of the prefix.
  enum Tag : u8 { Verbatim, VerbatimUNC, VerbatimDisk, DeviceNS, UNC, Disk } tag = Verbatim;  ///< The form.
  /// Verbatim, DeviceNS: the name; the UNC forms: the server.
  OsStr first;   // Verbatim, DeviceNS: the name; the UNC forms: the server
  /// The UNC forms: the share.
  OsStr second;  // the UNC forms: the share
  /// VerbatimDisk, Disk: the drive letter.
  u8 disk = 0;   // VerbatimDisk, Disk: the drive letter

  /// The length of the prefix text.
  usize len() const;
  /// One of the three verbatim forms.
  bool is_verbatim() const { return tag <= VerbatimDisk; }
  /// Every form but `Disk` stands for a root.
  bool has_implicit_root() const { return tag != Disk; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The same form and fields.
  friend bool operator==(const Prefix& a, const Prefix& b) { return (a <=> b) == 0; }
  /// By form, then by the fields.
  TARN_EXPORT friend ::std::strong_ordering operator<=>(const Prefix& a, const Prefix& b);
};

/// A prefix as a path component: its text and its parsed form. Never seen
/// on this platform.
struct TARN_EXPORT PrefixComponent {
  /// The text.
  OsStr raw;
  /// The parsed form.
  Prefix parsed;
  /// The parsed form.
  Prefix kind() const { return parsed; }
  /// The text.
  OsStr as_os_str() const { return raw; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// By parsed form only.
  friend bool operator==(const PrefixComponent& a, const PrefixComponent& b) {
    return a.parsed == b.parsed;
  }
  /// By parsed form only.
  friend auto operator<=>(const PrefixComponent& a, const PrefixComponent& b) {
    return a.parsed <=> b.parsed;
  }
};

class Path;

/// @private
inline Option<Prefix> parse_prefix(Bytes b);

/// One piece of a path as `Path::components` yields it: the root "/", a
/// leading ".", "..", or a name (`Normal`). Repeated separators and "."
/// pieces after the start take no part.
/// @snippet path.cpp components
struct TARN_EXPORT Component {
  /// The kind of component: `Prefix` (never here), `RootDir`, `CurDir`,
  /// `ParentDir` or `Normal`.
  enum Tag : u8 { Prefix, RootDir, CurDir, ParentDir, Normal } tag;  ///< The kind.
  /// Normal: the name; Prefix: its raw bytes.
  OsStr normal;  // Normal: the name; Prefix: its raw bytes

  /// The root "/".
  static Component root_dir() { return {RootDir, {}}; }
  /// ".".
  static Component cur_dir() { return {CurDir, {}}; }
  /// "..".
  static Component parent_dir() { return {ParentDir, {}}; }
  /// The name `s`.
  static Component normal_(OsStr s) { return {Normal, s}; }
  /// The prefix of a `Prefix` component; none for every other component, and
  /// always none on this platform.
  Option<PrefixComponent> prefix() const {
    if (tag != Prefix) return None;
    Option<path::Prefix> p = parse_prefix(normal.as_bytes());
    if (p.is_none()) return None;
    return Some(PrefixComponent{normal, *p});
  }

  /// The component's text: "/", ".", ".." or the name.
  OsStr as_os_str() const {
    switch (tag) {
      case RootDir: return OsStr::from_str("/");
      case CurDir: return OsStr::from_str(".");
      case ParentDir: return OsStr::from_str("..");
      default: return normal;
    }
  }
  /// The component's text as a path.
  inline Path as_path() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The same kind and text.
  friend bool operator==(const Component& a, const Component& b) { return (a <=> b) == 0; }
  /// By kind (in `Tag` order), then names byte by byte.
  TARN_EXPORT friend ::std::strong_ordering operator<=>(const Component& a, const Component& b);

 private:
  friend class Components;
  // The raw bytes of a prefix that `parse_prefix` recognised.
  static Component prefix_(OsStr raw) { return {Prefix, raw}; }
};

/// How far a `Components` iterator has come from one end: the prefix, the
/// root or leading ".", the body, or done.
enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };
/// The name of a state ("Prefix", "StartDir", "Body", "Done").
TARN_EXPORT Str state_name(State s);

/// The components of a path, found lazily from both ends at once
/// (`next`, `next_back`); cheap to copy. Two are equal when what they still
/// yield is equal.
/// @snippet path.cpp components
class TARN_EXPORT Components : public core::iter::Iterator<Components> {
 public:
  /// A copy can walk again: the sequence can be passed over more than once.
  static constexpr bool multi_pass = true;
  /// The components of `path`.
  explicit Components(Bytes path);

  /// The next component from the front; none at the end.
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
  /// The next component from the back; none at the end.
  Option<Component> next_back();
  /// The path of the components still to come, without the separators and
  /// "." pieces at its two ends.
  Path as_path() const;
  /// How far the front has come.
  State front_state() const { return front_; }
  /// How far the back has come.
  State back_state() const { return back_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The same components still to come.
  TARN_EXPORT friend bool operator==(const Components& a, const Components& b);
  /// The components still to come, compared in order.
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

/// The components of a path as `OsStr`s ("/", "..", names), from both
/// ends; `Path::iter` makes one.
class TARN_EXPORT Iter : public core::iter::Iterator<Iter> {
 public:
  /// A copy can walk again.
  static constexpr bool multi_pass = true;
  /// The texts of `c`'s components.
  explicit Iter(Components c) : inner_(c) {}
  /// The next component's text from the front.
  Option<OsStr> next() {
    Option<Component> c = inner_.next();
    if (c.is_none()) return None;
    return Some(c->as_os_str());
  }
  /// The next component's text from the back.
  Option<OsStr> next_back() {
    Option<Component> c = inner_.next_back();
    if (c.is_none()) return None;
    return Some(c->as_os_str());
  }
  /// The path of the components still to come.
  inline Path as_path() const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Components inner_;
};

class Ancestors;
class Display;
class PathBuf;

/// The error of `Path::strip_prefix`: the path does not start with the
/// base. Displays as "prefix not found".
struct TARN_EXPORT StripPrefixError {
  /// "prefix not found".
  Str description() const { return "prefix not found"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str("prefix not found"); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("StripPrefixError").field(Unit{}).finish();
  }
  /// All are equal.
  friend bool operator==(StripPrefixError, StripPrefixError) { return true; }
};

/// A borrowed path: any bytes, not necessarily UTF-8, viewed like a string
/// view (it must not outlive what it was made from). Made implicitly from
/// literals, `Str`, `String`, `OsStr`, `OsString`, `PathBuf`, C++ strings
/// and `std::filesystem::path`, so every function taking a `Path` takes
/// those. The bytes are never normalised; structure is found by
/// `components`, so "a//b", "a/./b" and "a/b/" compare, hash and order as
/// "a/b" (but "a/../b" does not: ".." is kept). Prints with `display()`;
/// `{:?}` shows the quoted, escaped bytes.
/// @snippet path.cpp path
class TARN_EXPORT Path {
 public:
  /// The empty path.
  constexpr Path() = default;
  /// The bytes of `s`.
  Path(OsStr s) : inner_(s.as_bytes()) {}
  /// The bytes of `s`.
  Path(Str s) : inner_(s.as_bytes()) {}
  /// The bytes of `s`, borrowed.
  Path(const OsString& s) : inner_(s.as_bytes()) {}
  /// The bytes of `s`, borrowed.
  Path(const String& s) : inner_(s.as_bytes()) {}
  /// A literal: every byte but the final NUL, interior ones included (a
  /// file-system call then fails with `InvalidInput`).
  template <usize N>
  Path(const char (&lit)[N]) : inner_(reinterpret_cast<const u8*>(lit), N - 1) {}
  /// A C++ string's or string view's bytes as they are (a path need not be
  /// UTF-8), borrowed.
  template <core::str::CxxString S>
  Path(const S& s) : inner_(reinterpret_cast<const u8*>(s.data()), s.size()) {}
  /// The native bytes of a `std::filesystem::path`, borrowed.
  template <class P>
    requires requires(const P& p) {
      typename P::format;
      requires core::str::CxxString<::std::remove_cvref_t<decltype(p.native())>>;
    }
  Path(const P& p) : Path(p.native()) {}
  /// `Path(s)`, spelled as a function: `Path::new_("a/b")`.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  static Path new_(const T& s) {
    return Path(s);
  }
  /// To a C++ view such as `std::string_view` of the same bytes.
  template <core::str::CxxString S>
    requires(::std::is_trivially_copyable_v<S> && ::std::is_constructible_v<S, const char*, usize>)
  operator S() const {
    return S(reinterpret_cast<const char*>(inner_.ptr), inner_.len());
  }
  /// The path of exactly the bytes `b`.
  static Path from_bytes(Bytes b) {
    Path p;
    p.inner_ = b;
    return p;
  }

  /// The bytes as an `OsStr`.
  OsStr as_os_str() const { return OsStr::from_bytes(inner_); }
  /// The bytes.
  Bytes as_bytes() const { return inner_; }
  /// The path as text; none when it is not UTF-8.
  Option<Str> to_str() const { return as_os_str().to_str(); }
  /// The path as text, each invalid sequence replaced by U+FFFD (borrowed
  /// when it is already UTF-8).
  Cow<Str> to_string_lossy() const { return as_os_str().to_string_lossy(); }
  /// An owned copy.
  inline PathBuf to_path_buf() const;
  /// A value that prints the path with `{}`, invalid UTF-8 as U+FFFD:
  /// `tarn::println("{}", p.display())`.
  inline Display display() const;

  /// Starts with "/".
  bool is_absolute() const { return inner_.len() != 0 && inner_.ptr[0] == '/'; }
  /// Starts with "/" (the same as `is_absolute` here).
  bool has_root() const { return is_absolute(); }
  /// Does not start with "/".
  bool is_relative() const { return !is_absolute(); }

  /// The components: an optional root or leading ".", then ".." and names;
  /// repeated separators and other "." pieces are skipped.
  Components components() const { return Components(inner_); }
  /// The components as `OsStr`s.
  Iter iter() const { return Iter(components()); }
  /// The path, its parent, its parent's parent, ... up to the root or the
  /// empty path.
  inline Ancestors ancestors() const;
  /// The path without its last component ("a/b" gives "a", "a" gives "");
  /// none for "/" and the empty path. A last ".." is removed like a name,
  /// not resolved.
  Option<Path> parent() const;
  /// The last component when it is a name; none when it is "..", the root,
  /// or there is none ("a/b/" and "a/b/." give "b").
  Option<OsStr> file_name() const;
  /// The file name without its extension: the part before the last dot
  /// ("a.tar.gz" gives "a.tar"); the whole name when it has no dot or only a
  /// leading one (".bashrc").
  Option<OsStr> file_stem() const;
  /// The part of the file name after its last dot ("gz"; "" for "x."); none
  /// when the name has no dot, or only a leading one.
  Option<OsStr> extension() const;
  /// Whether `base`'s components are the first of this path's ("/a/bc"
  /// starts with "/a", not with "/a/b").
  bool starts_with(Path base) const;
  /// Whether `child`'s components are the last of this path's.
  bool ends_with(Path child) const;
  /// The rest of the path after the components of `base` ("/a/b/c" less "/a"
  /// is "b/c"); a `StripPrefixError` when it does not start with `base`.
  Result<Path, StripPrefixError> strip_prefix(Path base) const;
  /// A copy with `p` pushed (see `PathBuf::push`): "a".join("b") is "a/b",
  /// and an absolute `p` replaces the whole path.
  inline PathBuf join(Path p) const;
  /// A copy with the file name replaced (see `PathBuf::set_file_name`).
  inline PathBuf with_file_name(OsStr name) const;
  /// A copy with the extension replaced (see `PathBuf::set_extension`).
  inline PathBuf with_extension(OsStr ext) const;
  /// `with_file_name` with a literal, text or owned string as the name.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_file_name(const T& name) const;
  /// `with_extension` with a literal, text or owned string as the extension.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_extension(const T& ext) const;

  /// `fs::metadata(path)`: follows symbolic links.
  io::Result<fs::Metadata> metadata() const;
  /// `fs::symlink_metadata(path)`.
  io::Result<fs::Metadata> symlink_metadata() const;
  /// `fs::canonicalize(path)`: the absolute path with every link resolved.
  io::Result<PathBuf> canonicalize() const;
  /// `fs::read_link(path)`.
  io::Result<PathBuf> read_link() const;
  /// `fs::read_dir(path)`.
  io::Result<fs::ReadDir> read_dir() const;
  /// Whether `metadata` succeeds; any error, whatever its kind (also
  /// `PermissionDenied`), counts as "no".
  bool exists() const;
  /// Exists and is a regular file (after following links); any error is "no".
  bool is_file() const;
  /// Exists and is a directory (after following links); any error is "no".
  bool is_dir() const;

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }

  /// The same components: "a//b" equals "a/b".
  friend bool operator==(Path a, Path b) {
    if (a.inner_ == b.inner_) return true;
    return a.components() == b.components();
  }
  /// By components in order.
  friend ::std::strong_ordering operator<=>(Path a, Path b) {
    return a.components() <=> b.components();
  }
  /// Hashes component by component, as equality compares: "a//b" and "a/b"
  /// hash alike.
  template <class H>
  void hash(H& state) const {
    Components c = components();
    while (auto part = c.next()) core::hash::hash(part->as_os_str(), state);
  }

  /// `for (tarn::ffi::OsStr part : path)` walks `iter()`.
  core::iter::Cursor<Iter> begin() const { return iter().begin(); }
  /// The end marker of the range-for form.
  core::iter::End end() const { return {}; }

 private:
  Bytes inner_;
};

}  // namespace tarn::std::path

namespace tarn::core::fmt {
/// `{:?}` of a `State`: its name.
template <>
struct Debug<::tarn::std::path::State> {
  /// Writes the name.
  static Result fmt(const ::tarn::std::path::State& s, Formatter& f) {
    return f.write_str(::tarn::std::path::state_name(s));
  }
};
}  // namespace tarn::core::fmt

namespace tarn::alloc::boxed {

/// An owned `Path` in a block of exactly its length (no block when empty):
/// `PathBuf::into_boxed_path` makes one.
template <>
class Box<::tarn::std::path::Path> {
 public:
  /// The empty path.
  Box() = default;
  /// Takes over the bytes of `b`.
  explicit Box(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  /// A copy of `p`.
  static Box from(::tarn::std::path::Path p) {
    return Box(Vec<u8>::from_slice(p.as_bytes()).into_boxed_slice());
  }
  /// Takes the bytes over.
  Box(Box&&) = default;
  /// Takes the bytes over, freeing the old ones.
  Box& operator=(Box&&) = default;
  /// The path, borrowed.
  ::tarn::std::path::Path as_path() const {
    return ::tarn::std::path::Path::from_bytes(Bytes(inner_.begin(), inner_.len()));
  }
  /// The path, borrowed.
  ::tarn::std::path::Path operator*() const { return as_path(); }
  /// The path, borrowed.
  operator ::tarn::std::path::Path() const { return as_path(); }
  /// Gives up the bytes.
  Box<u8[]> into_bytes() { return static_cast<Box<u8[]>&&>(inner_); }
  /// A `PathBuf` of the same block, without copying.
  inline ::tarn::std::path::PathBuf into_path_buf();
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_path().fmt_debug(f); }

 private:
  Box<u8[]> inner_;
};


}  // namespace tarn::alloc::boxed

namespace tarn::std::path {

/// @private
// On this platform there is never a prefix.
inline Option<Prefix> parse_prefix(Bytes) { return None; }

inline Path Component::as_path() const { return Path(as_os_str()); }
inline Path Iter::as_path() const { return inner_.as_path(); }

/// The path, then its parent, and so on up to the root or the empty path:
/// "a/b" gives "a/b", "a", "". Made by `Path::ancestors`.
/// @snippet path.cpp ancestors
class Ancestors : public core::iter::Iterator<Ancestors> {
 public:
  /// A copy can walk again.
  static constexpr bool multi_pass = true;
  /// The ancestors of `p`, starting with `p`.
  explicit Ancestors(Path p) : next_(Some(p)) {}
  /// The next path; none after the last.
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

/// A path as text for the format templates, made by `Path::display`: `{}`
/// writes it with each invalid UTF-8 sequence as U+FFFD (width and
/// alignment apply only to a path that is valid UTF-8), `{:?}` as the
/// path's own `{:?}`.
class Display {
 public:
  /// Prints `p`.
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

/// An owned, growable path: `push`, `pop`, `set_file_name` and
/// `set_extension` change it, and it converts implicitly to `Path`, so it
/// has all of `Path`'s queries. Move-only: `clone()` copies.
/// @snippet path.cpp path_buf
class TARN_EXPORT PathBuf {
 public:
  /// The empty path.
  PathBuf() = default;
  /// The empty path.
  static PathBuf new_() { return PathBuf(); }
  /// The empty path with room for `n` bytes.
  static PathBuf with_capacity(usize n) { return PathBuf(OsString::with_capacity(n)); }
  /// Takes over the bytes of `s`.
  explicit PathBuf(OsString s) : inner_(static_cast<OsString&&>(s)) {}
  /// A copy of `p`, as `PathBuf::from(p)`.
  explicit PathBuf(Path p) : PathBuf(from(p)) {}
  /// Takes over `s` (an owned string is taken over, a named one is copied).
  static PathBuf from(OsString&& s) { return PathBuf(static_cast<OsString&&>(s)); }
  /// Takes over `s`.
  static PathBuf from(String&& s) { return PathBuf(OsString::from(static_cast<String&&>(s))); }
  /// A copy of `s`.
  static PathBuf from(const OsString& s) { return from(Path(s)); }
  /// A copy of `s`.
  static PathBuf from(const String& s) { return from(Path(s)); }
  /// A copy of `s`.
  static PathBuf from(Str s) { return from(Path(s)); }
  /// A copy of a literal.
  template <usize N>
  static PathBuf from(const char (&lit)[N]) {
    return from(Path(lit));
  }
  /// A copy of `p`.
  static PathBuf from(Path p) { return PathBuf(OsString::from_vec(Vec<u8>::from_slice(p.as_bytes()))); }
  /// A copy of a `std::string`, `std::string_view` or `std::filesystem::path`.
  template <class T>
    requires(!::std::is_convertible_v<const T&, Str> && !::std::is_same_v<T, Path> &&
             ::std::is_constructible_v<Path, const T&>)
  static PathBuf from(const T& s) {
    return from(Path(s));
  }
  /// Takes the boxed path's block as it is.
  static inline PathBuf from(Box<Path> p);
  /// Move-only: copy with `clone()`.
  PathBuf(const PathBuf&) = delete;  // move-only: copy with .clone()
  /// Takes the bytes over.
  PathBuf(PathBuf&&) = default;
  /// Takes the bytes over, freeing the old ones.
  PathBuf& operator=(PathBuf&&) = default;
  /// A copy.
  PathBuf clone() const { return PathBuf(inner_.clone()); }

  /// The path, borrowed.
  Path as_path() const { return Path::from_bytes(inner_.as_bytes()); }
  /// The path, borrowed: a `PathBuf` goes wherever a `Path` does.
  operator Path() const { return as_path(); }
  /// To a C++ view such as `std::string_view` of the same bytes.
  template <core::str::CxxString S>
    requires(::std::is_trivially_copyable_v<S> && ::std::is_constructible_v<S, const char*, usize>)
  operator S() const {
    return as_path();
  }
  /// The bytes as an `OsStr`.
  OsStr as_os_str() const { return inner_.as_os_str(); }
  /// The bytes.
  Bytes as_bytes() const { return inner_.as_bytes(); }
  /// Gives up the bytes as an `OsString`.
  OsString into_os_string() { return static_cast<OsString&&>(inner_); }
  /// The bytes it has room for.
  usize capacity() const { return inner_.capacity(); }
  /// Empties it, keeping the room.
  void clear() { inner_.clear(); }
  /// Makes room for `n` more bytes, growing as a vector does.
  void reserve(usize n) { inner_.reserve(n); }
  /// Makes room for exactly `n` more bytes.
  void reserve_exact(usize n) { inner_.reserve_exact(n); }
  /// Gives back the room beyond the length.
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  /// Shrinks the room to `min` bytes or the length, whichever is larger.
  /// Panics "Tried to shrink to a larger capacity" when `min` exceeds the
  /// capacity.
  void shrink_to(usize min, const Location& loc = Location::caller());

  /// Appends `p` after a "/" (added unless the path is empty or ends with
  /// one). An absolute `p` replaces the whole path. `p` may view this path.
  void push(Path p);
  /// Truncates to `parent()`; false (and no change) when there is no parent.
  bool pop();
  /// Replaces the file name with `name` (after `pop`, when there is a file
  /// name), else appends it as `push` does.
  void set_file_name(OsStr name);
  /// Replaces the extension with `ext` ("a.txt" with "md" is "a.md"), or
  /// adds it; an empty `ext` removes the extension. False, and no change,
  /// when there is no file name.
  bool set_extension(OsStr ext);
  /// `set_file_name` with a literal, text or owned string.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  void set_file_name(const T& name) {
    set_file_name(Path(name).as_os_str());
  }
  /// `set_extension` with a literal, text or owned string.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  bool set_extension(const T& ext) {
    return set_extension(Path(ext).as_os_str());
  }
  /// The path in a block of exactly its length; an empty path owns no block.
  inline Box<Path> into_boxed_path();

  /// As `Path::to_str`.
  Option<Str> to_str() const { return as_path().to_str(); }
  /// As `Path::to_string_lossy`.
  Cow<Str> to_string_lossy() const { return as_path().to_string_lossy(); }
  /// A copy.
  PathBuf to_path_buf() const { return clone(); }
  /// As `Path::display`.
  Display display() const { return as_path().display(); }
  /// As `Path::is_absolute`.
  bool is_absolute() const { return as_path().is_absolute(); }
  /// As `Path::has_root`.
  bool has_root() const { return as_path().has_root(); }
  /// As `Path::is_relative`.
  bool is_relative() const { return as_path().is_relative(); }
  /// As `Path::components`.
  Components components() const { return as_path().components(); }
  /// As `Path::iter`.
  Iter iter() const { return as_path().iter(); }
  /// As `Path::ancestors`.
  Ancestors ancestors() const { return as_path().ancestors(); }
  /// As `Path::parent`.
  Option<Path> parent() const { return as_path().parent(); }
  /// As `Path::file_name`.
  Option<OsStr> file_name() const { return as_path().file_name(); }
  /// As `Path::file_stem`.
  Option<OsStr> file_stem() const { return as_path().file_stem(); }
  /// As `Path::extension`.
  Option<OsStr> extension() const { return as_path().extension(); }
  /// As `Path::starts_with`.
  bool starts_with(Path base) const { return as_path().starts_with(base); }
  /// As `Path::ends_with`.
  bool ends_with(Path child) const { return as_path().ends_with(child); }
  /// As `Path::strip_prefix`.
  Result<Path, StripPrefixError> strip_prefix(Path base) const { return as_path().strip_prefix(base); }
  /// As `Path::join`.
  PathBuf join(Path p) const { return as_path().join(p); }
  /// As `Path::with_file_name`.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_file_name(const T& name) const {
    return as_path().with_file_name(Path(name).as_os_str());
  }
  /// As `Path::with_extension`.
  template <class T>
    requires ::std::is_constructible_v<Path, const T&>
  PathBuf with_extension(const T& ext) const {
    return as_path().with_extension(Path(ext).as_os_str());
  }
  /// As `Path::metadata`.
  io::Result<fs::Metadata> metadata() const;
  /// As `Path::symlink_metadata`.
  io::Result<fs::Metadata> symlink_metadata() const;
  /// As `Path::canonicalize`.
  io::Result<PathBuf> canonicalize() const { return as_path().canonicalize(); }
  /// As `Path::read_link`.
  io::Result<PathBuf> read_link() const { return as_path().read_link(); }
  /// As `Path::read_dir`.
  io::Result<fs::ReadDir> read_dir() const;
  /// As `Path::exists`.
  bool exists() const { return as_path().exists(); }
  /// As `Path::is_file`.
  bool is_file() const { return as_path().is_file(); }
  /// As `Path::is_dir`.
  bool is_dir() const { return as_path().is_dir(); }
  /// `for (tarn::ffi::OsStr part : buf)` walks `iter()`.
  core::iter::Cursor<Iter> begin() const { return iter().begin(); }
  /// The end marker of the range-for form.
  core::iter::End end() const { return {}; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_path().fmt_debug(f); }
  /// Hashes as `Path` does.
  template <class H>
  void hash(H& state) const {
    as_path().hash(state);
  }
  /// As `Path` compares.
  friend bool operator==(const PathBuf& a, const PathBuf& b) { return a.as_path() == b.as_path(); }
  /// As `Path` compares.
  friend bool operator==(const PathBuf& a, Path b) { return a.as_path() == b; }
  /// As `Path` orders.
  friend auto operator<=>(const PathBuf& a, const PathBuf& b) { return a.as_path() <=> b.as_path(); }
  /// As `Path` orders.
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
/// `with_file_name` with a literal, text or owned string as the name.
template <class T>
  requires ::std::is_constructible_v<Path, const T&>
PathBuf Path::with_file_name(const T& name) const {
  return with_file_name(Path(name).as_os_str());
}
/// `with_extension` with a literal, text or owned string as the extension.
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
