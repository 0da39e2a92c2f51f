/*
 * Writes the Debug forms of the case-mapping iterators; the two wrappers put the mapping's own
 * form inside their name.
 */
#include "tarn/core/char_/case.hpp"

#include "tarn/core/char_/escape.hpp"
#include "tarn/core/fmt/builders.hpp"

namespace tarn::core::char_ {

fmt::Result CaseMappingIter::fmt_debug(fmt::Formatter& f) const {
  static constexpr Str NAMES[3] = {"Three", "Two", "One"};
  // Zero has to return before the lookup: its value 3 is one past the end of NAMES.
  if (tag_ == Zero) return f.write_str("Zero");
  fmt::DebugTuple t = f.debug_tuple(NAMES[tag_]);
  for (usize i = 0; i < len(); ++i) t.field(chars_[i]);
  return t.finish();
}

fmt::Result ToLowercase::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("ToLowercase").field(it_).finish();
}

fmt::Result ToUppercase::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("ToUppercase").field(it_).finish();
}

}  // namespace tarn::core::char_
