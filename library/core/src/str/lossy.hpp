// Lossy UTF-8: a view over arbitrary bytes that splits them into valid text
// and the broken sequences between, each broken part to be shown as U+FFFD.
#pragma once

#include "core/src/fmt/engine.hpp"
#include "core/src/option.hpp"
#include "core/src/str/validations.hpp"

namespace tarn::core::str {

struct Utf8LossyChunk {
  Str valid;
  Bytes broken;  // at most 3 bytes; empty only in the last chunk
};

class Utf8LossyChunksIter {
 public:
  explicit Utf8LossyChunksIter(Bytes source) : source_(source) {}
  TARN_EXPORT Option<Utf8LossyChunk> next();

 private:
  Bytes source_;
};

class Utf8Lossy {
 public:
  static Utf8Lossy from_bytes(Bytes b) { return Utf8Lossy(b); }
  static Utf8Lossy from_str(Str s) { return Utf8Lossy(s.as_bytes()); }
  Utf8LossyChunksIter chunks() const { return Utf8LossyChunksIter(bytes_); }
  Bytes as_bytes() const { return bytes_; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit Utf8Lossy(Bytes b) : bytes_(b) {}
  Bytes bytes_;
};

}  // namespace tarn::core::str
