/*
 * Keeps the panic behind SameMutexCheck::verify out of line, apart from the inlined check.
 */
#include "tarn/std/sys_common/condvar/check.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::std::sys_common::condvar::check {

void two_mutexes_panic() {
  core::panicking::panic("attempted to use a condition variable with two mutexes");
}

}  // namespace tarn::std::sys_common::condvar::check
