// Orderings, borrows and variadic reads that are wrong in a way the compiler
// can see: each case must be refused with a message that names the remedy.
#include "tarn/core.hpp"

namespace atomic = tarn::core::sync::atomic;

extern "C" int first(int n, ...) {
  TARN_VA_START(args, n);
#if CASE == 5  // error: read char, short and bool as int
  return args.arg<char>();
#elif CASE == 6  // error: float as double
  return static_cast<int>(args.arg<float>());
#else
  return args.arg<int>();
#endif
}

int use() {
  atomic::AtomicU32 a(0);
  tarn::RefCell<int> c(1);
#if CASE == 1  // error: a load cannot release: use Acquire
  return a.load(atomic::Release);
#elif CASE == 2  // error: a store cannot acquire: use Release
  a.store(1, atomic::AcqRel);
#elif CASE == 3  // error: cannot release: use Acquire, SeqCst or Relaxed as the failure ordering
  (void)a.compare_exchange(0, 1, atomic::SeqCst, atomic::Release);
#elif CASE == 4  // error: weaken the failure ordering or strengthen the success ordering
  (void)a.compare_exchange_weak(0, 1, atomic::Relaxed, atomic::Acquire);
#elif CASE == 7  // error: map's function must return a reference into the value
  (void)c.borrow().map([](const int& v) { return v; });
#elif CASE == 8  // error: must return a mutable reference
  (void)c.borrow_mut().map([](int& v) -> const int& { return v; });
#elif CASE == 9  // error: map consumes the guard: call it on std::move\(guard\)
  auto g = c.borrow();
  (void)g.map([](const int& v) -> const int& { return v; });
#elif CASE == 10  // error: filter_map's function must return an Option of a reference
  (void)c.borrow().filter_map([](const int& v) { return v; });
#elif CASE == 11  // error: filter_map's function must return a mutable reference
  (void)c.borrow_mut().filter_map([](int& v) -> tarn::Option<const int&> { return tarn::SomeRef(v); });
#elif CASE == 12  // error: map_split's function must return two references into the value
  (void)c.borrow().map_split([](const int& v) { return std::pair<int, int>(v, v); });
#elif CASE == 13  // error: map_split consumes the guard
  auto g = c.borrow_mut();
  (void)g.map_split([](int& v) { return std::pair<int&, int&>(v, v); });
#elif CASE == 14  // error: for void or an incomplete type use fetch_byte_add
  atomic::AtomicPtr<void> v;
  (void)v.fetch_ptr_add(1, atomic::Relaxed);
#endif
  (void)a.compare_exchange(0, 1, atomic::AcqRel, atomic::Acquire);
  return static_cast<int>(a.load(atomic::Acquire)) + *c.borrow();
}
