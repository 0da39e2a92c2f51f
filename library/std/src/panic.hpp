// Catching panics and raising them again, and the public face of the hook.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/std/panicking.hpp"

namespace tarn::std::panic {

using core::panic::Location;
using core::panic::PanicInfo;
using panicking::Hook;
using panicking::set_hook;
using panicking::take_hook;

/// Runs `f()`; `Ok` with its result (`Unit` for `void`), or `Err` with the
/// payload of a panic that unwound out of it (a `BoxAny` holding the message
/// as `Str` or `String`). The panic hook has already reported the panic on
/// standard error. Afterwards this thread is no longer panicking. A C++
/// exception reaching it is a fatal runtime error, not caught.
/// @snippet panic.cpp catch_unwind
template <class F>
auto catch_unwind(F&& f) {
  return panicking::try_(static_cast<F&&>(f));
}

/// Raises `payload` again without running the hook: nothing is printed, and
/// the payload arrives unchanged at the next catcher (`join`,
/// `catch_unwind`, or `TARN_MAIN`, which exits with status 101).
[[noreturn]] inline void resume_unwind(BoxAny payload) {
  panicking::tarn_panic_without_hook(static_cast<BoxAny&&>(payload));
}

/// The message a panic payload holds: its text when it is a `Str` (a literal
/// message) or a `String` (a formatted one); none for other payloads, such as
/// a value given to `resume_unwind`.
/// @snippet panic.cpp panic_message
inline Option<Str> panic_message(const BoxAny& payload) {
  if (const Str* s = payload.downcast_ref<Str>()) return Some(*s);
  if (const alloc::string::String* s = payload.downcast_ref<alloc::string::String>()) return Some(s->as_str());
  return None;
}

}  // namespace tarn::std::panic
