// Poisoning, failed initialisers and panicking threads, with real unwinding:
// `raise` does what a panic entry point does (count the panic, start the
// unwinder) without the hook's report.
#include <thread>

#include <gtest/gtest.h>

#include "tarn/panic_unwind/lib.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

using tarn::AnyRaw;
using tarn::BoxAny;
using tarn::std::SyncOnceCell;
using tarn::std::sync::Mutex;
using tarn::std::sync::MutexGuard;
using tarn::std::sync::Once;
using tarn::std::sync::OnceState;
using tarn::std::sync::RwLock;
namespace panic_count = tarn::std::panicking::panic_count;
namespace thread = tarn::std::thread;

namespace {

// Tests of what a panic leaves behind in locks, once-cells and threads, using real unwinding.
// `raise` wraps a value as a panic payload, counts the panic and starts the unwinder; `panics`
// runs a closure under `try_` and reports whether it ended in an error. Guards that unwinding
// destroys decide whether their lock is poisoned, so the thread's panic count is state that the
// tests share.
template <class T>
struct OncePayload {
  Option<T> value;
  AnyRaw take_box() { return BoxAny::new_(static_cast<Option<T>&&>(value).unwrap()).into_raw(); }
  tarn::AnyRef get() { return tarn::AnyRef::of(*value); }
};

// `std::abort` is reached only if the unwinder returns, which keeps the `[[noreturn]]` promise.
template <class T>
[[noreturn]] void raise(T v) {
  OncePayload<T> p{Some(static_cast<T&&>(v))};
  tarn::core::panic::BoxMeUp b = tarn::core::panic::BoxMeUp::of(p);
  // Counted before the unwinder starts, so guards destroyed on the way out see a panicking thread
  // and poison their lock.
  panic_count::increase();
  __tarn_start_panic(&b);
  std::abort();
}

template <class F>
bool panics(F&& f) {
  return tarn::std::panicking::try_(static_cast<F&&>(f)).is_err();
}

TEST(Poison, HolderThatPanicsPoisonsTheMutex) {
  Mutex<int> m(1);
  EXPECT_TRUE(panics([&] {
    MutexGuard<int> g = m.lock().unwrap();
    *g = 2;
    raise(0);
  }));
  // A count left above zero would make later guards look as if taken during a panic, and those do
  // not poison.
  EXPECT_EQ(panic_count::get(), 0u);
  EXPECT_TRUE(m.is_poisoned());
  auto r = m.lock();
  ASSERT_TRUE(r.is_err());
  // The error still carries the guard, so the 2 written before the panic can be read through it.
  EXPECT_EQ(*static_cast<decltype(r)&&>(r).error().into_inner(), 2);
}

// A writer that unwinds poisons the read-write lock; a reader does not. The
// poisoned lock still hands out both guards, and its try paths tell
// poisoned from busy.
TEST(Poison, WriterThatPanicsPoisonsTheRwLockAReaderDoesNot) {
  RwLock<int> l(1);
  EXPECT_TRUE(panics([&] {
    auto r = l.read().unwrap();
    raise(*r);
  }));
  EXPECT_FALSE(l.is_poisoned());
  EXPECT_TRUE(panics([&] {
    auto w = l.write().unwrap();
    *w = 2;
    raise(0);
  }));
  EXPECT_EQ(panic_count::get(), 0u);
  EXPECT_TRUE(l.is_poisoned());
  {
    auto r = l.read();
    ASSERT_TRUE(r.is_err());
    auto g = static_cast<decltype(r)&&>(r).error().into_inner();
    EXPECT_EQ(*g, 2);
    // The read guard `g` is still alive, so the answer is busy although the lock is also poisoned.
    auto busy = l.try_write();
    ASSERT_TRUE(busy.is_err());
    EXPECT_TRUE(busy.error().is_would_block());
  }
  // `g` ended with the block above, so poisoning is the only reason left for an error.
  auto w = l.try_write();
  ASSERT_TRUE(w.is_err());
  EXPECT_FALSE(w.error().is_would_block());
}

TEST(Poison, UnwrapOfAPoisonedLockReleasesItsGuardWhileUnwinding) {
  Mutex<int> m(1);
  EXPECT_TRUE(panics([&] {
    MutexGuard<int> g = m.lock().unwrap();
    raise(0);
  }));
  std::string msg = support::panic_message([&] { (void)m.lock().unwrap(); });
  EXPECT_EQ(msg, "called `Result::unwrap()` on an `Err` value: PoisonError { inner: .. }");
  // The guard inside the error was released: the lock is free, still poisoned.
  auto r = m.try_lock();
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_poisoned());
}

TEST(Poison, GuardTakenWhilePanickingDoesNotPoison) {
  struct Case {
    bool panicking_at_lock, panicking_at_release, poisoned;
  } cases[] = {
      {false, false, false},
      {false, true, true},
      {true, true, false},
  };
  // The count is moved by hand, without unwinding. Row two locks at 0 and releases at 1, which
  // poisons; row three locks and releases at 1, which does not.
  for (const Case& c : cases) {
    Mutex<int> m(0);
    if (c.panicking_at_lock) panic_count::increase();
    {
      MutexGuard<int> g = m.lock().unwrap();
      if (c.panicking_at_release && !c.panicking_at_lock) panic_count::increase();
    }
    // One decrement per raised count, so the next row starts from zero again.
    if (c.panicking_at_release || c.panicking_at_lock) panic_count::decrease();
    EXPECT_EQ(m.is_poisoned(), c.poisoned) << c.panicking_at_lock << c.panicking_at_release;
  }
}

TEST(Poison, PanickingThreadGivesItsPayloadToJoin) {
  auto r = thread::spawn([]() -> int { raise(77); }).join();
  ASSERT_TRUE(r.is_err());
  ASSERT_TRUE(r.error().is<int>());
  EXPECT_EQ(*r.error().downcast_ref<int>(), 77);
}

TEST(Poison, PanickingInitialiserPoisonsTheOnce) {
  Once o;
  EXPECT_TRUE(panics([&] { o.call_once([] { raise(1); }); }));
  EXPECT_FALSE(o.is_completed());
  EXPECT_PANIC_DEATH(o.call_once([] {}), "Once instance has previously been poisoned");
  bool saw_poison = false;
  // Unlike `call_once`, the forced call runs its closure on a poisoned `Once` and tells it so;
  // returning normally then completes it.
  o.call_once_force([&](OnceState& s) { saw_poison = s.poisoned(); });
  EXPECT_TRUE(saw_poison);
  EXPECT_TRUE(o.is_completed());
}

TEST(Poison, CellRetriesAfterAPanickingInitialiser) {
  SyncOnceCell<int> cell;
  // The return type is spelled out because a body that only raises would be deduced as `void`.
  EXPECT_TRUE(panics([&] { (void)cell.get_or_init([]() -> int { raise(1); }); }));
  EXPECT_TRUE(cell.get().is_none());
  EXPECT_EQ(cell.get_or_init([] { return 4; }), 4);
}

}  // namespace
