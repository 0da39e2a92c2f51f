// Numbers: `tarn::num` (integer and float parsing errors, float decoding).
#pragma once

#include "tarn/core/num/error.hpp"
#include "tarn/core/num/mod.hpp"
#include "tarn/core/str/parse.hpp"

namespace tarn {
namespace num = core::num;
}  // namespace tarn
