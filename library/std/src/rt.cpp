#include "std/src/rt.hpp"

#include "std/src/panicking.hpp"
#include "std/src/sys/unix/args.hpp"
#include "std/src/sys/unix/mod.hpp"
#include "std/src/sys/unix/stack_overflow.hpp"
#include "std/src/sys/unix/thread.hpp"
#include "std/src/sys_common/backtrace.hpp"
#include "std/src/sys_common/mod.hpp"
#include "std/src/sys_common/thread_info.hpp"
#include "std/src/thread/mod.hpp"

namespace tarn::std::rt {

isize lang_start_internal(FnRef<i32()> main, isize argc, const u8* const* argv) {
  sys::unix_::init();
  Option<sys::unix_::thread::guard::Guard> guard = sys::unix_::thread::guard::init();
  sys::unix_::stack_overflow::imp::init();
  sys_common::thread_info::set(static_cast<decltype(guard)&&>(guard),
                               std::thread::Thread::new_(Some(String::from("main"))));
  sys::unix_::args::init(argc, argv);
  auto ran = panicking::try_([&] { return sys_common::backtrace::__tarn_begin_short_backtrace(main); });
  sys_common::cleanup();
  // A panic was reported by the hook already; its payload, still in `ran`,
  // is released on return, after the cleanup.
  return ran.is_ok() ? ran.value() : 101;
}

}  // namespace tarn::std::rt
