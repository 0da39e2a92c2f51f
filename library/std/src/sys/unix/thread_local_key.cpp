/*
 * Creates a thread-specific key, asserting success because the signature has no room for an error.
 */
#include "tarn/std/sys/unix/thread_local_key.hpp"

#include "tarn/std/sys/unix/assert.hpp"

namespace tarn::std::sys::unix_::thread_local_key {

Key create(Dtor dtor) {
  Key key = 0;
  assert_eq_i64(::pthread_key_create(&key, dtor), 0);
  return key;
}

}  // namespace tarn::std::sys::unix_::thread_local_key
