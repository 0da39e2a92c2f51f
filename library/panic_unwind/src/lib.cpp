#include "panic_unwind/src/lib.hpp"

#include "panic_unwind/src/gcc.hpp"
#include "std/src/sys_common/util.hpp"

tarn::u32 __tarn_start_panic(tarn::core::panic::BoxMeUp* payload) {
  return tarn::panic_unwind::real_imp::panic(payload->take_box());
}

tarn::AnyRaw __tarn_panic_cleanup(void* exception) {
  return tarn::panic_unwind::real_imp::cleanup(exception);
}

void __tarn_drop_panic() { tarn::std::sys_common::util::abort_str("Tarn panics must be rethrown"); }

void __tarn_foreign_exception() {
  tarn::std::sys_common::util::abort_str("Tarn cannot catch foreign exceptions");
}
