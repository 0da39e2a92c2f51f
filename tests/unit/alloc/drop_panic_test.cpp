// Owning types whose element's destructor panics: the panic reaches the
// catcher, every element is destroyed exactly once, and the container is left
// consistent.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <type_traits>

#include "support/drop_panic.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace panicking = tarn::std::panicking;

// Values are numbered 0 to N - 1. The table below relies on N being 5: retain keeps the odd
// values, so 0, 2 and 4 are destroyed, which is the 3 written there.
constexpr int N = 5;

// Owning types are `noexcept` to destroy exactly when their elements are.
template <class T>
constexpr bool nothrow_drop = std::is_nothrow_destructible_v<T>;
// Each pair sets an element that cannot panic against one that can, so an owner whose noexcept
// ignores its element fails to compile here. A destructor wrongly marked noexcept would end the
// process instead of letting the panic reach a catcher.
static_assert(nothrow_drop<Vec<int>> && !nothrow_drop<Vec<DropBomb>>);
static_assert(nothrow_drop<Box<int>> && !nothrow_drop<Box<DropBomb>>);
static_assert(nothrow_drop<Box<int[]>> && !nothrow_drop<Box<DropBomb[]>>);
static_assert(nothrow_drop<Arc<int>> && !nothrow_drop<Arc<DropBomb>>);
static_assert(nothrow_drop<Option<int>> && !nothrow_drop<Option<DropBomb>>);
static_assert(nothrow_drop<Result<int, int>> && !nothrow_drop<Result<DropBomb, int>> &&
              !nothrow_drop<Result<int, DropBomb>>);
static_assert(nothrow_drop<tarn::std::SyncOnceCell<int>> && !nothrow_drop<tarn::std::SyncOnceCell<DropBomb>>);
static_assert(noexcept(std::declval<Vec<int>&>().clear()) && !noexcept(std::declval<Vec<DropBomb>&>().clear()));
static_assert(noexcept(std::declval<Vec<int>&>().truncate(1)) &&
              !noexcept(std::declval<Vec<DropBomb>&>().truncate(1)));
static_assert(noexcept(std::declval<Vec<int>&>().pop()) && !noexcept(std::declval<Vec<DropBomb>&>().pop()));
// Move assignment destroys what the target held, so it can panic as well.
static_assert(std::is_nothrow_move_assignable_v<Vec<int>> && !std::is_nothrow_move_assignable_v<Vec<DropBomb>>);
// A type-erased value's destructor is unknown, so it may panic.
static_assert(!nothrow_drop<BoxFnOnce<void()>> && !nothrow_drop<tarn::BoxAny>);

// Silences the panic reports these tests cause on purpose, and disarms DropBomb afterwards. The
// trigger is static, so a test that stops early could otherwise make a later test's destructors
// panic.
class DropPanic : public ::testing::Test {
 protected:
  void SetUp() override { panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {})); }
  void TearDown() override {
    (void)panicking::take_hook();
    DropBomb::panic_at = 0;
  }
};

Vec<DropBomb> bombs(int n) {
  Vec<DropBomb> v;
  for (int i = 0; i < n; ++i) v.push(DropBomb(i));
  return v;
}

// Whatever an operation on the vector did before the panic, the vector
// holds exactly the values not yet destroyed, each once, none moved-from.
void expect_consistent(const Vec<DropBomb>& v, const std::string& what) {
  // How many values were destroyed before the panic surfaced is left open; only the sum is fixed.
  // Per value, a sum of 2 would mean that it was destroyed but is still held, and 0 that it was
  // lost.
  EXPECT_EQ(static_cast<int>(v.len()) + DropBomb::drops, N) << what;
  std::vector<int> seen(N, 0);
  for (const DropBomb& b : v) {
    EXPECT_TRUE(b.owned) << what;
    ++seen.at(static_cast<std::size_t>(b.value));
  }
  for (int i = 0; i < N; ++i) EXPECT_EQ(seen[i] + DropBomb::times_dropped[i], 1) << what << " value " << i;
}

TEST_F(DropPanic, VecOperationsThatDestroyElements) {
  struct Case {
    const char* name;
    std::function<void(Vec<DropBomb>&)> op;
    int drops;  // how many values the operation destroys
  } cases[] = {
      {"clear", [](Vec<DropBomb>& v) { v.clear(); }, N},
      {"truncate", [](Vec<DropBomb>& v) { v.truncate(2); }, N - 2},
      {"move assignment", [](Vec<DropBomb>& v) { v = Vec<DropBomb>(); }, N},
      {"pop", [](Vec<DropBomb>& v) { (void)v.pop(); }, 1},
      {"retain", [](Vec<DropBomb>& v) { v.retain([](const DropBomb& b) { return b.value % 2 == 1; }); }, 3},
  };
  for (const Case& c : cases) {
    for (int k = 1; k <= N; ++k) {
      std::string what = std::string(c.name) + ", drop " + std::to_string(k) + " panics";
      DropBomb::arm(k, N);
      Vec<DropBomb> v = bombs(N);
      bool panicked = tarn::std::panic::catch_unwind([&] { c.op(v); }).is_err();
      // The kth drop panics only if the operation makes that many: pop destroys one value, so only
      // k = 1 panics, and retain destroys three, so k = 4 and 5 run to the end.
      EXPECT_EQ(panicked, k <= c.drops) << what;
      expect_consistent(v, what);
      // If the operation made fewer than k drops, the trigger is still waiting and would go off
      // while the remaining values are destroyed.
      DropBomb::panic_at = 0;
      v = Vec<DropBomb>();
      EXPECT_TRUE(DropBomb::each_dropped_once()) << what;
    }
  }
}

