// TARN_TRY passes an error up only where the function's error type can be
// made from it: by a constructor or a conversion of <tarn/core/convert.hpp>.
#include "tarn/std.hpp"

struct Unrelated {};

#if CASE == 1  // error: could not convert|no viable conversion
tarn::Result<int, Unrelated> f() {
  tarn::Str s = TARN_TRY(tarn::core::str::from_utf8(tarn::Bytes()));
  return tarn::Ok(static_cast<int>(s.len()));
}
#else
tarn::io::Result<int> f() {  // the control: a UTF-8 error becomes an io::Error
  tarn::Str s = TARN_TRY(tarn::core::str::from_utf8(tarn::Bytes()));
  return tarn::Ok(static_cast<int>(s.len()));
}
#endif
