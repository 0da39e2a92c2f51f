/// @file
/// @ingroup headers
/// The `core` level: no operating system, no heap.
/// - `tarn::Option` and `tarn::Result` with `TARN_TRY`; `tarn::convert`,
///   the error conversions `TARN_TRY` uses.
/// - `tarn::panic`, `tarn::assert_`, `tarn::assert_eq` and `TARN_ASSERT`:
///   panics and assertions.
/// - The integer aliases (`u8` ... `i128`, `usize`), `Char` and `Unit`.
/// - `tarn::Str` and its text operations (`tarn::core::str`),
///   `tarn::core::char_` for characters, `tarn::core::ascii` and the Unicode
///   version (`tarn::core::unicode`).
/// - `tarn::core::fmt`: the formatting engine, `tarn::format_args` and
///   `tarn::write`.
/// - `tarn::core::num`: integer and float parsing, `NonZero`, checked
///   conversion.
/// - `tarn::Slice`, `tarn::Array` and `tarn::core::cmp`: views, arrays, order.
/// - `tarn::iter`: the iterator model and its adapters.
/// - `tarn::cell` and `tarn::core::sync::atomic`: interior mutability.
/// - `tarn::core::hash`: hashing (SipHash and the fast hash).
/// - `tarn::core::any` and `tarn::core::panic`: type identity, panic records.
/// - `tarn::task` (`Poll`, `Context`, `Waker`) and `tarn::core::future`: the
///   async model.
/// - `tarn::Duration` (`tarn::core::time`).
/// - `tarn::Layout`: allocation requests; `tarn::core::ptr`: raw storage moves.
/// - `tarn::ffi::VaList`: C variadic arguments.
///
/// The short names `tarn::fmt`, `tarn::num` and `tarn::char_` come with
/// their own headers (tarn/fmt.hpp, tarn/num.hpp, tarn/str.hpp).
#pragma once

#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/any.hpp"
#include "tarn/core/array.hpp"
#include "tarn/core/ascii.hpp"
#include "tarn/core/cell.hpp"
#include "tarn/core/char_/escape.hpp"
#include "tarn/core/cmp.hpp"
#include "tarn/core/ffi/va_list.hpp"
#include "tarn/core/convert.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/digits.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/fmt/float.hpp"
#include "tarn/core/fmt/impls.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/macros.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/fmt/parts.hpp"
#include "tarn/core/hash/fast.hpp"
#include "tarn/core/future/mod.hpp"
#include "tarn/core/hash/mod.hpp"
#include "tarn/core/hash/sip.hpp"
#include "tarn/core/num/bignum.hpp"
#include "tarn/core/num/diy_float.hpp"
#include "tarn/core/num/pow10.hpp"
#include "tarn/core/num/dec2flt/algorithm.hpp"
#include "tarn/core/num/dec2flt/lemire.hpp"
#include "tarn/core/num/dec2flt/mod.hpp"
#include "tarn/core/num/dec2flt/num.hpp"
#include "tarn/core/num/dec2flt/parse.hpp"
#include "tarn/core/num/dec2flt/rawfp.hpp"
#include "tarn/core/num/dec2flt/table.hpp"
#include "tarn/core/num/flt2dec/mod.hpp"
#include "tarn/core/num/flt2dec/decoder.hpp"
#include "tarn/core/num/flt2dec/estimator.hpp"
#include "tarn/core/num/flt2dec/strategy/dragon.hpp"
#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core/num/flt2dec/strategy/schubfach.hpp"
#include "tarn/core/num/error.hpp"
#include "tarn/core/num/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/ptr/mod.hpp"
#include "tarn/core/ptr.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/iter.hpp"
#include "tarn/core/slice/memchr.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/slice/sort.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/unicode/mod.hpp"
#include "tarn/core/unicode/printable.hpp"
#include "tarn/core/unicode/search.hpp"
#include "tarn/core/unicode/unicode_data.hpp"
#include "tarn/core/char_/case.hpp"
#include "tarn/core/char_/convert.hpp"
#include "tarn/core/char_/decode.hpp"
#include "tarn/core/char_/methods.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/str/error.hpp"
#include "tarn/core/str/iter.hpp"
#include "tarn/core/str/lossy.hpp"
#include "tarn/core/str/pattern.hpp"
#include "tarn/core/str/parse.hpp"
#include "tarn/core/str/pattern_multi.hpp"
#include "tarn/core/str/ops.hpp"
#include "tarn/core/str/traits.hpp"
#include "tarn/core/str/validations.hpp"
#include "tarn/core/sync/atomic.hpp"
#include "tarn/core/task/poll.hpp"
#include "tarn/core/task/wake.hpp"
#include "tarn/core/time.hpp"
