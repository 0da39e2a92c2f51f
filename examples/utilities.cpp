// Cells, atomics and tasks: shared mutability on one thread with borrow
// checks at run time, atomics with an ordering on every operation, type
// names, coroutines that are futures, C variadic lists and arrays.
#include <cstdio>
#include <utility>

#include <tarn/main.hpp>
#include <tarn/std.hpp>

namespace atomic = tarn::sync::atomic;

// A value another thread delivers; the task waiting for it is woken then.
struct Mailbox {
  tarn::sync::Mutex<tarn::Option<int>> letter;
  tarn::sync::Mutex<tarn::Option<tarn::task::Waker>> reader;

  void deliver(int v) const {
    *letter.lock().unwrap() = tarn::Some(v);
    auto w = reader.lock().unwrap()->take();
    if (w.is_some()) std::move(*w).wake();
  }
};

// A hand-written future: ready once the letter is in.
struct Receive {
  const Mailbox* box;
  tarn::task::Poll<int> poll(tarn::task::Context& cx) {
    *box->reader.lock().unwrap() = tarn::Some(cx.waker().clone());
    auto v = box->letter.lock().unwrap()->take();
    if (v.is_none()) return tarn::task::Pending;
    return tarn::task::Ready(*v);
  }
};

tarn::task::Task<int> twice(const Mailbox& box) {
  int v = co_await Receive{&box};
  co_return v * 2;
}

tarn::task::Task<int> total(const Mailbox& a, const Mailbox& b) {
  int x = co_await twice(a);
  int y = co_await Receive{&b};
  co_return x + y;
}

extern "C" int format_into(char* out, tarn::usize n, const char* fmt, ...) {
  TARN_VA_START(args, fmt);
  return vsnprintf(out, n, fmt, args.raw());
}

static void run() {
  // A RefCell lends its value out, checking the borrow rules as it runs.
  tarn::RefCell<tarn::Vec<int>> log;
  log.borrow_mut()->push(1);
  {
    auto reading = log.borrow();
    auto refused = log.try_borrow_mut();
    tarn::println("while borrowed: {}", refused.unwrap_err());
  }
  log.borrow_mut()->push(2);
  // A guard narrowed to a part of the value keeps the whole cell borrowed.
  auto first = log.borrow().map([](const tarn::Vec<int>& v) -> const int& { return v[0]; });
  tarn::println("log {:?} starts with {}", log, *first);

  // An atomic counter shared by four threads.
  atomic::AtomicUsize hits{0};
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    for (int t = 0; t < 4; ++t)
      s.spawn([&] {
        for (int i = 0; i < 1000; ++i) hits.fetch_add(1, atomic::Relaxed);
      });
  });
  tarn::println("hits: {:?}", hits);
  auto swapped = hits.compare_exchange(4000, 0, atomic::AcqRel, atomic::Acquire);
  tarn::println("exchange: {:?}, now {}", swapped, hits.load(atomic::Acquire));

  tarn::println("type: {}", tarn::any::type_name<tarn::Vec<int>>());

  // Coroutines and futures compose, and block_on runs them on this thread.
  auto a = tarn::Arc<Mailbox>::new_();
  auto b = tarn::Arc<Mailbox>::new_();
  auto postman = tarn::thread::spawn([a, b] {
    a->deliver(20);
    b->deliver(2);
  });
  int sum = tarn::task::block_on(total(*a, *b));
  postman.join().unwrap();
  tarn::println("task result: {}", sum);

  // C variadic arguments, passed on to vsnprintf.
  char buf[32];
  format_into(buf, sizeof buf, "%s-%03d", "id", 7);
  tarn::println("formatted by C: {}", tarn::Str(buf, __builtin_strlen(buf)));

  // Slices become arrays only when the lengths match.
  int raw[] = {1, 2, 3, 4};
  tarn::Slice<const int> s(raw);
  tarn::println("{:?}", tarn::array::try_from<4>(s));
  tarn::println("{}", tarn::array::try_from<3>(s).unwrap_err());
}

TARN_MAIN(run)
