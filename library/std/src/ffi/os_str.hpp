// `OsString`: owned platform text, arbitrary bytes on this platform.
#pragma once

#include "alloc/src/vec.hpp"

namespace tarn::std::ffi::os_str {

class OsString {
 public:
  OsString() = default;
  static OsString from_vec(Vec<u8> v) { return OsString(static_cast<Vec<u8>&&>(v)); }
  OsString(OsString&&) = default;
  OsString& operator=(OsString&&) = default;
  OsString clone() const { return OsString(inner_.clone()); }
  Bytes as_bytes() const { return inner_.as_slice(); }
  Vec<u8> into_vec() { return static_cast<Vec<u8>&&>(inner_); }
  usize len() const { return inner_.len(); }
  friend bool operator==(const OsString& a, const OsString& b) { return a.inner_ == b.inner_; }

 private:
  explicit OsString(Vec<u8> v) : inner_(static_cast<Vec<u8>&&>(v)) {}
  Vec<u8> inner_;
};

}  // namespace tarn::std::ffi::os_str

namespace tarn::std::ffi {
using os_str::OsString;
}
