// Shared helpers of the float formatting tests.
#pragma once

#include <cstdlib>
#include <string>

#include "tarn/core/fmt/parts.hpp"
#include "tarn/core/num/flt2dec/mod.hpp"

namespace float_test {

inline std::string render(const tarn::core::fmt::Formatted& f) {
  std::string out(f.len(), '\0');
  tarn::Option<tarn::usize> n =
      f.write(tarn::Slice<tarn::u8>(reinterpret_cast<tarn::u8*>(out.data()), out.size()));
  if (n.is_none() || n.unwrap() != out.size()) return "<write failed>";
  return out;
}

// Differential tests run their full count in optimised builds and a smaller
// (never zero) one under sanitizers; TARN_FLOAT_CASES overrides both.
inline long scaled_count(long full) {
  if (const char* env = std::getenv("TARN_FLOAT_CASES")) {
    long n = std::atol(env);
    if (n > 0) return n;
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return full / 20 > 0 ? full / 20 : 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
  return full / 20 > 0 ? full / 20 : 1;
#else
  return full;
#endif
#else
  return full;
#endif
}

}  // namespace float_test
