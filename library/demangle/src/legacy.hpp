// The legacy scheme: length-prefixed path elements in the "_ZN" ... "E"
// envelope, the last usually a hash "h<hex>", with "$"-escapes for
// punctuation and ".." for "::".
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::tarnc_demangle::legacy {

struct TARN_EXPORT Demangle {
  Str inner;  // after the prefix: the elements and the closing "E"
  usize element_count = 0;
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
};

struct Parsed {
  Demangle demangle;
  Str rest;  // after the "E"
};

TARN_EXPORT Option<Parsed> demangle(Str s);

}  // namespace tarn::tarnc_demangle::legacy
