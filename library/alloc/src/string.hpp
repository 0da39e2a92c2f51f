// `String`: owned, growable UTF-8 text; a `Vec<u8>` that always holds valid
// UTF-8.
#pragma once

#include <string.h>

#include <compare>

#include "tarn/alloc/borrow.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/char_/methods.hpp"
#include "tarn/core/char_/decode.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/str/iter.hpp"
#include "tarn/core/str/lossy.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/str/ops.hpp"
#include "tarn/core/str/traits.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::alloc::string {

class String;

namespace detail {
// Never true: a refused member's static_assert fires only when it is called.
template <class... A>
inline constexpr bool view_of_temporary = false;
}  // namespace detail

/// The bytes `String::from_utf8` refused, handed back intact, and why.
/// Prints as its `Utf8Error` does.
class FromUtf8Error {
 public:
  /// The refused `bytes` and the reason.
  FromUtf8Error(Vec<u8> bytes, core::str::Utf8Error error)
      : bytes_(static_cast<Vec<u8>&&>(bytes)), error_(error) {}
  /// The refused bytes.
  Bytes as_bytes() const { return bytes_.as_slice(); }
  /// The refused vector itself, given back.
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(bytes_); }
  /// Where the bytes stopped being UTF-8.
  const core::str::Utf8Error& utf8_error() const { return error_; }
  /// The short description, "invalid utf-8".
  static Str description() { return "invalid utf-8"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Vec<u8> bytes_;
  core::str::Utf8Error error_;
};

