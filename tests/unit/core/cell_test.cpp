// Cells: values in and out of a Cell, the borrow rules of RefCell with their
// errors and panics, guards narrowed to a part, and the once and lazy cells.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"
#include "support/tracked.hpp"

using tarn::Cell;
using tarn::LazyCell;
using tarn::OnceCell;
using tarn::cell::BorrowError;
using tarn::cell::BorrowErrorKind;

namespace {

// Each test runs with a panic hook that does nothing, since many of them panic on purpose. The
// hook is taken out again afterwards so that it does not outlast the test.
class Cells : public ::testing::Test {
  void SetUp() override { tarn::set_hook(tarn::std::panicking::Hook([](const tarn::PanicInfo&) {})); }
  void TearDown() override { (void)tarn::take_hook(); }
};

TEST_F(Cells, CellMovesWholeValuesInAndOut) {
  Cell<int> c(1);
  EXPECT_EQ(c.get(), 1);
  c.set(2);
  EXPECT_EQ(c.replace(3), 2);
  EXPECT_EQ(c.update([](int v) { return v * 10; }), 30);
  EXPECT_EQ(c.take(), 30);
  EXPECT_EQ(c.get(), 0);
  Cell<int> d(7);
  // `c` holds the 0 left behind by `take`, so after the swap `d` has that 0 and `c` has 7.
  c.swap(d);
  EXPECT_EQ(c.get(), 7);
  EXPECT_EQ(d.get(), 0);
  // Swapping a cell with itself must keep the value.
  c.swap(c);
  EXPECT_EQ(c.get(), 7);
  c.get_mut() = 8;
  EXPECT_EQ(static_cast<Cell<int>&&>(c).into_inner(), 8);
  EXPECT_EQ(support::dbg(Cell<int>(5)), "Cell { value: 5 }");
}

TEST_F(Cells, CellHoldsMoveOnlyValuesWithoutLeaks) {
  Tracked::reset();
  {
    Cell<Option<Tracked>> c(Some(Tracked(1)));
    Option<Tracked> old = c.replace(Some(Tracked(2)));
    EXPECT_EQ(old->value, 1);
    Option<Tracked> two = c.take();
    EXPECT_EQ(two->value, 2);
    EXPECT_TRUE(c.get_mut().is_none());
  }
  // Checked after the block, when the cell and both options taken out of it are gone. A value lost
  // or destroyed twice by `replace` or `take` would leave the count off zero.
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(Cells, RefCellRefusesConflictingBorrows) {
  RefCell<int> c(1);
  struct Case {
    const char* held;  // "shared", "two shared", "exclusive"
    bool shared_ok, exclusive_ok;
  } cases[] = {{"none", true, true}, {"shared", true, false}, {"two shared", true, false}, {"exclusive", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.held);
    // The guards live inside the loop body, so each case starts with the cell unborrowed. The
    // options let a case hold none, one or two of them.
    Option<tarn::cell::Ref<int>> a, b;
    Option<tarn::cell::RefMut<int>> m;
    std::string held = k.held;
    if (held == "shared" || held == "two shared") a = Some(c.borrow());
    // The second shared borrow is cloned from the first guard, so `a` must be filled before this
    // line.
    if (held == "two shared") b = Some(a->clone());
    if (held == "exclusive") m = Some(c.borrow_mut());
    // The guard from a successful probe is a temporary that dies with the statement, so it does
    // not disturb the next check.
    EXPECT_EQ(c.try_borrow().is_ok(), k.shared_ok);
    EXPECT_EQ(c.try_borrow_mut().is_ok(), k.exclusive_ok);
    if (!k.shared_ok) {
      EXPECT_EQ(c.try_borrow().unwrap_err().kind(), BorrowErrorKind::AlreadyMutablyBorrowed);
      EXPECT_EQ(support::panic_message([&] { (void)c.borrow(); }), "already mutably borrowed");
    }
    if (!k.exclusive_ok) {
      EXPECT_EQ(c.try_borrow_mut().unwrap_err().kind(), BorrowErrorKind::AlreadyBorrowed);
      EXPECT_EQ(support::panic_message([&] { (void)c.borrow_mut(); }), "already borrowed");
      // `replace` writes to the cell, so it needs the exclusive borrow and panics with the same
      // text, even when only shared guards are held.
      EXPECT_EQ(support::panic_message([&] { (void)c.replace(5); }), "already borrowed");
    }
  }
  // Every guard is gone: both kinds work again.
  *c.borrow_mut() = 4;
  EXPECT_EQ(*c.borrow(), 4);
}

TEST_F(Cells, BorrowErrorsShowTheirKind) {
  // The kind names what stands in the way, not what was asked for: a refused shared borrow reports
  // AlreadyMutablyBorrowed.
  BorrowError shared{BorrowErrorKind::AlreadyMutablyBorrowed}, exclusive{BorrowErrorKind::AlreadyBorrowed};
  EXPECT_EQ(support::disp(shared), "already mutably borrowed");
  EXPECT_EQ(support::disp(exclusive), "already borrowed");
  EXPECT_EQ(support::dbg(exclusive), "BorrowError { kind: AlreadyBorrowed }");
  RefCell<int> c(3);
  auto g = c.borrow_mut();
  // Printing must not panic while `g` holds the exclusive borrow, so a placeholder stands in for
  // the value.
  EXPECT_EQ(support::dbg(c), "RefCell { value: <borrowed> }");
}

struct Pair {
  int a;
  Vec<int> b;
};

TEST_F(Cells, MappedGuardsKeepTheWholeCellBorrowed) {
  RefCell<Pair> c(Pair{1, Vec<int>()});
  {
    // `map` consumes the temporary guard and passes its borrow on to `b`, which is why the cell
    // stays borrowed after this statement.
    auto b = c.borrow_mut().map([](Pair& p) -> Vec<int>& { return p.b; });
    b->push(5);
    EXPECT_FALSE(c.try_borrow().is_ok());
  }
  {
    auto whole = c.borrow();
    // Maps a clone, so `whole` remains a second shared guard until it is moved into the inner
    // block below and dropped there.
    auto a = whole.clone().map([](const Pair& p) -> const int& { return p.a; });
    EXPECT_EQ(*a, 1);
    { auto drop_whole = static_cast<tarn::cell::Ref<Pair>&&>(whole); }
    // The narrowed guard alone still holds a shared borrow.
    EXPECT_TRUE(c.try_borrow().is_ok());
    EXPECT_FALSE(c.try_borrow_mut().is_ok());
  }
  EXPECT_TRUE(c.try_borrow_mut().is_ok());
  EXPECT_EQ(c.borrow()->b.len(), 1u);
}

// What the cell would let a caller do now, seen through the panics of the
// borrowing calls: "free", "shared" (borrow works, borrow_mut panics) or
// "exclusive" (both panic, each with its own text).
template <class T>
std::string borrow_state(const RefCell<T>& c) {
  // The guard taken in each probe is dropped inside its lambda, so the shared probe cannot make
  // the exclusive one fail.
  std::string shared = support::panic_message([&] { (void)c.borrow(); });
  std::string exclusive = support::panic_message([&] { (void)c.borrow_mut(); });
  if (shared == "<no panic>" && exclusive == "<no panic>") return "free";
  if (shared == "<no panic>" && exclusive == "already borrowed") return "shared";
  if (shared == "already mutably borrowed" && exclusive == "already borrowed") return "exclusive";
  // Carries both texts, so a failed comparison shows what each call did.
  return "inconsistent: " + shared + " / " + exclusive;
}

TEST_F(Cells, FilterMapNarrowsOrHandsTheGuardBack) {
  RefCell<Vec<int>> c;
  auto first = [](const Vec<int>& v) { return v.first(); };
  // Returns a plain pointer with null for nothing, where `first` returns what the vector's own
  // `first` gives. `filter_map` takes either form.
  auto last_ptr = [](Vec<int>& v) { return v.is_empty() ? nullptr : &v[v.len() - 1]; };
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "empty");
    // The empty round leaves a 1 in the vector, so it has to be cleared before the next round
    // fills it with 4 and 9.
    c.get_mut().clear();
    if (filled) c.get_mut().push(4), c.get_mut().push(9);
    {
      auto r = c.borrow().filter_map(first);
      // An assertion that stops the test, because the branches below read `value()` or `error()`
      // and rely on the result being the right one.
      ASSERT_EQ(r.is_ok(), filled);
      // Either way a guard is live: narrowed, or the original one back.
      if (filled) {
        EXPECT_EQ(*r.value(), 4);
      } else {
        EXPECT_EQ(r.error()->len(), 0u);
      }
      EXPECT_EQ(borrow_state(c), "shared");
    }
    EXPECT_EQ(borrow_state(c), "free");
    {
      auto r = c.borrow_mut().filter_map(last_ptr);
      ASSERT_EQ(r.is_ok(), filled);
      if (filled)
        *r.value() = 10;
      else
        r.error()->push(1);  // the guard given back still writes
      EXPECT_EQ(borrow_state(c), "exclusive");
    }
    EXPECT_EQ(borrow_state(c), "free");
    // In the filled round the last element, 9, was overwritten with 10. In the empty round the
    // returned guard pushed 1.
    EXPECT_EQ(*c.borrow()->last(), filled ? 10 : 1);
  }
}

