// `Str`: a borrowed view of UTF-8 text (pointer and byte length). The type is
// spelled `Str` beside the module `core::str`.
#pragma once

#include <compare>
#include <concepts>
#include <type_traits>

#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::panic {
struct Location;
}

namespace tarn::core::str {

/// A C++ standard string (`std::string`, `std::string_view`), recognised by
/// its shape so that this header needs no standard one.
template <class S>
concept CxxString = requires(const S& s) {
  typename S::traits_type;
  { s.data() } -> ::std::convertible_to<const char*>;
  { s.size() } -> ::std::convertible_to<usize>;
} && ::std::is_same_v<typename S::value_type, char>;

struct Str;
/// The bytes as text. Panics "a C++ string is not UTF-8: {error}" (the
/// text of the `Utf8Error`) naming `loc` when they are not UTF-8.
TARN_EXPORT Str checked_cxx(const char* p, usize n, const panic::Location& loc);

/// A borrowed view of UTF-8 text: a pointer and a length in bytes, like
/// `std::string_view`, but always valid UTF-8. Offsets are byte offsets; one
/// that falls inside a character is refused where it matters (see
/// `str::slice`). A literal converts; a C++ string converts explicitly and is
/// checked. The text operations are members (`s.trim()`, `s.split(",")`,
/// `s.find("x")`), each also a free function in `tarn::str`.
/// @snippet str.cpp str
struct Str {
  /// The first byte; kept as `const char*` so that literals build constant
  /// views. Use `data()`.
  const char* ptr_ = "";
  /// The length in bytes. Use `len()`.
  usize len_ = 0;

  /// The empty text.
  constexpr Str() = default;
  /// `n` bytes at `p`, which must be UTF-8 (not checked: `str::from_utf8`
  /// checks).
  constexpr Str(const char* p, usize n) : ptr_(p), len_(n) {}
  /// `n` bytes at `p`, which must be UTF-8 (not checked).
  Str(const u8* p, usize n) : ptr_(reinterpret_cast<const char*>(p)), len_(n) {}
  /// A string literal, without its terminating NUL: `Str s = "text";`. Also
  /// when the literal is passed on first, as containers and pairs do
  /// (`BTreeMap<int, Str> m = {{3, "c"}};`): any `const char` array is taken
  /// whole but for its last byte, as a literal is.
  template <usize N>
  constexpr Str(const char (&lit)[N]) : ptr_(lit), len_(N - 1) {}
  /// A `char` buffer's text: up to its first NUL, or all of it. Panics "a C++
  /// string is not UTF-8: {error}" naming the caller's line when that text is
  /// not UTF-8.
  template <usize N, class L = panic::Location>
    requires ::std::same_as<L, panic::Location>  // `Str(buf, n)` stays the sized form
  Str(char (&buf)[N], const L& loc = L::caller()) : Str(checked_cxx(buf, c_len(buf, N), loc)) {}

  /// A C++ string's bytes, checked. Panics "a C++ string is not UTF-8:
  /// {error}" naming the caller's line when they are not UTF-8
  /// (`str::from_utf8` is the fallible form).
  template <CxxString S, class L = panic::Location>
  explicit Str(const S& s, const L& loc = L::caller()) : Str(checked_cxx(s.data(), s.size(), loc)) {}
  /// To a C++ view such as `std::string_view` (not to owning strings, which
  /// are built explicitly from the view).
  template <CxxString S>
    requires(::std::is_trivially_copyable_v<S> && ::std::is_constructible_v<S, const char*, usize>)
  constexpr operator S() const {
    return S(ptr_, len_);
  }

  /// Internal: the length of the text in an n-byte buffer, up to a NUL.
  static constexpr usize c_len(const char* s, usize n) {
    usize i = 0;
    while (i < n && s[i] != 0) ++i;
    return i;
  }
  /// The bytes at `s` up to its first NUL, which must be UTF-8 (not
  /// checked). O(n).
  static constexpr Str from_c(const char* s) {
    usize n = 0;
    while (s[n]) ++n;
    return Str(s, n);
  }
  /// The bytes as text; they must be UTF-8 (not checked: `str::from_utf8`
  /// checks).
  static Str from_utf8_unchecked(Bytes b) { return Str(b.ptr, b.len_); }

  /// The length in bytes (not characters: `chars().count()` counts those).
  constexpr usize len() const { return len_; }
  /// Whether the text has no bytes.
  constexpr bool is_empty() const { return len_ == 0; }
  /// The first byte's address.
  const u8* as_ptr() const { return reinterpret_cast<const u8*>(ptr_); }
  /// The bytes.
  Bytes as_bytes() const { return Bytes(as_ptr(), len_); }
  /// The first byte's address as `const char*`, for C++ and C interfaces (no
  /// NUL follows).
  constexpr const char* data() const { return ptr_; }
  /// The first byte, for range-for over the bytes as `char`.
  constexpr const char* begin() const { return ptr_; }
  /// Past the last byte.
  constexpr const char* end() const { return ptr_ + len_; }

