// Formatted text as a std::string, for comparisons in tests.
#pragma once

#include <string>

#include "tarn/std.hpp"

namespace support {

inline std::string to_std(const tarn::String& s) { return std::string(s.as_str().data(), s.len()); }
template <class T>
std::string dbg(const T& v) {
  return to_std(tarn::format("{:?}", v));
}
template <class T>
std::string pretty(const T& v) {
  return to_std(tarn::format("{:#?}", v));
}
template <class T>
std::string disp(const T& v) {
  return to_std(tarn::format("{}", v));
}

}  // namespace support

using support::dbg;
using support::disp;
using support::pretty;