struct Halves {
  int a = 1;
  Vec<int> b;
};

TEST_F(Cells, SplitGuardsKeepTheCellBorrowedUntilBothGo) {
  for (bool first_goes_first : {true, false}) {
    SCOPED_TRACE(first_goes_first ? "first dropped first" : "second dropped first");
    RefCell<Halves> c;
    {
      auto parts = c.borrow().map_split([](const Halves& h) { return std::tie(h.a, h.b); });
      // Each half moves into an option of its own so that assigning None can end it alone. The
      // moved-from guards in `parts` live on to the end of the block and must not count as
      // borrows.
      Option<tarn::cell::Ref<int>> a = Some(static_cast<tarn::cell::Ref<int>&&>(parts.first));
      Option<tarn::cell::Ref<Vec<int>>> b = Some(static_cast<tarn::cell::Ref<Vec<int>>&&>(parts.second));
      EXPECT_EQ(**a, 1);
      EXPECT_EQ(borrow_state(c), "shared");
      if (first_goes_first)
        a = None;
      else
        b = None;
      // One half is gone and the other must keep the borrow by itself. The outer loop tries both
      // orders, so neither half may be the sole owner.
      EXPECT_EQ(borrow_state(c), "shared");
    }
    EXPECT_EQ(borrow_state(c), "free");
    {
      // The split may return a pair of references as well as the tuple that `std::tie` builds.
      auto parts = c.borrow_mut().map_split([](Halves& h) { return std::pair<int&, Vec<int>&>(h.a, h.b); });
      Option<tarn::cell::RefMut<int>> a = Some(static_cast<tarn::cell::RefMut<int>&&>(parts.first));
      Option<tarn::cell::RefMut<Vec<int>>> b = Some(static_cast<tarn::cell::RefMut<Vec<int>>&&>(parts.second));
      // Both parts are writable at once.
      **a = 2;
      (*b)->push(**a);
      // Two writable guards exist now, yet to other callers the cell must look exclusively
      // borrowed, just as with one.
      EXPECT_EQ(borrow_state(c), "exclusive");
      if (first_goes_first)
        a = None;
      else
        b = None;
      EXPECT_EQ(borrow_state(c), "exclusive");
    }
    EXPECT_EQ(borrow_state(c), "free");
    EXPECT_EQ(c.borrow()->a, 2);
    EXPECT_EQ(c.borrow()->b.len(), 1u);
  }
}