TEST_F(DropPanic, RetainWhosePredicatePanicsKeepsTheUnvisitedElements) {
  for (int at = 0; at < N; ++at) {
    DropBomb::arm(0, N);
    Vec<DropBomb> v = bombs(N);
    int calls = 0;
    auto r = tarn::std::panic::catch_unwind([&] {
      v.retain([&](const DropBomb& b) {
        // With at = 2, value 0 has been rejected and 1 kept, while 2, 3 and 4 are undecided and
        // must all still be in the vector.
        if (calls++ == at) tarn::panic("predicate panics");
        return b.value % 2 == 1;
      });
    });
    ASSERT_TRUE(r.is_err());
    expect_consistent(v, "predicate panics at " + std::to_string(at));
    // Kept and unvisited values stay in their order.
    for (usize i = 1; i < v.len(); ++i) EXPECT_LT(v[i - 1].value, v[i].value);
    v.clear();
    EXPECT_TRUE(DropBomb::each_dropped_once());
  }
}

TEST_F(DropPanic, EveryOwnerDestroysTheRestAndFreesItsBlock) {
  struct Case {
    const char* name;
    int values;
    std::function<void()> make_and_drop;
  } cases[] = {
      {"Vec", N, [] { Vec<DropBomb> v = bombs(N); }},
      {"Box<T[]>", N, [] { Box<DropBomb[]> b = bombs(N).into_boxed_slice(); }},
      {"Box", 1, [] { Box<DropBomb> b = Box<DropBomb>::new_(0); }},
      {"Arc", 1,
       [] {
         // Two handles share one value, and only the last to go destroys it, so the row expects
         // one drop.
         Arc<DropBomb> a = Arc<DropBomb>::new_(0);
         Arc<DropBomb> b = a.clone();
       }},
      {"Option", 1, [] { Option<DropBomb> o = Some(DropBomb(0)); }},
      {"Result", 1, [] { Result<DropBomb, int> r = Ok(DropBomb(0)); }},
      {"BoxFnOnce", 1, [] { BoxFnOnce<void()> f = [b = DropBomb(0)] { (void)b; }; }},
      {"Vec of Box", N,
       [] {
         Vec<Box<DropBomb>> v;
         for (int i = 0; i < N; ++i) v.push(Box<DropBomb>::new_(i));
       }},
      {"Vec of Vec", N,
       [] {
         Vec<Vec<DropBomb>> v;
         v.push(bombs(2));
         Vec<DropBomb> rest;
         for (int i = 2; i < N; ++i) rest.push(DropBomb(i));
         v.push(static_cast<Vec<DropBomb>&&>(rest));
       }},
      // An owning walk drops the values it hands out and, with itself, the rest.
      {"Vec::into_iter, partly walked", N,
       [] {
         // Each returned value is dropped at the end of its statement. Drop 1 therefore panics
         // before next_back runs, and the iterator must still destroy the other four; from drop 3
         // on, the panic starts in the iterator's own destructor.
         auto it = bombs(N).into_iter();
         (void)it.next();
         (void)it.next_back();
       }},
      {"Box<T[]>::into_iter, partly walked", N,
       [] {
         auto it = bombs(N).into_boxed_slice().into_iter();
         (void)it.next_back();
       }},
      {"Vec::into_iter, flattened", N,
       [] {
         Vec<Vec<DropBomb>> v;
         v.push(bombs(3));
         v.push(Vec<DropBomb>());
         Vec<DropBomb> rest;
         for (int i = 3; i < N; ++i) rest.push(DropBomb(i));
         v.push(static_cast<Vec<DropBomb>&&>(rest));
         // next takes 0 and next_back takes 4, so the iterator is destroyed with 1 and 2 left from
         // the first vector and 3 from the last.
         auto it = static_cast<Vec<Vec<DropBomb>>&&>(v).into_iter().flatten();
         (void)it.next();
         (void)it.next_back();
       }},
  };
  for (const Case& c : cases) {
    for (int k = 1; k <= c.values; ++k) {
      DropBomb::arm(k, c.values);
      std::string msg = support::panic_message(c.make_and_drop);
      EXPECT_EQ(msg, "drop " + std::to_string(k) + " panics") << c.name;
      EXPECT_TRUE(DropBomb::each_dropped_once()) << c.name << ", drop " << k << " panics";
    }
  }
}

// The statement runs in a child process, so the every flag stays unset for other tests. The first
// value's panic starts unwinding and the second panics during it, which catch_unwind cannot
// contain.
TEST(DropPanicDeathTest, ASecondPanicWhileDroppingTheRestStopsTheProcess) {
  EXPECT_EXIT(
      {
        DropBomb::arm(0, 2);
        DropBomb::every = true;
        (void)tarn::std::panic::catch_unwind([] { Vec<DropBomb> v = bombs(2); });
      },
      ::testing::KilledBySignal(SIGILL), "thread panicked while panicking. aborting.");
}

}  // namespace
