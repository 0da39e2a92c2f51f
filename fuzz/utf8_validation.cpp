// The validator against a plain table-driven reference: same verdict, same
// valid_up_to and error_len, at any alignment of the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/unit/core/str/utf8_reference.hpp"
#include "tarn/core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t align = data[0] % 8;
  std::vector<uint8_t> buf(size - 1 + 8);
  std::memcpy(buf.data() + align, data + 1, size - 1);
  const uint8_t* p = buf.data() + align;
  size_t n = size - 1;
  ref_utf8::Outcome want = ref_utf8::validate(p, n);
  auto got = tarn::core::str::from_utf8(tarn::Bytes(p, n));
  if (got.is_ok() != want.ok) abort();
  if (!want.ok) {
    if (got.error().valid_up_to() != want.valid_up_to) abort();
    int len = got.error().error_len().is_some() ? *got.error().error_len() : -1;
    if (len != want.error_len) abort();
  }
  return 0;
}
