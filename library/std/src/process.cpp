#include "std/src/process.hpp"

#include "std/src/sys/unix/mod.hpp"
#include "std/src/sys_common/mod.hpp"

namespace tarn::std::process {

void exit(i32 code) {
  sys_common::cleanup();
  sys::unix_::os::exit(code);
}

void abort() { sys::unix_::abort_internal(); }

}  // namespace tarn::std::process
