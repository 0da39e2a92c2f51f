// Internal (the code the platforms share): programs use the public modules, not this header.
// The byte representation of platform strings on Unix: `Slice` borrows the
// bytes, `Buf` owns them. No encoding is assumed.
#pragma once

#include "tarn/alloc/vec.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::std::sys_common::os_str_bytes {

// The quoted debug form of bytes that are mostly text: valid UTF-8 with the
// character debug escapes, each invalid byte as \xNN (uppercase).
TARN_EXPORT core::fmt::Result debug_fmt_bytestring(Bytes b, core::fmt::Formatter& f);
// Each character of valid text in its debug escape (no quotes).
TARN_EXPORT core::fmt::Result write_debug_chars(Str text, core::fmt::Formatter& f);
// The lossy UTF-8 text: each invalid sequence as U+FFFD.
TARN_EXPORT core::fmt::Result display_lossy(Bytes b, core::fmt::Formatter& f);

struct Slice {
  Bytes inner;
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return display_lossy(inner, f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return debug_fmt_bytestring(inner, f);
  }
};

struct Buf {
  Vec<u8> inner;
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return display_lossy(inner.as_slice(), f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return debug_fmt_bytestring(inner.as_slice(), f);
  }
};

}  // namespace tarn::std::sys_common::os_str_bytes
