/*
 * Backs the checked `Str` constructors, turning a failed UTF-8 validation into a panic at `loc`.
 */
#include "tarn/core/str/mod.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/str/error.hpp"

namespace tarn::core::str {

Str checked_cxx(const char* p, usize n, const panic::Location& loc) {
  auto r = from_utf8(Bytes(reinterpret_cast<const u8*>(p), n));
  if (r.is_err()) panicking::panic_fmt(format_args("a C++ string is not UTF-8: {}", r.error()), loc);
  // Nothing is copied: the view points at `p`, which must outlive it.
  return r.value();
}

}  // namespace tarn::core::str