  /// Whether byte offset `i` starts a character or is the end: true at 0, at
  /// the length, and before any byte that does not continue a sequence;
  /// false past the end.
  constexpr bool is_char_boundary(usize i) const {
    if (i == 0 || i == len_) return true;
    if (i > len_) return false;
    return (static_cast<u8>(ptr_[i]) & 0xC0) != 0x80;
  }

  /// The bytes `begin` to `end` (exclusive) as text. A bound out of range,
  /// reversed or inside a character panics naming the caller's line: "byte
  /// index 10 is out of bounds of `héllo`", "begin <= end (3 <= 1) when
  /// slicing `héllo`" or "byte index 2 is not a char boundary; it is inside
  /// 'é' (bytes 1..3) of `héllo`". `get` returns None instead.
  /// @snippet str.cpp slice
  template <class L = panic::Location>
  [[nodiscard]] auto slice(usize begin, usize end, const L& loc = L::caller()) const;
  /// The text from byte `begin` on; panics as `slice` does.
  template <class L = panic::Location>
  [[nodiscard]] auto slice_from(usize begin, const L& loc = L::caller()) const;
  /// The text before byte `end`; panics as `slice` does.
  template <class L = panic::Location>
  [[nodiscard]] auto slice_to(usize end, const L& loc = L::caller()) const;
  /// `Option<Str>`: the bytes `begin` to `end` as text, or None when a bound
  /// is out of range, reversed or inside a character.
  [[nodiscard]] inline auto get(usize begin, usize end) const;

  /// Whether every byte is ASCII (below 0x80).
  constexpr bool is_ascii() const {
    for (usize i = 0; i < len_; ++i)
      if (static_cast<u8>(ptr_[i]) >= 0x80) return false;
    return true;
  }

  // The text operations. Those that only view the text are defined with the
  // patterns (tarn/core/str/ops.hpp), those that make a `String` with it
  // (tarn/alloc/str.hpp); the umbrella headers bring both. A pattern is a
  // character (`U'ö'`, an ASCII `','`), a text (a literal, `Str`, `String`,
  // a C++ string), a set of characters (a `Char` array such as `U" ,;"`, or
  // `Slice<const Char>`) or a predicate `Char -> bool`.

  /// The text without leading and trailing white space (Unicode White_Space).
  /// @snippet str.cpp trim
  [[nodiscard]] inline auto trim() const;
  /// The text without leading white space.
  [[nodiscard]] inline auto trim_start() const;
  /// The text without trailing white space.
  [[nodiscard]] inline auto trim_end() const;
  /// The text with every match of `p` at either end removed, as often as it
  /// matches: `Str("xxaxx").trim("x")` is "a". An empty text pattern removes
  /// nothing.
  template <class P>
  [[nodiscard]] auto trim(const P& p) const;
  /// The text with every leading match of `p` removed.
  template <class P>
  [[nodiscard]] auto trim_start(const P& p) const;
  /// The text with every trailing match of `p` removed.
  template <class P>
  [[nodiscard]] auto trim_end(const P& p) const;
  /// `Option<Str>`: the text after a leading match of `p`, or None when it
  /// does not start with one (one match only, unlike `trim_start`).
  /// @snippet str.cpp strip
  template <class P>
  [[nodiscard]] auto strip_prefix(const P& p) const;
  /// `Option<Str>`: the text before a trailing match of `p`, or None.
  template <class P>
  [[nodiscard]] auto strip_suffix(const P& p) const;

  /// Whether `p` matches at the start.
  template <class P>
  [[nodiscard]] auto starts_with(const P& p) const;
  /// Whether `p` matches at the end.
  template <class P>
  [[nodiscard]] auto ends_with(const P& p) const;
  /// Whether `p` matches anywhere (an empty text always does).
  template <class P>
  [[nodiscard]] auto contains(const P& p) const;
  /// `Option<usize>`: the byte offset of the first match of `p`. A text
  /// pattern is found with the Two-Way search: O(n + m), no allocation.
  template <class P>
  [[nodiscard]] auto find(const P& p) const;
  /// `Option<usize>`: the byte offset of the last match of `p`.
  template <class P>
  [[nodiscard]] auto rfind(const P& p) const;

