// The float driver against glibc's correctly rounded strtod/strtof on the
// decimal grammar both accept; it must never crash or panic on anything.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarn/core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  tarn::Str s(text.data(), text.size());
  auto d = tarn::core::num::dec2flt::from_str<double>(s);
  auto f = tarn::core::num::dec2flt::from_str<float>(s);
  if (d.is_ok() != f.is_ok()) abort();
  bool plain = size > 0 && text.find_first_not_of("0123456789.eE+-") == std::string::npos;
  if (!plain || !d.is_ok()) return 0;
  char* end = nullptr;
  double want = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) abort();  // we accepted what strtod did not
  float wantf = std::strtof(text.c_str(), nullptr);
  if (std::memcmp(&want, &d.value(), sizeof want) != 0) abort();
  if (std::memcmp(&wantf, &f.value(), sizeof wantf) != 0) abort();
  return 0;
}
