// `Str`: a borrowed view of UTF-8 text (pointer and byte length). The type is
// spelled `Str` beside the module `core::str`.
#pragma once

#include "core/src/primitive.hpp"
#include "core/src/slice/mod.hpp"

namespace tarn::core::str {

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
    for (usize i = 0; i < a.len_; ++i)
      if (a.ptr_[i] != b.ptr_[i]) return false;
    return true;
  }
};

}  // namespace tarn::core::str

namespace tarn {
using core::str::Str;
}
