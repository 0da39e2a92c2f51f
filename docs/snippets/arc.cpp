// The examples of Arc in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [arc]
  auto shared = tarn::Arc<tarn::sync::Mutex<tarn::Vec<int>>>::new_();
  auto worker = tarn::thread::spawn([mine = shared.clone()] { mine->lock().unwrap()->push(1); });
  worker.join().unwrap();  // the thread's reference is gone with it
  auto weak = tarn::Arc<tarn::sync::Mutex<tarn::Vec<int>>>::downgrade(shared);
  bool alive = weak.upgrade().is_some();  // true while `shared` lives
  //! [arc]
  if (!alive || shared->lock().unwrap()->len() != 1 ||
      tarn::Arc<tarn::sync::Mutex<tarn::Vec<int>>>::strong_count(shared) != 1)
    return 1;
  return 0;
}

TARN_MAIN(run)
