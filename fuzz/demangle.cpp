// Both demangling schemes on arbitrary text: no crash, bounded output (the
// printing bound plus the input's own length), and always valid UTF-8.
#include <cstdint>
#include <cstdlib>

#include "tarn/std.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = tarn::core::str::from_utf8(tarn::Bytes(data, size));
  if (text.is_err()) return 0;
  auto d = tarn::tarnc_demangle::demangle(text.value());
  for (bool alternate : {false, true}) {
    tarn::String out = alternate ? tarn::format("{:#}", d) : tarn::format("{}", d);
    if (tarn::core::str::from_utf8(out.as_bytes()).is_err()) abort();
    if (out.len() > tarn::tarnc_demangle::v0::MAX_OUTPUT + 1 + 2 * size) abort();
  }
  return 0;
}
