// Catching a panic in a test, as an alternative to a death test: the message
// it carried, or "<no panic>". The hook still runs (and reports on stderr
// unless a test silences it with `set_hook`).
//   EXPECT_EQ(support::panic_message([] { v.remove(9); }), "removal index ...");
#pragma once

#include <cstdlib>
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

namespace support {

// Runs `f` in a death test's child: a panic is caught here and ends the
// child, since one reaching GoogleTest's own `catch (...)` would count as a
// thrown exception. The hook has printed the report by then.
template <class F>
void die_on_panic(F&& f) {
  if (tarn::std::panic::catch_unwind(static_cast<F&&>(f)).is_err()) std::_Exit(101);
}

}  // namespace support

// EXPECT_DEATH for a statement that panics.
#define EXPECT_PANIC_DEATH(statement, regex) EXPECT_DEATH(::support::die_on_panic([&] { statement; }), regex)
