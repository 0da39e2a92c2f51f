// Lossy conversion: the output is valid UTF-8, borrowed exactly when the
// input is valid, and equal to the maximal-subpart substitution computed
// with the reference validator.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/unit/core/str/utf8_reference.hpp"
#include "tarn/alloc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string want;
  size_t i = 0;
  while (i < size) {
    ref_utf8::Outcome o = ref_utf8::validate(data + i, size - i);
    want.append(reinterpret_cast<const char*>(data + i), o.valid_up_to);
    if (o.ok) break;
    want += "\xEF\xBF\xBD";
    i += o.valid_up_to + (o.error_len > 0 ? static_cast<size_t>(o.error_len) : size - i - o.valid_up_to);
  }
  auto cow = tarn::String::from_utf8_lossy(tarn::Bytes(data, size));
  tarn::Str s = cow.as_str();
  if (std::string(s.data(), s.len()) != want) abort();
  if (cow.is_borrowed() != ref_utf8::validate(data, size).ok) abort();
  if (tarn::core::str::from_utf8(s.as_bytes()).is_err()) abort();
  return 0;
}
