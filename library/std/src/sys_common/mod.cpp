/*
 * Tears the runtime down once; the at-exit actions go last, so they run after the saved arguments
 * and signal stack are gone.
 */
#include "std/src/sys_common/mod.hpp"

#include "std/src/sync/once.hpp"
#include "std/src/sys/unix/args.hpp"
#include "std/src/sys/unix/stack_overflow.hpp"

namespace tarn::std::sys_common {

namespace {
sync::Once CLEANUP;
}

void cleanup() {
  if (CLEANUP.is_completed()) return;
  CLEANUP.call_once([] {
    sys::unix_::args::cleanup();
    sys::unix_::stack_overflow::imp::cleanup();
    at_exit_imp::cleanup();
  });
}

}  // namespace tarn::std::sys_common