TEST_F(Cells, SplitGuardsComposeWithMapAndClone) {
  RefCell<Halves> c;
  auto [a, b] = c.borrow().map_split([](const Halves& h) { return std::tie(h.a, h.b); });
  {
    auto again = a.clone();
    // `len` takes over the borrow of `b`, so when the block ends it and `again` both release
    // theirs and `a` is the last one left.
    auto len = static_cast<tarn::cell::Ref<Vec<int>>&&>(b).map([](const Vec<int>& v) -> const Vec<int>& { return v; });
    EXPECT_EQ(borrow_state(c), "shared");
  }
  EXPECT_EQ(borrow_state(c), "shared");  // `a` is still live
}

TEST_F(Cells, OverlappingSplitPanicsAndReleasesTheBorrow) {
  RefCell<Halves> c;
  EXPECT_EQ(support::panic_message([&] {
              (void)c.borrow_mut().map_split([](Halves& h) { return std::tie(h.a, h.a); });
            }),
            "RefMut::map_split: the two parts overlap");
  // The whole struct and a member inside it start at different addresses, so comparing the two
  // start addresses alone would miss this overlap.
  EXPECT_EQ(support::panic_message([&] {
              (void)c.borrow_mut().map_split([](Halves& h) { return std::tie(h, h.b); });
            }),
            "RefMut::map_split: the two parts overlap");
  // `map_split` had already consumed the guard when it panicked, so unwinding has to give the
  // borrow back.
  EXPECT_EQ(borrow_state(c), "free");
}

