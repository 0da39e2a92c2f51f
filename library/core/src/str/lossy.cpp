#include "core/src/str/lossy.hpp"

namespace tarn::core::str {

// The validator already finds the maximal valid prefix and the length of
// the broken sequence after it (1 to 3 bytes; a sequence cut short by the
// end of input is broken as far as it goes), which is exactly one chunk.
Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
  const usize n = source_.len_;
  if (n == 0) return None;
  const u8* v = source_.ptr;
  auto r = run_utf8_validation(source_);
  if (r.is_ok()) {
    source_ = Bytes(v + n, 0);
    return Some(Utf8LossyChunk{Str(v, n), Bytes()});
  }
  const Utf8Error& e = r.error();
  usize valid = e.valid_up_to();
  usize broken = e.error_len().is_some() ? *e.error_len() : n - valid;
  source_ = source_.from(valid + broken);
  return Some(Utf8LossyChunk{Str(v, valid), Bytes(v + valid, broken)});
}

}  // namespace tarn::core::str