  /// The pieces between the matches of `p`, front to back (a,b,,c split at
  /// commas gives four pieces, the third empty; an empty text gives one empty
  /// piece). An iterator (`Option<Str> next()`, and `next_back()`) and a C++
  /// range.
  /// @snippet str.cpp split
  template <class P>
  [[nodiscard]] auto split(P&& p) const;
  /// The pieces of `split`, back to front. A text pattern is searched from
  /// the back, so overlapping matches may cut differently than `split` does.
  template <class P>
  [[nodiscard]] auto rsplit(P&& p) const;
  /// At most `n` pieces from the front; the last is the rest of the text,
  /// matches and all. `n` = 0 gives none.
  template <class P>
  [[nodiscard]] auto splitn(usize n, P&& p) const;
  /// At most `n` pieces from the back; the last is the rest at the front.
  /// @snippet str.cpp splitn
  template <class P>
  [[nodiscard]] auto rsplitn(usize n, P&& p) const;
  /// The pieces of `split` without a final empty piece: each match ends a
  /// piece, as "\n" ends lines.
  template <class P>
  [[nodiscard]] auto split_terminator(P&& p) const;
  /// The pieces of `split_terminator`, back to front.
  template <class P>
  [[nodiscard]] auto rsplit_terminator(P&& p) const;
  /// `Option<Halves>`: the text before the first match of `p` (`head`) and
  /// after it (`tail`), or None without a match.
  /// @snippet str.cpp split_once
  template <class P>
  [[nodiscard]] auto split_once(const P& p) const;
  /// `Option<Halves>`: the same around the last match.
  template <class P>
  [[nodiscard]] auto rsplit_once(const P& p) const;
  /// The non-empty pieces between runs of white space, from either end.
  [[nodiscard]] inline auto split_whitespace() const;
  /// The lines, without their "\n" or "\r\n" endings; a last line needs no
  /// ending, and an ending at the very end starts no empty line.
  [[nodiscard]] inline auto lines() const;

  /// The matches of `p` themselves (`Str`), front to back; matches never
  /// overlap.
  template <class P>
  [[nodiscard]] auto matches(P&& p) const;
  /// The matches of `p`, searched from the back.
  template <class P>
  [[nodiscard]] auto rmatches(P&& p) const;
  /// The matches of `p` with their byte offsets (`IndexedMatch`: `index`,
  /// `text`), front to back.
  /// @snippet str.cpp matches
  template <class P>
  [[nodiscard]] auto match_indices(P&& p) const;
  /// The matches with their offsets, searched from the back.
  template <class P>
  [[nodiscard]] auto rmatch_indices(P&& p) const;

  /// The characters (`Char`), from either end.
  [[nodiscard]] inline auto chars() const;
  /// The characters with the byte offset where each starts (`IndexedChar`:
  /// `index`, `ch`), from either end.
  [[nodiscard]] inline auto char_indices() const;
  /// The bytes (`u8`), from either end; it knows its `len()`.
  [[nodiscard]] inline auto bytes() const;

  /// Whether `other` (a text) is equal up to the case of ASCII letters;
  /// other characters compare byte for byte.
  template <class T>
  [[nodiscard]] auto eq_ignore_ascii_case(const T& other) const;

  /// A new `String` in full Unicode lowercase, with capital sigma written as
  /// final sigma at the end of a word. Needs `<tarn/alloc/string.hpp>`.
  [[nodiscard]] inline auto to_lowercase() const;
  /// A new `String` in full Unicode uppercase; may be longer than the text
  /// ("ß" becomes "SS").
  [[nodiscard]] inline auto to_uppercase() const;
  /// A new `String` with the ASCII letters lowercased; other characters are
  /// copied as they are.
  [[nodiscard]] inline auto to_ascii_lowercase() const;
  /// A new `String` with the ASCII letters uppercased.
  [[nodiscard]] inline auto to_ascii_uppercase() const;
  /// A new `String` with every match of `from` replaced by the text `to`.
  /// @snippet str.cpp replace
  template <class P, class T>
  [[nodiscard]] auto replace(const P& from, const T& to) const;
  /// A new `String` with the first `n` matches of `from` replaced by `to`.
  template <class P, class T>
  [[nodiscard]] auto replacen(const P& from, const T& to, usize n) const;
  /// A new `String` holding the text `n` times. Panics "capacity overflow"
  /// when the length would not fit in a `usize`.
  [[nodiscard]] inline auto repeat(usize n) const;

  /// Byte equality.
  friend constexpr bool operator==(Str a, Str b) {
    if (a.len_ != b.len_) return false;
    // At run time the C library's compare, which takes whole vectors: map
    // lookups compare keys that are equal up to the last byte.
    if (!::std::is_constant_evaluated()) return a.len_ == 0 || __builtin_memcmp(a.ptr_, b.ptr_, a.len_) == 0;
    for (usize i = 0; i < a.len_; ++i)
      if (a.ptr_[i] != b.ptr_[i]) return false;
    return true;
  }
  /// Byte equality with a C++ string; no UTF-8 check is needed for that.
  template <CxxString S>
  friend constexpr bool operator==(Str a, const S& b) {
    return a == Str(b.data(), b.size());
  }
  /// Byte order: unsigned bytes compared in turn, a prefix first. For UTF-8
  /// this is also the order of the code points.
  friend constexpr ::std::strong_ordering operator<=>(Str a, Str b) {
    usize n = a.len_ < b.len_ ? a.len_ : b.len_;
    for (usize i = 0; i < n; ++i) {
      u8 x = static_cast<u8>(a.ptr_[i]), y = static_cast<u8>(b.ptr_[i]);
      if (x != y) return x <=> y;
    }
    return a.len_ <=> b.len_;
  }
  /// Byte order against a C++ string.
  template <CxxString S>
  friend constexpr ::std::strong_ordering operator<=>(Str a, const S& b) {
    return a <=> Str(b.data(), b.size());
  }
};

}  // namespace tarn::core::str

namespace tarn {
using core::str::Str;
}
