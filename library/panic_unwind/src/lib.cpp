/*
 * Forwards the fixed-name entry points for starting and catching a panic to the unwinding back
 * end.
 */
#include "tarn/panic_unwind/lib.hpp"

#include "tarn/panic_unwind/gcc.hpp"

tarn::u32 __tarn_start_panic(tarn::core::panic::BoxMeUp* payload) {
  return tarn::panic_unwind::real_imp::raise(payload->take_box());
}

tarn::AnyRaw __tarn_panic_cleanup(void* exception) {
  return tarn::panic_unwind::real_imp::cleanup(exception);
}
