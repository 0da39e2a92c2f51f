// Internal (the platform layer): programs use the public modules, not this header.
// Registration of thread-exit destructors for thread-local values: the C
// library's own list when it has one, else the key-based fallback list.
#pragma once

#include "tarn/core/primitive.hpp"
#include "tarn/std/sys_common/thread_local_dtor.hpp"

extern "C" {
// Weak: resolved at load when the C library has it, null otherwise.
int __cxa_thread_atexit_impl(void (*dtor)(void*), void* obj, void* dso_symbol)
    __attribute__((weak));
extern void* __dso_handle;
}

namespace tarn::std::sys::unix_::thread_local_dtor {

// The C library also keeps the registering object loaded until the
// destructor has run. Defining TARN_TLS_DTOR_FALLBACK in a translation unit
// sends that unit's keys to the fallback list (for testing it).
inline void register_dtor(void* value, void (*dtor)(void*)) {
#ifndef TARN_TLS_DTOR_FALLBACK
  if (__cxa_thread_atexit_impl != nullptr) {
    (void)__cxa_thread_atexit_impl(dtor, value, &__dso_handle);
    return;
  }
#endif
  sys_common::thread_local_dtor::register_dtor_fallback(value, dtor);
}

}  // namespace tarn::std::sys::unix_::thread_local_dtor
