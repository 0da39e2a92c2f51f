/*
 * Connects panics to the platform's two-phase unwinder. `raise` wraps a payload in an exception
 * object, `tarn_eh_personality` turns a frame's table lookup into a reason code by way of
 * `find_eh_action` and `answer`, and `cleanup` unwraps the payload at the catcher. The exception
 * object holds the payload until `cleanup` hands it on or `exception_cleanup` destroys it; both
 * then free the object.
 */
#include "tarn/panic_unwind/gcc.hpp"

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/panic_unwind/lib.hpp"

tarn::core::fmt::Result tarn::core::fmt::Debug<_Unwind_Reason_Code>::fmt(const _Unwind_Reason_Code& code,
                                                                         Formatter& f) {
  // Indexed by the numeric code, so the order must match the enum: 5 prints "_URC_END_OF_STACK".
  static constexpr Str NAMES[] = {
      "_URC_NO_REASON",        "_URC_FOREIGN_EXCEPTION_CAUGHT", "_URC_FATAL_PHASE2_ERROR",
      "_URC_FATAL_PHASE1_ERROR", "_URC_NORMAL_STOP",            "_URC_END_OF_STACK",
      "_URC_HANDLER_FOUND",    "_URC_INSTALL_CONTEXT",          "_URC_CONTINUE_UNWIND",
      "_URC_FAILURE",
  };
  auto i = static_cast<unsigned>(code);
  if (i < sizeof NAMES / sizeof NAMES[0]) return f.write_str(NAMES[i]);
  // Not a code this unwinder defines.
  return f.debug_tuple("_Unwind_Reason_Code").field(i).finish();
}

namespace tarn::panic_unwind::real_imp {

namespace {

// Must stay the layout `raise` allocates with, because both deallocations below pass it back.
constexpr Layout EXCEPTION_LAYOUT = Layout::new_<PanicException>();

void release_payload(AnyRaw payload) {
  // The value is dropped before its box is freed; size and alignment come from the vtable because
  // the concrete type is unknown here.
  payload.vtable->drop_in_place(payload.data);
  alloc::alloc::box_free(payload.data,
                  Layout::from_size_align_unchecked(payload.vtable->size, payload.vtable->align));
}

}  // namespace

void exception_alloc_failed() { handle_alloc_error(EXCEPTION_LAYOUT); }

u32 panic(AnyRaw payload) { return raise(payload); }

AnyRaw cleanup(void* ptr) {
  auto* exception = static_cast<PanicException*>(ptr);
  // Checked before the payload is touched, since only objects of this class have one behind the
  // header. The foreign branch does not return.
  if (exception->exception_class != TARN_EXCEPTION_CLASS) {
    _Unwind_DeleteException(static_cast<_Unwind_Exception*>(ptr));
    __tarn_foreign_exception();
  }
  // Copied out before the memory that holds it is freed; the caller takes over the payload.
  AnyRaw payload = exception->payload;
  Global::dealloc(static_cast<u8*>(ptr), EXCEPTION_LAYOUT);
  return payload;
}

// Foreign code deleted a panic instead of rethrowing it: nothing can resume
// the unwinding the program expects.
void exception_cleanup(_Unwind_Reason_Code, _Unwind_Exception* ptr) {
  auto* exception = reinterpret_cast<PanicException*>(ptr);
  release_payload(exception->payload);
  Global::dealloc(reinterpret_cast<u8*>(ptr), EXCEPTION_LAYOUT);
  __tarn_drop_panic();
}

Result<dwarf::eh::PadAction, Unit> find_eh_action(_Unwind_Context* context) {
  const u8* lsda = static_cast<const u8*>(_Unwind_GetLanguageSpecificData(context));
  // Nonzero after the call means the address already points at the instruction itself, as in a
  // signal frame, and must not be moved back.
  int ip_before_instr = 0;
  usize ip = _Unwind_GetIPInfo(context, &ip_before_instr);
  // A return address points just past its call, which may be the first
  // byte of the next call-site range.
  if (ip_before_instr == 0) ip -= 1;
  auto text = [context]() -> usize { return _Unwind_GetTextRelBase(context); };
  auto data = [context]() -> usize { return _Unwind_GetDataRelBase(context); };
  dwarf::eh::FrameContext frame{ip, _Unwind_GetRegionStart(context), FnRef<usize()>(text),
                                FnRef<usize()>(data)};
  return dwarf::eh::find_eh_action(lsda, frame);
}

Answer answer(int actions, const Result<dwarf::eh::PadAction, Unit>& action) {
  using dwarf::eh::PadAction;
  if (action.is_err()) return {_URC_FATAL_PHASE1_ERROR, false, 0};
  const PadAction& a = action.value();
  if (actions & _UA_SEARCH_PHASE) {
    switch (a.kind) {
      case PadAction::NoAction:
      // Cleanups don't stop the search phase; their pads are entered in the second phase, once a
      // handler is known.
      case PadAction::Cleanup: return {_URC_CONTINUE_UNWIND, false, 0};
      case PadAction::Catch: return {_URC_HANDLER_FOUND, false, 0};
      case PadAction::Terminate: return {_URC_FATAL_PHASE1_ERROR, false, 0};
    }
  } else {
    switch (a.kind) {
      case PadAction::NoAction: return {_URC_CONTINUE_UNWIND, false, 0};
      case PadAction::Cleanup:
      // Both kinds land at their pad here; the search phase alone tells them apart.
      case PadAction::Catch: return {_URC_INSTALL_CONTEXT, true, a.pad};
      case PadAction::Terminate: return {_URC_FATAL_PHASE2_ERROR, false, 0};
    }
  }
  return {_URC_FATAL_PHASE1_ERROR, false, 0};
}

}  // namespace tarn::panic_unwind::real_imp

// The class is not consulted: foreign exceptions run cleanups too, and one
// that reaches a catch pad is refused there.
_Unwind_Reason_Code tarn_eh_personality(int version, _Unwind_Action actions,
                                        _Unwind_Exception_Class, _Unwind_Exception* exception,
                                        _Unwind_Context* context) {
  if (version != 1) return _URC_FATAL_PHASE1_ERROR;
  namespace imp = tarn::panic_unwind::real_imp;
  imp::Answer a = imp::answer(actions, imp::find_eh_action(context));
  if (a.install) {
    // The context must be fully set before returning, as `_URC_INSTALL_CONTEXT` makes the unwinder
    // resume execution with these registers at the pad.
    _Unwind_SetGR(context, 0, reinterpret_cast<_Unwind_Word>(exception));
    _Unwind_SetGR(context, 1, 0);
    _Unwind_SetIP(context, a.pad);
  }
  return a.code;
}
