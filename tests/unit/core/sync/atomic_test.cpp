// Atomics on one thread: each operation's result and the value it leaves,
// for every width; orderings given at run time that an operation cannot
// have are panics.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"

namespace atomic = tarn::sync::atomic;
using atomic::Ordering;

namespace {

// The empty hook keeps the panics these tests provoke from being reported through whatever hook
// was there before. TearDown takes it off again, so it does not stay in place for later tests.
class Atomics : public ::testing::Test {
  void SetUp() override { tarn::set_hook(tarn::std::panicking::Hook([](const tarn::PanicInfo&) {})); }
  void TearDown() override { (void)tarn::take_hook(); }
};

// The fixture is empty because it only carries the type parameter. Each typed test below is
// compiled once for every entry in Widths, so its constants have to fit in 8 bits, signed as well
// as unsigned.
template <class A>
class AtomicIntegers : public ::testing::Test {};
using Widths = ::testing::Types<atomic::AtomicI8, atomic::AtomicI16, atomic::AtomicI32, atomic::AtomicI64,
                                atomic::AtomicU8, atomic::AtomicU16, atomic::AtomicU32, atomic::AtomicU64,
                                atomic::AtomicIsize, atomic::AtomicUsize>;
TYPED_TEST_SUITE(AtomicIntegers, Widths);

// Recovers the plain integer from the reference that `get_mut()` returns, so AtomicU8 gives the
// unsigned 8-bit type without a second list to keep in step with Widths.
template <class A>
using ValueOf = std::remove_reference_t<decltype(std::declval<A&>().get_mut())>;

// Thirteen cases run under five orderings, 65 runs for each width. Every run checks two things:
// the returned value is the one from before the operation, and the atomic then holds the result.
TYPED_TEST(AtomicIntegers, ReadModifyWriteGivesTheOldValue) {
  using T = ValueOf<TypeParam>;
  constexpr T MAX = std::numeric_limits<T>::max(), MIN = std::numeric_limits<T>::min();
  // The wrapping rows rely on atomic arithmetic being modular: for 8 bits, 127 + 1 gives -128 when
  // signed and 255 + 1 gives 0 when unsigned. In the nand row, `~` promotes a narrow T to int and
  // yields -9, so the cast back is needed; without it the braces would reject the narrowing for
  // unsigned types. For an unsigned byte the row expects 0xF7.
  struct Case {
    const char* op;
    T start, operand, old, after;
  } cases[] = {
      {"add", 5, 3, 5, 8},
      {"add wraps", MAX, 1, MAX, MIN},
      {"sub", 5, 3, 5, 2},
      {"sub wraps", MIN, 1, MIN, MAX},
      {"and", 0b1100, 0b1010, 0b1100, 0b1000},
      {"or", 0b1100, 0b1010, 0b1100, 0b1110},
      {"xor", 0b1100, 0b1010, 0b1100, 0b0110},
      {"nand", 0b1100, 0b1010, 0b1100, static_cast<T>(~T(0b1000))},
      {"max", 5, 9, 5, 9},
      {"max keeps", 9, 5, 9, 9},
      {"min", 5, 9, 5, 5},
      {"min takes", 9, 5, 9, 5},
      {"swap", 1, 2, 1, 2},
  };
  Ordering orders[] = {Ordering::Relaxed, Ordering::Release, Ordering::Acquire, Ordering::AcqRel,
                       Ordering::SeqCst};
  for (const Case& c : cases)
    for (Ordering o : orders) {
      SCOPED_TRACE(std::string(c.op) + " ordering " + std::to_string(int(o)));
      // A new atomic for every ordering, since the previous run has already changed its own.
      TypeParam a(c.start);
      std::string op = c.op;
      // Prefix matching lets rows such as "add wraps" share the call of "add" while keeping a
      // distinct name in the trace. The last branch takes whatever is left, so a new row whose
      // name matches nothing above would run as a swap.
      T old = op.starts_with("add")   ? a.fetch_add(c.operand, o)
              : op.starts_with("sub") ? a.fetch_sub(c.operand, o)
              : op == "and"           ? a.fetch_and(c.operand, o)
              : op == "or"            ? a.fetch_or(c.operand, o)
              : op == "xor"           ? a.fetch_xor(c.operand, o)
              : op == "nand"          ? a.fetch_nand(c.operand, o)
              : op.starts_with("max") ? a.fetch_max(c.operand, o)
              : op.starts_with("min") ? a.fetch_min(c.operand, o)
                                      : a.swap(c.operand, o);
      EXPECT_EQ(old, c.old);
      EXPECT_EQ(a.load(Ordering::SeqCst), c.after);
    }
}

// Converting -1 to an unsigned byte gives 255, so the same bits sit at opposite ends of the two
// orders. A max or min that compared with the wrong signedness would pass the small positive rows
// above and fail here.
TYPED_TEST(AtomicIntegers, MinAndMaxCompareWithTheTypesSign) {
  using T = ValueOf<TypeParam>;
  TypeParam a(T(0));
  (void)a.fetch_max(static_cast<T>(-1), atomic::SeqCst);
  // -1 is the largest unsigned value and below 0 when signed.
  EXPECT_EQ(a.load(atomic::Relaxed), std::is_signed_v<T> ? T(0) : static_cast<T>(-1));
  // Starts again from 0, because for unsigned types the first atomic now holds the largest value.
  TypeParam b(T(0));
  (void)b.fetch_min(static_cast<T>(-1), atomic::SeqCst);
  EXPECT_EQ(b.load(atomic::Relaxed), std::is_signed_v<T> ? static_cast<T>(-1) : T(0));
}

TYPED_TEST(AtomicIntegers, CompareExchangeReportsWhatItSaw) {
  using T = ValueOf<TypeParam>;
  TypeParam a(T(3));
  // The stored 3 is not the expected 4, so nothing is written and the error carries the 3 that was
  // found. The next line depends on that: it expects 3 and succeeds.
  EXPECT_EQ(a.compare_exchange(T(4), T(5), atomic::AcqRel, atomic::Acquire).unwrap_err(), T(3));
  EXPECT_EQ(a.compare_exchange(T(3), T(5), Ordering::SeqCst, Ordering::Relaxed).unwrap(), T(3));
  EXPECT_EQ(a.load(atomic::Acquire), T(5));
  // The weak form may fail spuriously, never wrongly: loop until it holds.
  T seen = a.load(atomic::Relaxed);
  for (;;) {
    // `seen` starts at 5. A spurious failure hands back 5 again, so the retry still aims for 6,
    // and the loop can end only by having stored it.
    auto r = a.compare_exchange_weak(seen, T(seen + 1), atomic::Release, atomic::Relaxed);
    if (r.is_ok()) break;
    seen = r.unwrap_err();
  }
  EXPECT_EQ(a.load(atomic::SeqCst), T(6));
  // `get_mut()` gives plain access to the value, which is fine here because no other thread holds
  // the atomic. `into_inner()` is then called on an rvalue, as it uses the atomic up.
  a.get_mut() = T(9);
  EXPECT_EQ(static_cast<TypeParam&&>(a).into_inner(), T(9));
}

// The value goes 1, 2, 4, 8, and each success returns the value before the doubling. At 8 the
// function returns None, so the call gives back 8 as an error and stores nothing.
TEST_F(Atomics, FetchUpdateRetriesUntilTheFunctionDeclines) {
  atomic::AtomicU32 a(1);
  auto doubled = [](u32 v) -> Option<u32> {
    if (v >= 8) return None;
    return Some(v * 2);
  };
  EXPECT_EQ(a.fetch_update(Ordering::SeqCst, Ordering::SeqCst, doubled).unwrap(), 1u);
  EXPECT_EQ(a.fetch_update(Ordering::AcqRel, Ordering::Acquire, doubled).unwrap(), 2u);
  EXPECT_EQ(a.fetch_update(Ordering::Release, Ordering::Relaxed, doubled).unwrap(), 4u);
  EXPECT_EQ(a.fetch_update(Ordering::Relaxed, Ordering::Relaxed, doubled).unwrap_err(), 8u);
  EXPECT_EQ(a.load(atomic::Relaxed), 8u);
}

// The nand rows matter most for a flag: true with true must give false, and false with false must
// give true, so the result has to stay a proper bool and not become the complement of a whole
// byte.
TEST_F(Atomics, FlagsAndPointers) {
  struct Case {
    const char* op;
    bool start, operand, old, after;
  } cases[] = {
      {"and", true, false, true, false}, {"and", true, true, true, true},   {"or", false, true, false, true},
      {"or", false, false, false, false}, {"xor", true, true, true, false}, {"nand", true, true, true, false},
      {"nand", true, false, true, true},  {"nand", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    atomic::AtomicBool b(c.start);
    std::string op = c.op;
    bool old = op == "and"   ? b.fetch_and(c.operand, Ordering::SeqCst)
               : op == "or"  ? b.fetch_or(c.operand, Ordering::AcqRel)
               : op == "xor" ? b.fetch_xor(c.operand, Ordering::Relaxed)
                             : b.fetch_nand(c.operand, Ordering::Release);
    EXPECT_EQ(old, c.old);
    EXPECT_EQ(b.load(atomic::SeqCst), c.after);
  }
  atomic::AtomicBool f(false);
  EXPECT_FALSE(f.fetch_not(Ordering::SeqCst));
  EXPECT_TRUE(f.load(atomic::Acquire));

  int x = 1, y = 2;
  atomic::AtomicPtr<int> p;
  EXPECT_EQ(p.load(atomic::Acquire), nullptr);
  p.store(&x, atomic::Release);
  EXPECT_EQ(p.swap(&y, Ordering::AcqRel), &x);
  // The pointer holds &y after the swap, so expecting &x fails and reports &y. The failed exchange
  // leaves it in place, which is why the load that follows still reads 2.
  EXPECT_EQ(p.compare_exchange(&x, &x, atomic::SeqCst, atomic::SeqCst).unwrap_err(), &y);
  EXPECT_EQ(*p.load(atomic::Relaxed), 2);
}

// Every case runs with each ordering: a read-modify-write may have any.
constexpr Ordering ALL_ORDERINGS[] = {Ordering::Relaxed, Ordering::Release, Ordering::Acquire, Ordering::AcqRel,
                                      Ordering::SeqCst};

TEST_F(Atomics, PointersMoveByElementsOrBytesAndChangeTagBits) {
  alignas(16) static u64 slots[8];
  u64* base = slots + 2;  // 16-aligned: the low four bits are free for tags
  // Goes through an integer so that offsets which are not multiples of 8, such as the tagged 5 or
  // 13, can be formed without stepping a u64 pointer.
  auto at = [&](isize bytes) { return reinterpret_cast<u64*>(reinterpret_cast<usize>(base) + bytes); };
  // `start` and `after` are in bytes, but the operand of ptr_add and ptr_sub counts elements: 3
  // steps of 8 bytes give 24. In the last "and" row the mask 4 also clears the address itself; 13
  // is 0b1101, so exactly address 4 remains, and subtracting `base` makes `at()` produce it.
  struct Case {
    const char* op;
    isize start;  // bytes from `base`
    usize operand;
    isize after;
  } cases[] = {
      {"ptr_add", 0, 3, 24},  {"ptr_add", 0, 0, 0},   {"ptr_sub", 0, 2, -16},  {"byte_add", 0, 5, 5},
      {"byte_sub", 0, 1, -1}, {"or", 0, 3, 3},        {"or", 1, 6, 7},         {"and", 5, ~usize(7), 0},
      {"and", 13, 4, 4 - reinterpret_cast<isize>(base)}, {"xor", 1, 1, 0},    {"xor", 0, 12, 12},
  };
  for (const Case& c : cases) {
    for (Ordering o : ALL_ORDERINGS) {
      SCOPED_TRACE(std::string(c.op) + " ordering " + std::to_string(int(o)));
      atomic::AtomicPtr<u64> p(at(c.start));
      std::string op = c.op;
      u64* old = op == "ptr_add"    ? p.fetch_ptr_add(c.operand, o)
                 : op == "ptr_sub"  ? p.fetch_ptr_sub(c.operand, o)
                 : op == "byte_add" ? p.fetch_byte_add(c.operand, o)
                 : op == "byte_sub" ? p.fetch_byte_sub(c.operand, o)
                 : op == "or"       ? p.fetch_or(c.operand, o)
                 : op == "and"      ? p.fetch_and(c.operand, o)
                                    : p.fetch_xor(c.operand, o);
      // Pointers are compared and not read through, as several of these values are misaligned or
      // lie outside the array.
      EXPECT_EQ(old, at(c.start));
      EXPECT_EQ(p.load(atomic::SeqCst), at(c.after));
    }
  }
}

TEST_F(Atomics, PointerStepsScaleByTheElementAndWrapAround) {
  struct Triple {
    u64 a, b, c;
  };
  // Elements of 24 bytes show that the step is the size of the type and not of a machine word: 3
  // forward is 72 bytes, and 1 back leaves 48, which is `ts + 2`.
  static Triple ts[4];
  atomic::AtomicPtr<Triple> t(ts);
  EXPECT_EQ(t.fetch_ptr_add(3, atomic::AcqRel), ts);
  EXPECT_EQ(t.fetch_ptr_sub(1, atomic::Relaxed), ts + 3);
  EXPECT_EQ(t.load(atomic::Relaxed), ts + 2);
  // A void pointer moves by bytes only.
  atomic::AtomicPtr<void> v(ts);
  EXPECT_EQ(v.fetch_byte_add(sizeof(Triple) + 1, atomic::SeqCst), static_cast<void*>(ts));
  EXPECT_EQ(v.load(atomic::Relaxed), reinterpret_cast<u8*>(ts) + sizeof(Triple) + 1);
  // Below the null address and back: wrapping, not overflowing.
  atomic::AtomicPtr<u64> n;
  // One element below null is 0 - 8, which wraps to the highest multiple of 8, equal to
  // `~usize(7)`. Adding 8 bytes carries out of the top and returns to null.
  EXPECT_EQ(n.fetch_ptr_sub(1, atomic::SeqCst), nullptr);
  EXPECT_EQ(reinterpret_cast<usize>(n.load(atomic::Relaxed)), ~usize(7));
  (void)n.fetch_byte_add(8, atomic::SeqCst);
  EXPECT_EQ(n.load(atomic::Relaxed), nullptr);
}

TEST_F(Atomics, DebugShowsTheValue) {
  EXPECT_EQ(support::dbg(atomic::AtomicI32(-7)), "-7");
  EXPECT_EQ(support::dbg(atomic::AtomicBool(true)), "true");
  EXPECT_EQ(support::dbg(atomic::AtomicUsize(12)), "12");
  int x = 0;
  atomic::AtomicPtr<int> p(&x);
  // The address differs from run to run, so the text is compared with that of the plain pointer.
  EXPECT_EQ(support::dbg(p), support::dbg(&x));
}

TEST_F(Atomics, OrderingsAnOperationCannotHaveArePanics) {
  atomic::AtomicUsize a(0);
  // The calls are wrapped in functions so that each runs inside `panic_message`, which supplies
  // the text to compare. "stronger failure" pairs a Release success, which acquires nothing, with
  // an Acquire failure. The exchanges expect the 0 that is stored, so they would write 1 if the
  // ordering were checked after the operation; the load at the end would then show it.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"release load", [&] { (void)a.load(Ordering::Release); }, "there is no such thing as a release load"},
      {"acq-rel load", [&] { (void)a.load(Ordering::AcqRel); }, "there is no such thing as an acquire-release load"},
      {"acquire store", [&] { a.store(1, Ordering::Acquire); }, "there is no such thing as an acquire store"},
      {"acq-rel store", [&] { a.store(1, Ordering::AcqRel); }, "there is no such thing as an acquire-release store"},
      {"release failure", [&] { (void)a.compare_exchange(0, 1, Ordering::SeqCst, Ordering::Release); },
       "there is no such thing as a release failure ordering"},
      {"acq-rel failure", [&] { (void)a.compare_exchange_weak(0, 1, Ordering::SeqCst, Ordering::AcqRel); },
       "there is no such thing as an acquire-release failure ordering"},
      {"stronger failure", [&] { (void)a.compare_exchange(0, 1, Ordering::Release, Ordering::Acquire); },
       "a failure ordering can't be stronger than the success ordering"},
      {"stronger fetch", [&] { (void)a.fetch_update(Ordering::Acquire, Ordering::SeqCst, [](usize v) { return Some(v); }); },
       "a failure ordering can't be stronger than the success ordering"},
      {"relaxed fence", [] { atomic::fence(Ordering::Relaxed); }, "there is no such thing as a relaxed fence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(support::panic_message(c.call), c.message);
  }
  // Nothing was stored by the refused calls.
  EXPECT_EQ(a.load(atomic::SeqCst), 0u);
  // Valid orderings for both kinds of fence, which must return without a panic.
  atomic::fence(Ordering::AcqRel);
  atomic::compiler_fence(Ordering::SeqCst);
}

}  // namespace
