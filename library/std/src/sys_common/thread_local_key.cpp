/*
 * Creates the system key behind a StaticKey on first use and publishes it with one
 * compare-exchange, so racing threads all return the winner's key.
 */
#include "tarn/std/sys_common/thread_local_key.hpp"

#include "tarn/std/sys_common/util.hpp"

namespace tarn::std::sys_common::thread_local_key {

namespace imp = sys::unix_::thread_local_key;

usize StaticKey::lazy_init() {
  imp::Key k1 = imp::create(dtor_);
  usize key = k1;
  if (key == 0) {
    imp::Key k2 = imp::create(dtor_);
    // Released only after k2 exists, so k2 cannot be 0 as well.
    imp::destroy(k1);
    key = k2;
    if (key == 0) util::abort_str("assertion failed: key != 0");
  }
  usize seen = 0;
  if (key_.compare_exchange_strong(seen, key, ::std::memory_order_seq_cst)) return key;
  // Another thread won the race; ours is not needed.
  imp::destroy(static_cast<imp::Key>(key));
  return seen;
}

}  // namespace tarn::std::sys_common::thread_local_key
