#include "std/src/rt.hpp"

#include "std/src/sys/unix/args.hpp"
#include "std/src/sys/unix/mod.hpp"
#include "std/src/sys_common/mod.hpp"

namespace tarn::std::rt {

isize lang_start_internal(FnRef<i32()> main, isize argc, const u8* const* argv) {
  sys::unix_::init();
  // The main thread's stack guard, overflow handler and "main" record are
  // set up here once threads exist.
  sys::unix_::args::init(argc, argv);
  // `main` runs under the panic catcher once unwinding exists; until then a
  // panic aborts and this is a direct call.
  i32 code = main();
  sys_common::cleanup();
  return code;
}

}  // namespace tarn::std::rt
