// The examples of cells, atomics and tasks in the reference. A wrong result
// exits non-zero.
#include <tuple>

#include <tarn/main.hpp>
#include <tarn/std.hpp>

namespace atomic = tarn::sync::atomic;

struct Point {
  int x, y;
};

//! [task]
tarn::task::Task<int&> first_even(tarn::Vec<int>& v) {
  for (int& n : v)
    if (n % 2 == 0) co_return n;
  co_return v[0];
}

tarn::task::Task<int> bump(tarn::Vec<int>& v) {
  int& n = co_await first_even(v);  // the element itself
  n += 1;
  co_return n;
}
//! [task]

static int run() {
  //! [refcell]
  tarn::RefCell<Point> p(Point{1, 2});
  {
    auto [x, y] = p.borrow_mut().map_split([](Point& q) { return std::tie(q.x, q.y); });
    *x += *y;                                 // two parts written at once
    bool busy = p.try_borrow().is_err();      // true: the split guards hold it
    if (!busy) return 1;
  }
  auto none = p.borrow().filter_map([](const Point& q) { return q.x > 5 ? &q.x : nullptr; });
  int back = none.is_err() ? none.error()->x : 0;  // the whole guard came back: 3
  //! [refcell]
  if (back != 3) return 2;

  //! [atomic]
  atomic::AtomicUsize hits{0};
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    for (int t = 0; t < 4; ++t) s.spawn([&] { hits.fetch_add(1, atomic::Relaxed); });
  });
  bool reset = hits.compare_exchange(4, 0, atomic::AcqRel, atomic::Acquire).is_ok();  // true
  //! [atomic]
  if (!reset || hits.load(atomic::Relaxed) != 0) return 3;

  //! [atomic_ptr]
  static Point slots[4];
  atomic::AtomicPtr<Point> next(slots);
  Point* mine = next.fetch_ptr_add(1, atomic::AcqRel);  // slots; next is slots + 1
  next.fetch_or(1, atomic::Release);                    // a tag in the free low bit
  //! [atomic_ptr]
  auto tagged = reinterpret_cast<Point*>(reinterpret_cast<tarn::usize>(slots + 1) | 1);
  if (mine != slots || next.load(atomic::Acquire) != tagged) return 4;

  tarn::Vec<int> v;
  for (int n : {3, 5, 8, 9}) v.push(n);
  int got = tarn::task::block_on(bump(v));
  if (got != 9 || v[2] != 9) return 5;
  return 0;
}

TARN_MAIN(run)
