// Internal (the platform layer): programs use the public modules, not this header.
// Byte search through the C library, whose vectorised loops beat the
// portable word-at-a-time versions in core.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::std::sys::unix_::memchr {

TARN_EXPORT Option<usize> memchr(u8 x, Bytes text);
TARN_EXPORT Option<usize> memrchr(u8 x, Bytes text);

}  // namespace tarn::std::sys::unix_::memchr
