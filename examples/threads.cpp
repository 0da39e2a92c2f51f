// Threads and locks: shared state goes in an `Arc`, and the lock types work
// through it as `std::mutex` does. A `Mutex` owns the value it guards: the
// only way to it is the guard that `lock()` returns.
#include <utility>

#include <tarn/main.hpp>
#include <tarn/std.hpp>

static void run() {
  // Eight threads push into one vector.
  auto shared = tarn::Arc<tarn::sync::Mutex<tarn::Vec<int>>>::new_();
  tarn::Vec<tarn::thread::JoinHandle<void>> handles;
  for (int t = 0; t < 8; ++t) {
    auto mine = shared.clone();
    handles.push(tarn::thread::spawn([mine, t] {
      for (int i = 0; i < 1000; ++i) mine->lock().unwrap()->push(t * 1000 + i);
    }));
  }
  for (auto& h : handles) h.join().unwrap();
  long total = 0;
  for (int x : *shared->lock().unwrap()) total += x;
  tarn::println("{} values, total {}", shared->lock().unwrap()->len(), total);

  // A thread returns its result through join; a panic in it comes back as Err.
  auto worker = tarn::thread::Builder().name("worker").spawn([] { return 6 * 7; }).unwrap();
  tarn::println("{:?} returned {}", worker.thread().name(), worker.join().unwrap());

  // Scoped threads may borrow from the caller's stack; the scope waits for all.
  tarn::Vec<tarn::u64> numbers;
  for (tarn::u64 k = 1; k <= 100; ++k) numbers.push(k);
  tarn::sync::Mutex<tarn::u64> sum{0};
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    for (tarn::usize part = 0; part < 4; ++part)
      s.spawn([&, part] {
        tarn::u64 local = 0;
        for (tarn::usize i = part * 25; i < (part + 1) * 25; ++i) local += numbers[i];
        *sum.lock().unwrap() += local;
      });
  });
  tarn::println("sum of 1..=100 in four parts: {}", *sum.lock().unwrap());

  // A condition variable: wait until another thread says the work is ready.
  struct Job {
    tarn::sync::Mutex<bool> ready{false};
    tarn::sync::Condvar cv;
  };
  auto job = tarn::Arc<Job>::new_();
  auto notifier = tarn::thread::spawn([job] {
    *job->ready.lock().unwrap() = true;
    job->cv.notify_one();
  });
  auto guard = job->cv.wait_while(job->ready.lock().unwrap(), [](bool& ready) { return !ready; }).unwrap();
  tarn::println("ready: {}", *guard);
  notifier.join().unwrap();

  // A channel: one sender moves into a thread, a clone into another; the
  // receiving loop ends once every sender is gone.
  auto [tx, rx] = tarn::sync::mpsc::channel<int>();
  auto second = tarn::thread::spawn([tx = tx.clone()] { tx.send(100).unwrap(); });
  auto first = tarn::thread::spawn([tx = std::move(tx)] {
    for (int i = 1; i <= 4; ++i) tx.send(i).unwrap();
  });
  int received = 0, sent_total = 0;
  for (int v : rx) ++received, sent_total += v;
  tarn::println("received {} values, total {}", received, sent_total);
  first.join().unwrap();
  second.join().unwrap();
}

TARN_MAIN(run)