/// `String::from_utf16` met an unpaired surrogate; prints as "invalid
/// utf-16: lone surrogate found".
struct FromUtf16Error {
  /// Nothing: the error carries no detail.
  Unit _0{};
  /// The displayed text.
  static Str message() { return "invalid utf-16: lone surrogate found"; }
  /// The short description, "invalid utf-16".
  static Str description() { return "invalid utf-16"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

/// Owned, growable UTF-8 text: a `Vec<u8>` that always holds valid UTF-8.
/// Built like a C++ string (`String s = "text"; s += other;`), compared with
/// `==` and `<=>` in byte order, joined with `+`. Move-only: `clone()`
/// copies. It has every reading member of `Str` (`s.trim()`,
/// `s.split(",")`, ...); those that return a view do not compile on a
/// temporary String, whose text would be freed first. Offsets are bytes; an
/// offset inside a character panics naming the caller's line. Growth past a
/// `usize` panics "capacity overflow". A new text dropped unused is a
/// compile warning (`s.to_uppercase();` changes nothing).
/// @snippet str.cpp string
class [[nodiscard]] String {
 public:
  /// The empty string, with no allocation.
  String() = default;
  /// Empty, with room for `n` bytes.
  static String with_capacity(usize n) { return String(Vec<u8>::with_capacity(n)); }
  /// A copy of `s`.
  static String from(Str s) { return String(Vec<u8>::from_slice(s.as_bytes())); }
  /// `String s = "text";`: a literal, or a char buffer up to its first NUL.
  /// Bytes that are not UTF-8 panic "a C++ string is not UTF-8: {error}"
  /// naming the caller's line.
  template <usize N>
  String(const char (&text)[N], const Location& loc = Location::caller())
      : String(from(core::str::checked_cxx(text, ::strnlen(text, N), loc))) {}
  /// From `std::string`, `std::string_view`: checked as above.
  template <core::str::CxxString S>
  explicit String(const S& s, const Location& loc = Location::caller())
      : String(from(core::str::checked_cxx(s.data(), s.size(), loc))) {}
  /// Takes the vector; the bytes must be UTF-8 (not checked).
  static String from_utf8_unchecked(Vec<u8> bytes) { return String(static_cast<Vec<u8>&&>(bytes)); }
  /// Takes the vector; when it is not UTF-8 the error gives it back. O(n).
  static Result<String, FromUtf8Error> from_utf8(Vec<u8> vec) {
    auto r = core::str::run_utf8_validation(vec.as_slice());
    if (r.is_err()) return Err(FromUtf8Error(static_cast<Vec<u8>&&>(vec), r.error()));
    return Ok(String(static_cast<Vec<u8>&&>(vec)));
  }
  /// Borrowed when `v` is already UTF-8, else a copy with U+FFFD for each
  /// broken sequence.
  /// @snippet str.cpp cow
  static borrow::Cow<Str> from_utf8_lossy(Bytes v);
  /// The text of UTF-16 units, or `FromUtf16Error` at an unpaired surrogate.
  static Result<String, FromUtf16Error> from_utf16(Slice<const u16> v) {
    String out = with_capacity(v.len());
    auto it = core::char_::decode_utf16(v);
    for (;;) {
      auto item = it.next();
      if (item.is_none()) break;
      if (item->is_err()) return Err(FromUtf16Error{});
      out.push(item->value());
    }
    return Ok(static_cast<String&&>(out));
  }
  /// The text of UTF-16 units, with U+FFFD for every unpaired surrogate.
  static String from_utf16_lossy(Slice<const u16> v) {
    String out = with_capacity(v.len());
    auto it = core::char_::decode_utf16(v);
    for (;;) {
      auto item = it.next();
      if (item.is_none()) break;
      out.push(item->is_ok() ? item->value() : U'\uFFFD');
    }
    return out;
  }
  /// A copy of borrowed text, spelt out; `String::from(s)` says the same.
  explicit String(Str s) : String(from(s)) {}
  /// Move-only: copy with `clone()`.
  String(const String&) = delete;  // move-only: copy with .clone()
  /// Takes the other's buffer, leaving it empty.
  String(String&&) = default;
  /// Takes the other's buffer, freeing this one's.
  String& operator=(String&&) = default;
  /// A copy.
  String clone() const { return String(vec_.clone()); }

  /// The length in bytes.
  usize len() const { return vec_.len(); }
  /// Whether the string has no bytes.
  bool is_empty() const { return vec_.is_empty(); }
  /// The bytes that fit before the buffer must grow.
  usize capacity() const { return vec_.capacity(); }
  /// A view of the text, valid until the string changes or goes.
  Str as_str() const { return Str(vec_.as_ptr(), vec_.len()); }
  /// A string passes as a view of its text.
  operator Str() const { return as_str(); }
  /// To `std::string_view`, as `Str` converts.
  template <core::str::CxxString S>
    requires ::std::is_convertible_v<Str, S>
  operator S() const {
    return as_str();
  }
  /// The bytes.
  Bytes as_bytes() const { return vec_.as_slice(); }
  /// The first byte's address.
  const u8* as_ptr() const { return vec_.as_ptr(); }
  /// The bytes as a vector, to change in place; the caller keeps them UTF-8.
  Vec<u8>& as_mut_vec() { return vec_; }
  /// The bytes, taking the buffer.
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(vec_); }

  /// Appends `s`, which may view this string's own bytes (the vector's
  /// append keeps it). Amortized O(len of s).
  void push_str(Str s) { vec_.extend_from_slice(s.as_bytes()); }
  /// Appends a character, which must be a Unicode scalar value.
  void push(Char c) {
    u8 buf[4];
    vec_.extend_from_slice(Bytes(buf, encode_utf8(c, buf)));
  }
  /// Room for at least `n` more bytes (growth doubles). Panics "capacity
  /// overflow" past a `usize`.
  void reserve(usize n) { vec_.reserve(n); }
  /// Room for exactly `n` more bytes.
  void reserve_exact(usize n) { vec_.reserve_exact(n); }
  /// Room for `n` more bytes, or the `TryReserveError` (capacity overflow or
  /// allocation failure) instead of a panic.
  Result<Unit, TryReserveError> try_reserve(usize n) { return vec_.try_reserve(n); }
  /// Frees the room past the length.
  void shrink_to_fit() { vec_.shrink_to_fit(); }
  /// Empties the string, keeping its buffer.
  void clear() { vec_.clear(); }

  // Editing in place. Byte offsets must fall on character boundaries; one
  // that does not, or lies past the end, panics at the caller's line.

  /// Inserts `c` at byte offset `at`. Panics with the slicing message ("byte
  /// index 2 is not a char boundary; it is inside ...", "byte index 14 is out
  /// of bounds of ...") naming the caller's line. O(n).
  void insert(usize at, Char c, const Location& loc = Location::caller()) {
    u8 buf[4];
    usize n = encode_utf8(c, buf);
    insert_bytes(at, buf, n, loc);
  }
  /// Inserts `s` at byte offset `at`; `s` may view this string's own bytes.
  /// Panics as `insert` does.
  void insert_str(usize at, Str s, const Location& loc = Location::caller()) {
    if (overlaps(s)) {
      String copy = from(s);
      return insert_bytes(at, copy.as_ptr(), copy.len(), loc);
    }
    insert_bytes(at, s.as_ptr(), s.len(), loc);
  }
  /// Takes out the character starting at `at`. Panics as `insert` does, and
  /// "cannot remove a char from the end of a string" at the end.
  Char remove(usize at, const Location& loc = Location::caller()) {
    check_boundary(at, loc);
    if (at == len()) core::panicking::panic("cannot remove a char from the end of a string", loc);
    const u8* p = vec_.as_ptr() + at;
    Char c = core::str::next_code_point(p);
    usize n = static_cast<usize>(p - (vec_.as_ptr() + at));
    ::memmove(vec_.as_ptr() + at, vec_.as_ptr() + at + n, len() - at - n);
    vec_.set_len(len() - n);
    return c;
  }
  /// Takes out the last character, or None when empty.
  Option<Char> pop() {
    if (is_empty()) return None;
    const u8* end = vec_.as_ptr() + len();
    Char c = core::str::next_code_point_reverse(end);
    vec_.set_len(static_cast<usize>(end - vec_.as_ptr()));
    return Some(c);
  }
  /// Keeps the characters `keep` accepts, in order. Should `keep` panic, the
  /// string holds the kept characters and then those not yet visited. O(n).
  template <class F>
  void retain(F&& keep) {
    struct Scan {
      String* s;
      usize r, w, n;
      ~Scan() {
        u8* p = s->vec_.as_ptr();
        if (r != w) ::memmove(p + w, p + r, n - r);
        s->vec_.set_len(w + (n - r));
      }
    } scan{this, 0, 0, len()};
    u8* p = vec_.as_ptr();
    while (scan.r < scan.n) {
      const u8* q = p + scan.r;
      Char c = core::str::next_code_point(q);
      usize k = static_cast<usize>(q - (p + scan.r));
      if (keep(c)) {
        if (scan.w != scan.r) ::memmove(p + scan.w, p + scan.r, k);
        scan.w += k;
      }
      scan.r += k;
    }
  }
  /// Keeps the first `n` bytes; nothing happens when `n` is past the end.
  /// Panics as `insert` does when `n` is inside a character.
  void truncate(usize n, const Location& loc = Location::caller()) {
    if (n >= len()) return;
    check_boundary(n, loc);
    vec_.set_len(n);
  }
  /// The bytes from `at` on, moved to a new string. Panics as `insert` does.
  String split_off(usize at, const Location& loc = Location::caller()) {
    check_boundary(at, loc);
    String tail = from(Str(vec_.as_ptr() + at, len() - at));
    vec_.set_len(at);
    return tail;
  }
  /// Bytes [begin, end) replaced by `with`, which may view this string.
  /// Panics with the slicing message, e.g. "begin <= end (3 <= 1) when
  /// slicing ...", naming the caller's line.
  void replace_range(usize begin, usize end, Str with, const Location& loc = Location::caller()) {
    check_range(begin, end, loc);
    if (overlaps(with)) {
      String copy = from(with);
      return splice(begin, end, copy.as_str());
    }
    splice(begin, end, with);
  }
  class Drain;
  /// Bytes [begin, end) taken out as characters; the string closes the gap
  /// when the iterator is dropped, whether or not it was run to the end.
  /// Panics as `replace_range` does.
  Drain drain(usize begin, usize end, const Location& loc = Location::caller());

  /// Lowercases the ASCII letters in place; other characters stay.
  void make_ascii_lowercase() {
    for (usize i = 0; i < len(); ++i) {
      u8& b = vec_.as_ptr()[i];
      if (b >= 'A' && b <= 'Z') b |= 0x20;
    }
  }
  /// Uppercases the ASCII letters in place.
  void make_ascii_uppercase() {
    for (usize i = 0; i < len(); ++i) {
      u8& b = vec_.as_ptr()[i];
      if (b >= 'a' && b <= 'z') b &= 0xDF;
    }
  }

  // Reading the text: each the member of `Str` of the same name (see there
  // for the patterns a member takes). Those that return a view of the text
  // are refused on a temporary String, whose text would be freed first.

  /// The text without leading and trailing white space.
  [[nodiscard]] Str trim() const& { return as_str().trim(); }
  /// The text without leading white space.
  [[nodiscard]] Str trim_start() const& { return as_str().trim_start(); }
  /// The text without trailing white space.
  [[nodiscard]] Str trim_end() const& { return as_str().trim_end(); }
  /// The text with every match of `p` at either end removed.
  template <class P>
  [[nodiscard]] auto trim(const P& p) const& {
    return as_str().trim(p);
  }
  /// The text with every leading match of `p` removed.
  template <class P>
  [[nodiscard]] auto trim_start(const P& p) const& {
    return as_str().trim_start(p);
  }
  /// The text with every trailing match of `p` removed.
  template <class P>
  [[nodiscard]] auto trim_end(const P& p) const& {
    return as_str().trim_end(p);
  }
  /// `Option<Str>`: the text after a leading match of `p`, or None.
  template <class P>
  [[nodiscard]] auto strip_prefix(const P& p) const& {
    return as_str().strip_prefix(p);
  }
  /// `Option<Str>`: the text before a trailing match of `p`, or None.
  template <class P>
  [[nodiscard]] auto strip_suffix(const P& p) const& {
    return as_str().strip_suffix(p);
  }
  /// Whether `p` matches at the start.
  template <class P>
  [[nodiscard]] bool starts_with(const P& p) const {
    return as_str().starts_with(p);
  }
  /// Whether `p` matches at the end.
  template <class P>
  [[nodiscard]] bool ends_with(const P& p) const {
    return as_str().ends_with(p);
  }
  /// Whether `p` matches anywhere.
  template <class P>
  [[nodiscard]] bool contains(const P& p) const {
    return as_str().contains(p);
  }
  /// `Option<usize>`: the byte offset of the first match of `p`.
  template <class P>
  [[nodiscard]] auto find(const P& p) const {
    return as_str().find(p);
  }
  /// `Option<usize>`: the byte offset of the last match of `p`.
  template <class P>
  [[nodiscard]] auto rfind(const P& p) const {
    return as_str().rfind(p);
  }
  /// The pieces between the matches of `p`, from either end.
  template <class P>
  [[nodiscard]] auto split(P&& p) const& {
    return as_str().split(static_cast<P&&>(p));
  }
  /// The pieces of `split`, back to front.
  template <class P>
  [[nodiscard]] auto rsplit(P&& p) const& {
    return as_str().rsplit(static_cast<P&&>(p));
  }
  /// At most `n` pieces from the front; the last is the rest of the text.
  template <class P>
  [[nodiscard]] auto splitn(usize n, P&& p) const& {
    return as_str().splitn(n, static_cast<P&&>(p));
  }
  /// At most `n` pieces from the back; the last is the rest at the front.
  template <class P>
  [[nodiscard]] auto rsplitn(usize n, P&& p) const& {
    return as_str().rsplitn(n, static_cast<P&&>(p));
  }
  /// The pieces of `split` without a final empty piece.
  template <class P>
  [[nodiscard]] auto split_terminator(P&& p) const& {
    return as_str().split_terminator(static_cast<P&&>(p));
  }
  /// The pieces of `split_terminator`, back to front.
  template <class P>
  [[nodiscard]] auto rsplit_terminator(P&& p) const& {
    return as_str().rsplit_terminator(static_cast<P&&>(p));
  }
  /// `Option<Halves>`: the text before and after the first match of `p`.
  template <class P>
  [[nodiscard]] auto split_once(const P& p) const& {
    return as_str().split_once(p);
  }
  /// `Option<Halves>`: the text before and after the last match of `p`.
  template <class P>
  [[nodiscard]] auto rsplit_once(const P& p) const& {
    return as_str().rsplit_once(p);
  }
  /// The non-empty pieces between runs of white space.
  [[nodiscard]] auto split_whitespace() const& { return as_str().split_whitespace(); }
  /// The lines, without their "\n" or "\r\n" endings.
  [[nodiscard]] auto lines() const& { return as_str().lines(); }
  /// The matches of `p`, front to back.
  template <class P>
  [[nodiscard]] auto matches(P&& p) const& {
    return as_str().matches(static_cast<P&&>(p));
  }
  /// The matches of `p`, searched from the back.
  template <class P>
  [[nodiscard]] auto rmatches(P&& p) const& {
    return as_str().rmatches(static_cast<P&&>(p));
  }
  /// The matches of `p` with their byte offsets, front to back.
  template <class P>
  [[nodiscard]] auto match_indices(P&& p) const& {
    return as_str().match_indices(static_cast<P&&>(p));
  }
  /// The matches with their byte offsets, searched from the back.
  template <class P>
  [[nodiscard]] auto rmatch_indices(P&& p) const& {
    return as_str().rmatch_indices(static_cast<P&&>(p));
  }
  /// The characters, from either end.
  [[nodiscard]] auto chars() const& { return as_str().chars(); }
  /// The characters with their byte offsets, from either end.
  [[nodiscard]] auto char_indices() const& { return as_str().char_indices(); }
  /// The bytes, from either end.
  [[nodiscard]] auto bytes() const& { return as_str().bytes(); }
  /// Whether the text equals the text `other` up to the case of ASCII letters.
  template <class T>
  [[nodiscard]] bool eq_ignore_ascii_case(const T& other) const {
    return as_str().eq_ignore_ascii_case(other);
  }
  /// Whether every byte is ASCII.
  [[nodiscard]] bool is_ascii() const { return as_str().is_ascii(); }
  /// The bytes `begin` to `end` as text; panics as `Str::slice` does, naming
  /// the caller's line.
  [[nodiscard]] Str slice(usize begin, usize end, const Location& loc = Location::caller()) const& {
    return as_str().slice(begin, end, loc);
  }
  /// The text from byte `begin` on; panics as `Str::slice` does.
  [[nodiscard]] Str slice_from(usize begin, const Location& loc = Location::caller()) const& {
    return as_str().slice_from(begin, loc);
  }
  /// The text before byte `end`; panics as `Str::slice` does.
  [[nodiscard]] Str slice_to(usize end, const Location& loc = Location::caller()) const& {
    return as_str().slice_to(end, loc);
  }
  /// `Option<Str>`: the bytes `begin` to `end` as text, or None.
  [[nodiscard]] auto get(usize begin, usize end) const& { return as_str().get(begin, end); }

  /// A new string in full Unicode lowercase (final sigma included).
  [[nodiscard]] inline String to_lowercase() const;
  /// A new string in full Unicode uppercase.
  [[nodiscard]] inline String to_uppercase() const;
  /// A copy with the ASCII letters lowercased; `make_ascii_lowercase` changes
  /// this string instead.
  [[nodiscard]] inline String to_ascii_lowercase() const;
  /// A copy with the ASCII letters uppercased.
  [[nodiscard]] inline String to_ascii_uppercase() const;
  /// A new string with every match of `from` replaced by the text `to`.
  template <class P, class T>
  [[nodiscard]] String replace(const P& from, const T& to) const;
  /// A new string with the first `n` matches of `from` replaced by `to`.
  template <class P, class T>
  [[nodiscard]] String replacen(const P& from, const T& to, usize n) const;
  /// The text `n` times. Panics "capacity overflow" past a `usize`.
  [[nodiscard]] inline String repeat(usize n) const;

  /// @cond
  // The views of a temporary String, refused with the remedy.
  template <class... A>
  static auto refuse_view() {
    static_assert(detail::view_of_temporary<A...>,
                  "this would view the text of a temporary String, freed at the end of the "
                  "statement: keep the String in a variable first");
  }
  // clang-format off
  template <class... A>
  auto trim(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto trim_start(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto trim_end(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto strip_prefix(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto strip_suffix(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto split(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto rsplit(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto splitn(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto rsplitn(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto split_terminator(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto rsplit_terminator(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto split_once(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto rsplit_once(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto split_whitespace(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto lines(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto matches(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto rmatches(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto match_indices(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto rmatch_indices(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto chars(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto char_indices(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto bytes(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto slice(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto slice_from(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto slice_to(A&&...) const&& { return refuse_view<A...>(); }
  template <class... A>
  auto get(A&&...) const&& { return refuse_view<A...>(); }
  // clang-format on
  /// @endcond

  /// Writes the UTF-8 form of `c` (a scalar value) to `out` (room for 4) and
  /// returns its length.
  static usize encode_utf8(Char c, u8* out) { return core::char_::encode_utf8_raw(c, out); }

  /// Appends `s`.
  String& operator+=(Str s) {
    push_str(s);
    return *this;
  }
  /// Appends a character.
  String& operator+=(Char c) {
    push(c);
    return *this;
  }
  /// Appends a C++ string. An operator takes no caller location, so one that
  /// is not UTF-8 panics "a C++ string is not UTF-8: {error}" here;
  /// `s += Str(cxx)` names the caller instead.
  template <core::str::CxxString S>
  String& operator+=(const S& s) {
    push_str(Str(s));
    return *this;
  }

  /// Byte equality.
  friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
  /// Byte equality with a view.
  friend bool operator==(const String& a, Str b) { return a.as_str() == b; }
  /// Byte equality with a literal (up to its first NUL).
  template <usize N>
  friend bool operator==(const String& a, const char (&b)[N]) {
    return a.as_str() == Str(b, ::strnlen(b, N));
  }
  /// Byte equality with a C++ string.
  template <core::str::CxxString S>
  friend bool operator==(const String& a, const S& b) {
    return a.as_str() == b;
  }
  /// Byte order, as for `Str`.
  friend ::std::strong_ordering operator<=>(const String& a, const String& b) { return a.as_str() <=> b.as_str(); }
  /// Byte order against a view.
  friend ::std::strong_ordering operator<=>(const String& a, Str b) { return a.as_str() <=> b; }
  /// Byte order against a literal.
  template <usize N>
  friend ::std::strong_ordering operator<=>(const String& a, const char (&b)[N]) {
    return a.as_str() <=> Str(b, ::strnlen(b, N));
  }
  /// Byte order against a C++ string.
  template <core::str::CxxString S>
  friend ::std::strong_ordering operator<=>(const String& a, const S& b) {
    return a.as_str() <=> b;
  }

  /// A new string of `a` then `b`.
  friend String operator+(const String& a, Str b) { return concat2(a.as_str(), b); }
  /// `a` with `b` appended: a temporary on the left gives its buffer to the
  /// result.
  friend String operator+(String&& a, Str b) {
    a.push_str(b);
    return static_cast<String&&>(a);
  }
  /// A new string of `a` then `b`.
  friend String operator+(const String& a, const String& b) { return concat2(a.as_str(), b.as_str()); }
  /// `a` with `b` appended, in `a`'s buffer.
  friend String operator+(String&& a, const String& b) {
    a.push_str(b.as_str());
    return static_cast<String&&>(a);
  }
  /// A new string of `a` then `b`.
  friend String operator+(Str a, const String& b) { return concat2(a, b.as_str()); }
  /// A new string of `a` then a literal. Panics "a C++ string is not UTF-8:
  /// {error}" for a buffer that is not UTF-8.
  template <usize N>
  friend String operator+(const String& a, const char (&b)[N]) {
    return concat2(a.as_str(), core::str::checked_cxx(b, ::strnlen(b, N), Location::caller()));
  }
  /// `a` with a literal appended, in `a`'s buffer.
  template <usize N>
  friend String operator+(String&& a, const char (&b)[N]) {
    a.push_str(core::str::checked_cxx(b, ::strnlen(b, N), Location::caller()));
    return static_cast<String&&>(a);
  }
  /// A new string of a literal then `b`.
  template <usize N>
  friend String operator+(const char (&a)[N], const String& b) {
    return concat2(core::str::checked_cxx(a, ::strnlen(a, N), Location::caller()), b.as_str());
  }
  /// A new string of `a` then `c`.
  friend String operator+(const String& a, Char c) {
    String out = a.clone();
    out.push(c);
    return out;
  }
  /// `a` with `c` appended, in `a`'s buffer.
  friend String operator+(String&& a, Char c) {
    a.push(c);
    return static_cast<String&&>(a);
  }

 private:
  explicit String(Vec<u8> v) : vec_(static_cast<Vec<u8>&&>(v)) {}

  static String concat2(Str a, Str b) {
    String out = with_capacity(a.len() + b.len());
    out.push_str(a);
    out.push_str(b);
    return out;
  }
  // Whether `s` views bytes of this string's buffer.
  bool overlaps(Str s) const {
    auto p = reinterpret_cast<usize>(s.data());
    auto b = reinterpret_cast<usize>(vec_.as_ptr());
    return s.len() != 0 && p >= b && p < b + vec_.capacity();
  }
  void check_boundary(usize at, const Location& loc) const {
    if (!as_str().is_char_boundary(at)) [[unlikely]]
      core::str::slice_error_fail(as_str(), at, at, loc);
  }
  void check_range(usize begin, usize end, const Location& loc) const {
    Str s = as_str();
    if (!(begin <= end && s.is_char_boundary(begin) && s.is_char_boundary(end))) [[unlikely]]
      core::str::slice_error_fail(s, begin, end, loc);
  }
  // `p` does not view this string.
  void insert_bytes(usize at, const u8* p, usize n, const Location& loc) {
    check_boundary(at, loc);
    vec_.reserve(n);
    u8* b = vec_.as_ptr();
    ::memmove(b + at + n, b + at, len() - at);
    if (n) ::memcpy(b + at, p, n);
    vec_.set_len(len() + n);
  }
  // [begin, end) becomes `with`, which does not view this string.
  void splice(usize begin, usize end, Str with) {
    usize old = end - begin, n = with.len(), tail = len() - end;
    if (n > old) vec_.reserve(n - old);
    u8* b = vec_.as_ptr();
    ::memmove(b + begin + n, b + end, tail);
    if (n) ::memcpy(b + begin, with.as_ptr(), n);
    vec_.set_len(begin + n + tail);
  }

  Vec<u8> vec_;
};

/// The characters `String::drain` takes out, from either end. Not copyable:
/// it closes the gap in its string when it goes.
class String::Drain : public core::iter::Iterator<String::Drain> {
 public:
  /// Bytes [begin, end) of `*s`, which must be character boundaries.
  Drain(String* s, usize begin, usize end)
      : s_(s), begin_(begin), end_(end), chars_(Str(s->vec_.as_ptr() + begin, end - begin)) {}
  /// Takes over the other's range; the other closes nothing.
  Drain(Drain&& o) : s_(o.s_), begin_(o.begin_), end_(o.end_), chars_(o.chars_) { o.s_ = nullptr; }
  /// Not copyable.
  Drain(const Drain&) = delete;
  /// Not copyable.
  Drain& operator=(const Drain&) = delete;
  /// Closes the gap in the string.
  ~Drain() {
    if (s_ == nullptr) return;
    u8* b = s_->vec_.as_ptr();
    usize n = s_->len();
    ::memmove(b + begin_, b + end_, n - end_);
    s_->vec_.set_len(n - (end_ - begin_));
  }
  /// The next character from the front.
  Option<Char> next() { return chars_.next(); }
  /// The next character from the back.
  Option<Char> next_back() { return chars_.next_back(); }
  /// What is still to come.
  Str as_str() const { return chars_.as_str(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("Drain").field(chars_.as_str()).finish();
  }

 private:
  String* s_;
  usize begin_, end_;
  core::str::Chars chars_;
};

inline String::Drain String::drain(usize begin, usize end, const Location& loc) {
  check_range(begin, end, loc);
  if (end > len()) core::str::slice_error_fail(as_str(), begin, end, loc);
  return Drain(this, begin, end);
}

}  // namespace tarn::alloc::string

namespace tarn::core::iter {
/// `collect<String>()`: from characters, or from pieces of text (`Str`,
/// `String`) joined.
template <>
struct FromIter<::tarn::alloc::string::String> {
  /// The string of the items of `it`.
  template <class It>
  static ::tarn::alloc::string::String from_iter(It&& it) {
    ::tarn::alloc::string::String s;
    for (auto x = it.next(); x.is_some(); x = it.next()) {
      if constexpr (::std::is_convertible_v<decltype(*x), Char>)
        s.push(*x);
      else if constexpr (::std::is_convertible_v<decltype(*x), Str>)
        s.push_str(*x);
      else
        s.push_str(x->as_str());
    }
    return s;
  }
};
}  // namespace tarn::core::iter

namespace tarn::alloc::borrow {

/// Text that is either borrowed (a `Str`) or owned (a `String`), as
/// `String::from_utf8_lossy` returns it: no copy when none is needed.
/// Prints as the text it holds. Move-only.
/// @snippet str.cpp cow
template <>
class Cow<Str> {
 public:
  /// Borrowed text.
  static Cow Borrowed(Str s) { return Cow(s); }
  /// Owned text.
  static Cow Owned(string::String s) { return Cow(static_cast<string::String&&>(s)); }
  /// Takes the other's text.
  Cow(Cow&&) = default;
  /// Takes the other's text.
  Cow& operator=(Cow&&) = default;

  /// Whether the text is borrowed.
  bool is_borrowed() const { return !owned_; }
  /// Whether the text is owned.
  bool is_owned() const { return owned_; }
  /// A view of the text.
  Str as_str() const { return owned_ ? own_.as_str() : borrowed_; }
  /// Passes as a view of the text.
  operator Str() const { return as_str(); }
  // Formats as the text it holds.
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.pad(as_str()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return core::fmt::Debug<Str>::fmt(as_str(), f); }
  /// The text as a `String`: the owned one, or a copy of the borrowed one.
  string::String into_owned() {
    if (owned_) return static_cast<string::String&&>(own_);
    return string::String::from(borrowed_);
  }

 private:
  explicit Cow(Str s) : borrowed_(s), owned_(false) {}
  explicit Cow(string::String s) : own_(static_cast<string::String&&>(s)), owned_(true) {}
  Str borrowed_;
  string::String own_;
  bool owned_;
};

}  // namespace tarn::alloc::borrow

namespace tarn::alloc::string {

inline borrow::Cow<Str> String::from_utf8_lossy(Bytes v) {
  if (core::str::run_utf8_validation(v).is_ok())
    return borrow::Cow<Str>::Borrowed(Str::from_utf8_unchecked(v));
  String out = with_capacity(v.len());
  auto it = core::str::Utf8Lossy::from_bytes(v).chunks();
  for (;;) {
    auto chunk = it.next();
    if (chunk.is_none()) break;
    if (!chunk->valid.is_empty()) out.push_str(chunk->valid);
    if (!chunk->broken.is_empty()) out.push_str("\xEF\xBF\xBD");
  }
  return borrow::Cow<Str>::Owned(static_cast<String&&>(out));
}

}  // namespace tarn::alloc::string

namespace tarn {
using alloc::borrow::Cow;
using alloc::string::String;
}

// The operations that make new text (`to_lowercase`, `replace`, ...), which
// `String`'s and `Str`'s members call: included last, so that whoever has
// `String` has them too.
#include "tarn/alloc/str.hpp"
