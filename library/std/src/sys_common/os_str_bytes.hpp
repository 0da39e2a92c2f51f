// The byte representation of platform strings on Unix: `Slice` borrows the
// bytes, `Buf` owns them. No encoding is assumed.
#pragma once

#include "alloc/src/vec.hpp"
#include "core/src/slice/mod.hpp"

namespace tarn::std::sys_common::os_str_bytes {

struct Slice {
  Bytes inner;
};

struct Buf {
  Vec<u8> inner;
};

}  // namespace tarn::std::sys_common::os_str_bytes
