#include "std/src/rt.hpp"

#include "std/src/panicking.hpp"
#include "std/src/sys/unix/args.hpp"
#include "std/src/sys/unix/mod.hpp"
#include "std/src/sys_common/mod.hpp"

namespace tarn::std::rt {

isize lang_start_internal(FnRef<i32()> main, isize argc, const u8* const* argv) {
  sys::unix_::init();
  // The main thread's stack guard, overflow handler and "main" record are
  // set up here once threads exist.
  sys::unix_::args::init(argc, argv);
  auto ran = panicking::try_([&] { return main(); });
  sys_common::cleanup();
  // A panic was reported by the hook already; its payload, still in `ran`,
  // is released on return, after the cleanup.
  return ran.is_ok() ? ran.value() : 101;
}

}  // namespace tarn::std::rt
