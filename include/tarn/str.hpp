/// @file
/// @ingroup headers
/// Text.
/// - `tarn::Str` and `tarn::String` with their text members
///   (`s.split(',')`, `s.to_uppercase()`).
/// - `tarn::str`: the same operations as functions of both levels
///   (`tarn::str::split(s, ",")`, `tarn::str::parse<int>(s)`,
///   `tarn::str::join`), UTF-8 validation and lossy decoding.
/// - `tarn::char_`: character properties, case, escapes, `from_u32` and
///   UTF-16 decoding.
#pragma once

#include "tarn/alloc/str.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/core/char_/case.hpp"
#include "tarn/core/char_/convert.hpp"
#include "tarn/core/char_/decode.hpp"
#include "tarn/core/char_/methods.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/str/error.hpp"
#include "tarn/core/str/iter.hpp"
#include "tarn/core/str/lossy.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/str/ops.hpp"
#include "tarn/core/str/parse.hpp"
#include "tarn/core/str/pattern.hpp"
#include "tarn/core/str/pattern_multi.hpp"
#include "tarn/core/str/traits.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn {
namespace char_ = core::char_;
namespace str {
using namespace core::str;
using namespace core::str::pattern;
using namespace alloc::str;
}  // namespace str
}  // namespace tarn
