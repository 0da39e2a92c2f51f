#include "tarn/std/collections/hash/map.hpp"

#include "tarn/std/sys/unix/rand.hpp"
#include "tarn/std/thread/local.hpp"

namespace tarn::std::collections::hash::map {

namespace {
using KeyPair = ::std::pair<u64, u64>;
// This thread's key pair, drawn from the system once.
TARN_THREAD_LOCAL(KeyPair, KEYS, sys::unix_::rand::hashmap_random_keys());
}  // namespace

RandomState RandomState::new_() {
  ::std::pair<u64, u64>* keys = KEYS.get();
  if (!keys) {
    // The thread's storage is already gone (a destructor at thread exit):
    // fresh keys from the system serve this one state.
    auto k = sys::unix_::rand::hashmap_random_keys();
    return RandomState(k.first, k.second);
  }
  RandomState s(keys->first, keys->second);
  // Successive states on a thread differ, so their iteration orders do too.
  keys->first += 1;
  return s;
}

}  // namespace tarn::std::collections::hash::map
