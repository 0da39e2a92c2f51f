// The examples of tarn::thread in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [local]
TARN_THREAD_LOCAL(int, COUNTER, 0);  // at namespace scope

static int bump() {
  return COUNTER.with([](int& c) { return ++c; });  // this thread's own counter
}
//! [local]

static int run() {
  //! [spawn]
  auto h = tarn::thread::spawn([] { return 6 * 7; });
  int answer = h.join().unwrap();  // 42
  auto bad = tarn::thread::spawn([] { tarn::panic("no"); });
  bool failed = bad.join().is_err();  // the panic's payload, as the error
  //! [spawn]
  if (answer != 42 || !failed) return 1;

  //! [builder]
  auto named = tarn::thread::Builder()
                   .name(tarn::String::from("worker"))
                   .stack_size(256 * 1024)
                   .spawn([] { return tarn::thread::current().name().unwrap() == "worker"; })
                   .unwrap();  // Err(io::Error) when the thread cannot be created
  //! [builder]
  if (!named.join().unwrap()) return 2;

  //! [thread]
  tarn::thread::Thread me = tarn::thread::current();
  auto waker = tarn::thread::spawn([me = me.clone()] { me.unpark(); });
  tarn::thread::park();  // returns once unparked (or spuriously)
  waker.join().unwrap();
  //! [thread]
  if (me.id() != tarn::thread::current().id()) return 3;

  //! [scope]
  int counts[2] = {0, 0};
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    s.spawn([&] { counts[0] = 10; });  // borrows from this stack frame
    s.spawn([&] { counts[1] = 20; });
  });  // both threads have finished here
  //! [scope]
  if (counts[0] + counts[1] != 30) return 4;
  bump();
  int other = tarn::thread::spawn([] { return bump(); }).join().unwrap();  // 1: a fresh counter
  if (bump() != 2 || other != 1) return 5;
  return 0;
}

TARN_MAIN(run)
