/*
 * Keeps one record per thread, holding its handle and stack guard range, in a lazily made
 * thread-local cell. The record is filled once: either set stores the given handle and guard, or
 * current_thread finds the slot empty and stores an unnamed handle without a guard. Because set
 * panics on a filled slot, it has to run before anything on that thread asks for the current
 * handle.
 */
#include "tarn/std/sys_common/thread_info.hpp"

#include "tarn/core/cell.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/thread/local.hpp"

namespace tarn::std::sys_common::thread_info {

namespace {

struct ThreadInfo {
  Option<Guard> stack_guard;
  std::thread::Thread thread;
};

TARN_THREAD_LOCAL(RefCell<Option<ThreadInfo>>, THREAD_INFO, RefCell<Option<ThreadInfo>>());

}  // namespace

Option<std::thread::Thread> current_thread() {
  RefCell<Option<ThreadInfo>>* cell = THREAD_INFO.get();
  if (cell == nullptr) return None;
  {
    // This shared borrow has to end with the block, because the insert below borrows the same cell
    // mutably.
    auto r = cell->borrow();
    if (r->is_some()) return Some((*r)->thread.clone());
  }
  std::thread::Thread t = std::thread::Thread::new_(None);
  cell->borrow_mut()->insert(ThreadInfo{None, t.clone()});
  return Some(static_cast<std::thread::Thread&&>(t));
}

void set(Option<Guard> guard, std::thread::Thread thread) {
  RefCell<Option<ThreadInfo>>* cell = THREAD_INFO.get();
  if (cell == nullptr) std::thread::local::access_failed(Location::caller());
  if (cell->borrow()->is_some()) core::panicking::panic("assertion failed: c.borrow().is_none()");
  cell->borrow_mut()->insert(ThreadInfo{static_cast<Option<Guard>&&>(guard),
                                        static_cast<std::thread::Thread&&>(thread)});
}

Option<Guard> stack_guard() {
  RefCell<Option<ThreadInfo>>* cell = THREAD_INFO.get();
  if (cell == nullptr || !cell->try_borrow_ok()) return None;
  auto r = cell->borrow();
  if (r->is_none()) return None;
  return (*r)->stack_guard;
}

}  // namespace tarn::std::sys_common::thread_info
