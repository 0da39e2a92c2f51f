// Shared state through `Arc`: every type that is safe to share works through
// a const reference, as `std::mutex` does, so the obvious code compiles
// without a cast. The cases are what sharing must not allow.
#include "tarn/std.hpp"

using namespace tarn;

struct Counter {
  int hits = 0;
};

void share() {
  // The program a newcomer writes first: eight threads push into one Vec.
  auto shared = Arc<sync::Mutex<Vec<int>>>::new_();
  Vec<thread::JoinHandle<void>> handles;
  for (int t = 0; t < 8; ++t) {
    auto mine = shared.clone();
    handles.push(thread::spawn([mine, t] {
      for (int i = 0; i < 100; ++i) mine->lock().unwrap()->push(t * 100 + i);
    }));
  }
  for (auto& h : handles) (void)h.join();
  (void)shared->lock().unwrap()->len();
  (void)shared->try_lock().is_ok();
  shared->clear_poison();

  const Arc<sync::RwLock<Counter>> rw = Arc<sync::RwLock<Counter>>::new_();
  rw->write().unwrap()->hits += 1;
  (void)rw->try_write().is_ok();
  (void)rw->read().unwrap()->hits;

  const Arc<sync::Condvar> cv = Arc<sync::Condvar>::new_();
  auto guard = shared->lock().unwrap();
  guard = cv->wait(static_cast<decltype(guard)&&>(guard)).unwrap();
  guard = cv->wait_while(static_cast<decltype(guard)&&>(guard), [](Vec<int>& v) { return v.is_empty(); }).unwrap();
  (void)cv->wait_timeout(static_cast<decltype(guard)&&>(guard), Duration::from_millis(1));
  cv->notify_one();
  cv->notify_all();

  const Arc<sync::Barrier> barrier = Arc<sync::Barrier>::new_(usize(1));
  (void)barrier->wait().is_leader();

  const Arc<sync::Once> once = Arc<sync::Once>::new_();
  once->call_once([] {});
  once->call_once_force([](const sync::OnceState&) {});

  const Arc<SyncOnceCell<int>> cell = Arc<SyncOnceCell<int>>::new_();
  (void)cell->get_or_init([] { return 7; });

  auto h = thread::spawn([] { return 1; });
  const auto& ch = h;
  (void)ch.thread().id();
  (void)ch.thread().name();
  ch.thread().unpark();
  (void)h.join();

#if CASE == 1  // error: read-only object|returns a const value
  rw->read().unwrap()->hits += 1;
#elif CASE == 2  // error: const tarn::alloc::vec::Vec<int>
  const Arc<Vec<int>> plain = Arc<Vec<int>>::new_();
  plain->push(1);
#endif
}
