// Catching a panic in a test, as an alternative to a death test: the message
// it carried, or "<no panic>". The hook still runs (and reports on stderr
// unless a test silences it with `set_hook`).
//   EXPECT_EQ(support::panic_message([] { v.remove(9); }), "removal index ...");
#pragma once

#include <string>

#include "tarn/std.hpp"

namespace support {

template <class F>
std::string panic_message(F&& f) {
  auto r = tarn::std::panic::catch_unwind(static_cast<F&&>(f));
  if (r.is_ok()) return "<no panic>";
  const tarn::BoxAny& payload = r.error();
  if (const tarn::Str* s = payload.downcast_ref<tarn::Str>()) return std::string(s->data(), s->len());
  if (const tarn::String* s = payload.downcast_ref<tarn::String>())
    return std::string(s->as_str().data(), s->len());
  return "<a payload that is not text>";
}

}  // namespace support
