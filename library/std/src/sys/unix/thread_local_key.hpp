// Internal (the platform layer): programs use the public modules, not this header.
// POSIX thread-specific keys, the OS side of `StaticKey`.
#pragma once

#include <pthread.h>

#include "tarn/core/primitive.hpp"

namespace tarn::std::sys::unix_::thread_local_key {

using Key = pthread_key_t;
using Dtor = void (*)(void*);

TARN_EXPORT Key create(Dtor dtor);
inline void set(Key key, void* value) { (void)::pthread_setspecific(key, value); }
inline void* get(Key key) { return ::pthread_getspecific(key); }
inline void destroy(Key key) { (void)::pthread_key_delete(key); }

}  // namespace tarn::std::sys::unix_::thread_local_key
