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

// A C++ standard string (`std::string`, `std::string_view`), recognised by
// its shape so that this header needs no standard one.
template <class S>
concept CxxString = requires(const S& s) {
  typename S::traits_type;
  { s.data() } -> ::std::convertible_to<const char*>;
  { s.size() } -> ::std::convertible_to<usize>;
} && ::std::is_same_v<typename S::value_type, char>;

struct Str;
// The bytes as text; panics "a C++ string is not UTF-8: {error}" at `loc`.
TARN_EXPORT Str checked_cxx(const char* p, usize n, const panic::Location& loc);

struct Str {
  // Kept as `const char*` so literals build constant `Str`s.
  const char* ptr_ = "";
  usize len_ = 0;

  constexpr Str() = default;
  // Only for text already known to be UTF-8.
  constexpr Str(const char* p, usize n) : ptr_(p), len_(n) {}
  Str(const u8* p, usize n) : ptr_(reinterpret_cast<const char*>(p)), len_(n) {}
  // String literals only: a char buffer must say its length.
  template <usize N>
  consteval Str(const char (&lit)[N]) : ptr_(lit), len_(N - 1) {}

  // A C++ string's bytes, checked: not UTF-8 is a panic naming the caller
  // (`core::str::from_utf8` is the fallible form).
  template <CxxString S, class L = panic::Location>
  explicit Str(const S& s, const L& loc = L::caller()) : Str(checked_cxx(s.data(), s.size(), loc)) {}
  // To a C++ view such as `std::string_view` (not to owning strings, which
  // are built explicitly from the view).
  template <CxxString S>
    requires(::std::is_trivially_copyable_v<S> && ::std::is_constructible_v<S, const char*, usize>)
  constexpr operator S() const {
    return S(ptr_, len_);
  }

  static constexpr Str from_c(const char* s) {
    usize n = 0;
    while (s[n]) ++n;
    return Str(s, n);
  }
  static Str from_utf8_unchecked(Bytes b) { return Str(b.ptr, b.len_); }

  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  const u8* as_ptr() const { return reinterpret_cast<const u8*>(ptr_); }
  Bytes as_bytes() const { return Bytes(as_ptr(), len_); }
  constexpr const char* data() const { return ptr_; }
  constexpr const char* begin() const { return ptr_; }
  constexpr const char* end() const { return ptr_ + len_; }

  // True at 0, at the length, and before any byte that does not continue a
  // sequence.
  constexpr bool is_char_boundary(usize i) const {
    if (i == 0 || i == len_) return true;
    if (i > len_) return false;
    return (static_cast<u8>(ptr_[i]) & 0xC0) != 0x80;
  }

  friend constexpr bool operator==(Str a, Str b) {
    if (a.len_ != b.len_) return false;
    // At run time the C library's compare, which takes whole vectors: map
    // lookups compare keys that are equal up to the last byte.
    if (!::std::is_constant_evaluated()) return a.len_ == 0 || __builtin_memcmp(a.ptr_, b.ptr_, a.len_) == 0;
    for (usize i = 0; i < a.len_; ++i)
      if (a.ptr_[i] != b.ptr_[i]) return false;
    return true;
  }
  // Byte equality with a C++ string; no UTF-8 check is needed for that.
  template <CxxString S>
  friend constexpr bool operator==(Str a, const S& b) {
    return a == Str(b.data(), b.size());
  }
  // Byte order: unsigned bytes compared in turn, a prefix first. For UTF-8
  // this is also the order of the code points.
  friend constexpr ::std::strong_ordering operator<=>(Str a, Str b) {
    usize n = a.len_ < b.len_ ? a.len_ : b.len_;
    for (usize i = 0; i < n; ++i) {
      u8 x = static_cast<u8>(a.ptr_[i]), y = static_cast<u8>(b.ptr_[i]);
      if (x != y) return x <=> y;
    }
    return a.len_ <=> b.len_;
  }
  template <CxxString S>
  friend constexpr ::std::strong_ordering operator<=>(Str a, const S& b) {
    return a <=> Str(b.data(), b.size());
  }
};

}  // namespace tarn::core::str

namespace tarn {
using core::str::Str;
}
