// Integer parsing against std::from_chars: the valid prefix decides
// overflow, then the first byte that is not a digit is an invalid digit.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "tarn/core.hpp"

namespace {

// Works out the expected outcome for one text, radix and integer type, then aborts unless
// from_str_radix gives the same value or error kind. The entry point takes the radix from the
// first byte and runs the remaining bytes through seven integer types.
template <class T>
void check(const std::string& text, unsigned radix) {
  using tarn::core::num::IntErrorKind;
  auto got = tarn::core::num::from_str_radix<T>(tarn::Str(text.data(), text.size()), radix);
  // -1 expects success; otherwise the number the error kind must cast to: 0 empty, 1 invalid
  // digit, 2 too large, 3 too small.
  int kind = -1;
  T value{};
  if (text.empty()) {
    kind = 0;
  } else if ((text[0] == '+' || text[0] == '-') && text.size() == 1) {
    kind = 1;
  } else {
    std::string digits = text;
    bool neg = false;
    if (digits[0] == '+') {
      // std::from_chars accepts no leading plus, so it must go.
      digits.erase(0, 1);
    } else if (digits[0] == '-' && std::is_signed_v<T>) {
      // For unsigned types the minus stays in digits, stops the scan at k == 0 and so expects kind
      // 1.
      neg = true;
      digits.erase(0, 1);
    }
    size_t k = 0;
    while (k < digits.size()) {
      char c = digits[k];
      unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0')
                   : (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? unsigned((c | 0x20) - 'a' + 10)
                                                            : 99u;
      if (d >= radix) break;
      ++k;
    }
    if (k == 0) {
      kind = 1;
    } else {
      std::string prefix = (neg ? "-" : "") + digits.substr(0, k);
      auto res = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value, int(radix));
      // Overflow is tested before leftover text: "300x" as int8_t in radix 10 expects 2, not 1.
      if (res.ec == std::errc::result_out_of_range)
        kind = neg ? 3 : 2;
      else if (k < digits.size())
        kind = 1;
    }
  }
  if (kind < 0) {
    if (!got.is_ok() || got.value() != value) abort();
  } else {
    if (!got.is_err() || static_cast<int>(got.error().kind()) != kind) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Gives 2 to 36, the bases std::from_chars supports.
  unsigned radix = 2 + data[0] % 35;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  check<int8_t>(text, radix);
  check<uint8_t>(text, radix);
  check<int16_t>(text, radix);
  check<uint32_t>(text, radix);
  check<int32_t>(text, radix);
  check<int64_t>(text, radix);
  check<uint64_t>(text, radix);
  return 0;
}
