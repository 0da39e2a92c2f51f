// The unwinding entry points compiled programs reach by fixed names: start a
// panic, take a caught one back, the personality routine, and the two fatal
// errors of panics crossing into foreign code.
#pragma once

#include <unwind.h>

#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"

extern "C" {
// Starts unwinding with the payload `payload` hands out; returns only when
// that failed, with the unwinder's reason code.
TARN_EXPORT tarn::u32 __tarn_start_panic(tarn::core::panic::BoxMeUp* payload);
// At a catcher: the payload of the caught exception, which is released.
TARN_EXPORT tarn::AnyRaw __tarn_panic_cleanup(void* exception);
TARN_EXPORT _Unwind_Reason_Code tarn_eh_personality(int version, _Unwind_Action actions,
                                                    _Unwind_Exception_Class exception_class,
                                                    _Unwind_Exception* exception,
                                                    _Unwind_Context* context);
// The fatal runtime errors, defined with the rest of the fatal-error path
// in std.
// "Tarn panics must be rethrown"
[[noreturn]] TARN_EXPORT void __tarn_drop_panic();
// "Tarn cannot catch foreign exceptions"
[[noreturn]] TARN_EXPORT void __tarn_foreign_exception();
}
