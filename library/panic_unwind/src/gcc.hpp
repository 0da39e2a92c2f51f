// The unwinding back end over the system's two-phase unwinder: the exception
// object a panic travels in, raising and catching it, and the personality
// routine that the unwind tables of this language's frames name.
#pragma once

#include <cstddef>
#include <unwind.h>

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/any.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/panic_unwind/dwarf/eh.hpp"

namespace tarn::panic_unwind::real_imp {

// "VEK\0TARN" read as a big-endian number: vendor, NUL, language.
inline constexpr u64 TARN_EXCEPTION_CLASS = 0x56454B005441524Eull;

// The unwinder's header first (it only ever sees offset 0), then the payload.
// Six private words as the platform reserves, though libgcc uses two.
struct PanicException {
  u64 exception_class;
  _Unwind_Exception_Cleanup_Fn exception_cleanup;
  u64 private_[6];
  AnyRaw payload;
};
static_assert(sizeof(PanicException) == 80 && alignof(PanicException) == 8);
static_assert(offsetof(PanicException, exception_cleanup) == 8);
static_assert(offsetof(PanicException, payload) == 64);

void exception_cleanup(_Unwind_Reason_Code reason, _Unwind_Exception* exception);
[[noreturn]] void exception_alloc_failed();

// Raises `payload`; returns the unwinder's reason code only when unwinding
// could not start. The payload is then owned by the failed exception.
// Inlined into `tarn_panic`: every frame between a panic and its catcher
// is walked by the unwinder in both phases, and this one need not be a
// frame of its own.
[[gnu::always_inline]] inline u32 raise(AnyRaw payload) {
  u8* mem = Global::alloc(Layout::new_<PanicException>());
  if (mem == nullptr) [[unlikely]]
    exception_alloc_failed();
  PanicException* exception =
      ::new (mem) PanicException{TARN_EXCEPTION_CLASS, &exception_cleanup, {0, 0, 0, 0, 0, 0}, payload};
  return static_cast<u32>(_Unwind_RaiseException(reinterpret_cast<_Unwind_Exception*>(exception)));
}
u32 panic(AnyRaw payload);
// Turns a caught exception back into its payload (foreign ones are refused).
AnyRaw cleanup(void* exception);

Result<dwarf::eh::PadAction, Unit> find_eh_action(_Unwind_Context* context);

// What the personality routine answers for a frame's action in a phase.
struct Answer {
  _Unwind_Reason_Code code;
  bool install;  // land at `pad` with the exception in register 0
  usize pad;
  friend constexpr bool operator==(Answer, Answer) = default;
};
TARN_EXPORT Answer answer(int actions, const Result<dwarf::eh::PadAction, Unit>& action);

}  // namespace tarn::panic_unwind::real_imp

// The unwinder's reason codes by their standard names ("_URC_END_OF_STACK").
template <>
struct tarn::core::fmt::Debug<_Unwind_Reason_Code> {
  TARN_EXPORT static Result fmt(const _Unwind_Reason_Code& code, Formatter& f);
};
