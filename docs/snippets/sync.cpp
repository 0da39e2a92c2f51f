// The examples of tarn::sync in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [mutex]
  auto counter = tarn::Arc<tarn::sync::Mutex<int>>::new_(0);
  auto worker = tarn::thread::spawn([c = counter.clone()] { *c->lock().unwrap() += 1; });
  worker.join().unwrap();
  int seen = *counter->lock().unwrap();  // 1; the guard unlocks at the ';'
  //! [mutex]
  if (seen != 1) return 1;

  //! [rwlock]
  tarn::sync::RwLock<tarn::Vec<int>> config;
  config.write().unwrap()->push(7);
  {
    auto a = config.read().unwrap();
    auto b = config.read().unwrap();  // readers share it
    seen = (*a)[0] + (*b)[0];          // 14
  }
  //! [rwlock]
  if (seen != 14) return 2;

  //! [condvar]
  tarn::sync::Mutex<bool> ready{false};
  tarn::sync::Condvar cv;
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    s.spawn([&] {
      *ready.lock().unwrap() = true;
      cv.notify_one();
    });
    auto g = cv.wait_while(ready.lock().unwrap(), [](bool& r) { return !r; }).unwrap();
  });
  //! [condvar]
  if (!*ready.lock().unwrap()) return 3;

  //! [once]
  static tarn::sync::Once init;
  int runs = 0;
  for (int i = 0; i < 3; ++i) init.call_once([&] { ++runs; });  // runs is 1
  //! [once]
  if (runs != 1 || !init.is_completed()) return 4;

  //! [barrier]
  tarn::sync::Barrier barrier(3);
  tarn::sync::Mutex<int> leaders{0};
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    for (int t = 0; t < 3; ++t)
      s.spawn([&] {
        if (barrier.wait().is_leader()) *leaders.lock().unwrap() += 1;  // exactly one
      });
  });
  //! [barrier]
  if (*leaders.lock().unwrap() != 1) return 5;

  //! [channel]
  auto [tx, rx] = tarn::sync::mpsc::channel<int>();
  auto producer = tarn::thread::spawn([tx = std::move(tx)] {
    for (int i = 1; i <= 3; ++i) tx.send(i).unwrap();
  });  // the sender goes with the thread, which ends the channel
  int total = 0;
  for (int v : rx) total += v;  // 6
  producer.join().unwrap();
  //! [channel]
  if (total != 6) return 6;
  return 0;
}

TARN_MAIN(run)
