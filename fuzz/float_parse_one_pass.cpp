// The one-pass float parser against the full grammar-and-trim path: when the
// fast path answers, it gives the same bits for f64 and f32.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarn/core.hpp"

namespace {

namespace d2f = tarn::core::num::dec2flt;

template <class F>
void check(const std::string& s) {
  tarn::Str t(s.data(), s.size());
  tarn::Option<F> fast = d2f::detail::parse_one_pass<F>(t);
  if (fast.is_none()) return;
  d2f::parse::ParseResult pr = d2f::parse::parse_decimal(t);
  if (pr.kind != d2f::parse::ParseResult::Kind::Valid) abort();
  F want = d2f::detail::convert<F>(pr.decimal);
  if (sizeof(F) == 8 ? std::bit_cast<uint64_t>(double(*fast)) != std::bit_cast<uint64_t>(double(want))
                     : std::bit_cast<uint32_t>(float(*fast)) != std::bit_cast<uint32_t>(float(want)))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Mostly digits, points, exponents and signs, so the grammar is reached.
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = data[i];
    s += c < 200 ? char('0' + c % 10) : "..eE+-x"[c % 7];
  }
  check<double>(s);
  check<float>(s);
  return 0;
}
