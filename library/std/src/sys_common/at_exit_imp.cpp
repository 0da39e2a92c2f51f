#include "tarn/std/sys_common/at_exit_imp.hpp"

#include "tarn/alloc/vec.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/sys_common/mutex.hpp"

namespace tarn::std::sys_common::at_exit_imp {

namespace {

using Queue = Vec<BoxFnOnce<void()>>;

StaticMutex LOCK;
Queue* QUEUE = nullptr;
Queue* const DONE = reinterpret_cast<Queue*>(1);

}  // namespace

bool push(BoxFnOnce<void()> f) {
  auto g = LOCK.lock();
  if (QUEUE == DONE) return false;  // `f` drops unrun on return
  if (QUEUE == nullptr) QUEUE = Box<Queue>::new_().into_raw();
  QUEUE->push(static_cast<BoxFnOnce<void()>&&>(f));
  return true;
}

void cleanup() {
  for (usize i = 1; i <= ITERS; ++i) {
    Queue* queue;
    {
      auto g = LOCK.lock();
      queue = QUEUE;
      QUEUE = i == ITERS ? DONE : nullptr;
    }
    if (queue == DONE) core::panicking::panic("assertion failed: queue != DONE");
    if (queue == nullptr) continue;
    // Owning the queue frees it and drops the actions a panic left unrun.
    Box<Queue> owned = Box<Queue>::from_raw(queue);
    for (BoxFnOnce<void()>& action : *owned) action.call_once();
  }
}

}  // namespace tarn::std::sys_common::at_exit_imp
