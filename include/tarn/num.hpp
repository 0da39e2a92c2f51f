/// @file
/// @ingroup headers
/// Numbers, as `tarn::num`.
/// - `tarn::num`: integer and float parsing and their errors, `NonZero`,
///   `try_from` between integer types.
/// - `tarn::core::str::parse<T>`: text to any parsable type (`tarn::str::parse`
///   with tarn/str.hpp).
#pragma once

#include "tarn/core/num/error.hpp"
#include "tarn/core/num/mod.hpp"
#include "tarn/core/str/parse.hpp"

namespace tarn {
namespace num = core::num;
}  // namespace tarn