TEST_F(Cells, RefCellReplacesTakesAndSwaps) {
  RefCell<int> a(1), b(2);
  EXPECT_EQ(a.replace(10), 1);
  // `a` holds 10 and `b` holds 2 here. The swap crosses them, and the later `take` leaves `b` at
  // 0.
  a.swap(b);
  EXPECT_EQ(*a.borrow(), 2);
  EXPECT_EQ(*b.borrow(), 10);
  EXPECT_EQ(b.take(), 10);
  EXPECT_EQ(*b.borrow(), 0);
  {
    auto g = a.borrow();
    // A shared guard on one side is enough to refuse the swap. `a` still yields 2 at the end, so
    // the refused call changed nothing.
    EXPECT_EQ(support::panic_message([&] { a.swap(b); }), "already borrowed");
  }
  EXPECT_EQ(static_cast<RefCell<int>&&>(a).into_inner(), 2);
}

TEST_F(Cells, OnceCellIsWrittenOnce) {
  OnceCell<int> c;
  EXPECT_TRUE(c.get().is_none());
  EXPECT_EQ(support::dbg(c), "OnceCell(Uninit)");
  int calls = 0;
  EXPECT_EQ(c.get_or_init([&] { return ++calls, 7; }), 7);
  // The cell is already filled, so this closure must not run: the result stays 7 and `calls` stays
  // 1.
  EXPECT_EQ(c.get_or_init([&] { return ++calls, 8; }), 7);
  EXPECT_EQ(calls, 1);
  // A full cell hands the refused value back in the error and keeps its own.
  EXPECT_EQ(c.set(9).unwrap_err(), 9);
  EXPECT_EQ(support::dbg(c), "OnceCell(7)");
  // `take` empties the cell, after which `set` succeeds again.
  EXPECT_EQ(c.take().unwrap(), 7);
  EXPECT_TRUE(c.set(3).is_ok());
  EXPECT_EQ(*c.get(), 3);
}

TEST_F(Cells, OnceCellRefusesReentrantInitAndRetriesAfterAPanic) {
  OnceCell<int> c;
  EXPECT_EQ(support::panic_message([&] { (void)c.get_or_init([&] { return c.get_or_init([] { return 1; }); }); }),
            "reentrant init");
  // The refused initialisation leaves nothing behind, not even the 1 from the inner closure.
  EXPECT_TRUE(c.get().is_none());
  EXPECT_EQ(support::panic_message([&] { (void)c.get_or_init([]() -> int { tarn::core::panicking::panic("no"); }); }),
            "no");
  // A panicking initialiser leaves the cell empty and usable, unlike LazyCell, which is poisoned
  // for good.
  EXPECT_EQ(c.get_or_init([] { return 2; }), 2);
}

TEST_F(Cells, OnceCellDropsItsValue) {
  Tracked::reset();
  {
    OnceCell<Tracked> c;
    (void)c.get_or_init([] { return Tracked(4); });
    // Never filled, so its destructor has no value to drop and must leave the live count alone.
    OnceCell<Tracked> empty;
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(Cells, LazyCellComputesOnFirstUse) {
  // Static so that the lambda can count without capturing. The capturing lambda further down has
  // to name its closure type as a second template argument.
  static int calls = 0;
  LazyCell<int> lazy([] { return ++calls, 42; });
  // `get` only looks and does not start the computation; the first dereference does.
  EXPECT_TRUE(lazy.get().is_none());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(*lazy, 42);
  EXPECT_EQ(lazy.force(), 42);
  EXPECT_EQ(calls, 1);
  int base = 5;
  auto add = [&] { return base + 1; };
  LazyCell<int, decltype(add)> captured(add);
  EXPECT_EQ(*captured, 6);
}

TEST_F(Cells, LazyCellIsPoisonedByAPanickingInitialiser) {
  LazyCell<int> lazy([]() -> int { tarn::core::panicking::panic("boom"); });
  EXPECT_EQ(support::panic_message([&] { (void)*lazy; }), "boom");
  // The first use passes on the initialiser's own panic. Later uses report the poisoning and do
  // not run it again, or the text would be "boom" once more.
  EXPECT_EQ(support::panic_message([&] { (void)*lazy; }), "LazyCell instance has previously been poisoned");
}

}  // namespace
