// The vector UTF-8 checks at every level this processor has against the
// scalar validator: same verdict, valid_up_to and error_len, at any
// alignment. Short inputs are repeated to reach past several blocks. The
// line scan (newline and any byte outside ASCII before it) likewise.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/str/validations.hpp"

namespace str = tarn::core::str;
using tarn::core::arch::SimdLevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t align = data[0] % 64;
  size_t copies = 1 + data[1] % 8;
  data += 2;
  size -= 2;
  std::vector<uint8_t> buf(size * copies + 64);
  for (size_t c = 0; c < copies; ++c) std::memcpy(buf.data() + align + c * size, data, size);
  tarn::Bytes b(buf.data() + align, size * copies);
  auto want = str::run_utf8_validation_at(SimdLevel::Scalar, b);
  for (SimdLevel l : {SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512}) {
    if (uint8_t(l) > uint8_t(tarn::core::arch::simd_level())) break;
    auto got = str::run_utf8_validation_at(l, b);
    if (got.is_ok() != want.is_ok()) abort();
    if (!want.is_ok() && !(got.error() == want.error())) abort();
  }
  bool want_high = false;
  size_t want_at = str::find_noting_non_ascii_at(SimdLevel::Scalar, b, '\n', &want_high);
  if (uint8_t(SimdLevel::Avx2) <= uint8_t(tarn::core::arch::simd_level())) {
    bool high = false;
    if (str::find_noting_non_ascii_at(SimdLevel::Avx2, b, '\n', &high) != want_at || high != want_high) abort();
  }
  return 0;
}
