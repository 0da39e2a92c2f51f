#include "tarn/std/sys_common/thread_local_dtor.hpp"

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/std/sys_common/thread_local_key.hpp"

namespace tarn::std::sys_common::thread_local_dtor {

namespace {

struct Entry {
  void* value;
  void (*dtor)(void*);
};
using List = Vec<Entry>;

void run_dtors(void* ptr);
thread_local_key::StaticKey DTORS(run_dtors);

// Destructors may register new entries; those start a fresh list, which the
// next pass runs.
void run_dtors(void* ptr) {
  while (ptr != nullptr) {
    Box<List> list = Box<List>::from_raw(static_cast<List*>(ptr));
    for (const Entry& e : *list) e.dtor(e.value);
    ptr = DTORS.get();
    DTORS.set(nullptr);
  }
}

}  // namespace

void register_dtor_fallback(void* value, void (*dtor)(void*)) {
  void* p = DTORS.get();
  if (p == nullptr) {
    p = Box<List>::new_().into_raw();
    DTORS.set(p);
  }
  static_cast<List*>(p)->push(Entry{value, dtor});
}

}  // namespace tarn::std::sys_common::thread_local_dtor
