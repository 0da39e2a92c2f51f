#include "tarn/std/rt.hpp"

#include "tarn/std/panicking.hpp"
#include "tarn/std/sys/unix/args.hpp"
#include "tarn/std/sys/unix/mod.hpp"
#include "tarn/std/sys/unix/stack_overflow.hpp"
#include "tarn/std/sys/unix/thread.hpp"
#include "tarn/std/sys_common/backtrace.hpp"
#include "tarn/std/sys_common/mod.hpp"
#include "tarn/std/sys_common/thread_info.hpp"
#include "tarn/std/thread/mod.hpp"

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
