/*
 * Exercises the basic value types: optional values and results, layouts, and the cell, box, shared
 * and run-once function holders. Ownership is checked by counting: a live counter is reset, values
 * are moved through the types inside a block, and the counter must be back at zero once the block
 * has ended. Where a reference must stay a reference, addresses are compared, as a copy would have
 * an equal value. Broken borrow rules are checked by the panic message they give.
 */
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/tracked.hpp"
#include "support/prelude.hpp"



namespace {

TEST(OptionResult, ValuesMoveInAndOutWithoutLeaks) {
  Tracked::reset();
  {
    Option<Tracked> o = Some(Tracked(7));
    EXPECT_TRUE(o.is_some());
    // `take()` moves the value out and leaves None behind, so the same Tracked is not owned by two
    // options.
    Option<Tracked> taken = o.take();
    EXPECT_TRUE(o.is_none());
    EXPECT_EQ(static_cast<Option<Tracked>&&>(taken).unwrap().value, 7);
    Result<Tracked, int> r = Ok(Tracked(1));
    Result<Tracked, int> e = Err(5);
    EXPECT_EQ((static_cast<Result<Tracked, int>&&>(r).unwrap().value), 1);
    EXPECT_EQ((static_cast<Result<Tracked, int>&&>(e).unwrap_or(Tracked(9)).value), 9);
  }
  EXPECT_EQ(Tracked::live, 0);
}

Result<int, Str> half(int x) {
  if (x % 2) return Err(Str("odd"));
  return Ok(x / 2);
}

// TARN_TRY either yields the value of the first halving or returns its error from this function at
// once, so the second halving sees only an even number's half.
Result<int, Str> quarter(int x) {
  int h = TARN_TRY(half(x));
  return half(h);
}

TEST(OptionResult, ComparesWithSomeAndNoneAsWritten) {
  Option<i32> three = Some(3);
  Option<i32> none = None;
  EXPECT_EQ(three, Some(3));
  EXPECT_NE(three, Some(4));
  EXPECT_NE(none, Some(3));
  EXPECT_EQ(none, None);
  EXPECT_NE(three, None);
  Option<u16> port = Some(u16{80});
  // The literal makes a Some of int, so this compares across integer types without a cast.
  EXPECT_TRUE(port == Some(80));
  // A named Some converts by copy and stays usable.
  auto s = Some(5);
  Option<i64> copy = s;
  EXPECT_EQ(copy, Some(5));
  EXPECT_EQ(s.value, 5);
}

// 8 becomes 4 and then 2. 6 fails in the second halving, on 3, and 5 fails in the first, so both
// ways for an error to leave are covered.
TEST(OptionResult, TryPassesTheErrorUp) {
  EXPECT_EQ(quarter(8), (Result<int, Str>(Ok(2))));
  EXPECT_EQ((static_cast<Result<int, Str>&&>(quarter(6)).unwrap_err()), Str("odd"));
  EXPECT_EQ((static_cast<Result<int, Str>&&>(quarter(5)).unwrap_err()), Str("odd"));
}

// Three numbers that count how many holders are alive.
struct Triple {
  static inline int live = 0;
  int v[3] = {1, 2, 3};
  Triple() { ++live; }
  // Delegates to the default constructor so that the new object is counted too. The source stays
  // counted until its own destructor runs, which keeps constructions and destructions in balance.
  Triple(Triple&& o) noexcept : Triple() { (void)o; }
  ~Triple() { --live; }
  const int* begin() const { return v; }
  const int* end() const { return v + 3; }
};
Result<Triple, int> triple() { return Ok(Triple()); }
Option<Triple> some_triple() { return Some(Triple()); }

// On a temporary, `value()`, `error()` and `*` hand the value over instead
// of referring into an object that dies at the end of the full expression,
// so a range-for over `f().value()` walks a live value.
TEST(OptionResult, ValueOfATemporaryIsMovedOut) {
  // The first three results are plain types, so a temporary gives its value away. The last two are
  // references, so a named object lends it.
  static_assert(std::is_same_v<decltype(triple().value()), Triple>);
  static_assert(std::is_same_v<decltype(std::declval<Result<int, Str>>().error()), Str>);
  static_assert(std::is_same_v<decltype(*some_triple()), Triple>);
  static_assert(std::is_same_v<decltype(std::declval<Result<int, Str>&>().value()), int&>);
  static_assert(std::is_same_v<decltype(*std::declval<Option<int>&>()), int&>);
  Triple::live = 0;
  int sum = 0, alive = 0;
  // Adds the live count on each of three steps. Exactly one holder alive throughout gives 3; a
  // loop over a destroyed temporary would add 0, and a leftover second holder would add more.
  for (int x : triple().value()) sum += x, alive += Triple::live;
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(alive, 3);
  alive = 0;
  for (int x : *some_triple()) sum += x, alive += Triple::live;
  // `sum` was not reset, so this is 6 from the first loop and 6 from the second.
  EXPECT_EQ(sum, 12);
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(Triple::live, 0);
  // A named result still lends its value.
  Result<Triple, int> r = triple();
  r.value().v[0] = 7;
  EXPECT_EQ(r.value().v[0], 7);
}

// What a map lookup hands back (`Option<const V&>`) works as the value form
// does: mapped, defaulted, filtered, copied.
TEST(OptionResult, OptionalReferencesMapAndDefault) {
  int seven = 7, other = 1;
  Option<int&> some = tarn::SomeRef(seven);
  Option<int&> none;
  EXPECT_EQ(some.map([](int& v) { return v * 2; }).unwrap_or(0), 14);
  EXPECT_EQ(none.map([](int& v) { return v * 2; }).unwrap_or(0), 0);
  // With a named default of the same type the result is a reference to one of the two variables,
  // hence the comparison of addresses.
  EXPECT_EQ(&some.unwrap_or(other), &seven);
  EXPECT_EQ(&none.unwrap_or(other), &other);
  // A reference that the function returns stays one.
  struct Pair {
    int a, b;
  } p{1, 2};
  Option<Pair&> pr = tarn::SomeRef(p);
  Option<int&> b = pr.map([](Pair& x) -> int& { return x.b; });
  EXPECT_EQ(b.as_ptr(), &p.b);
  EXPECT_TRUE(some.filter([](int v) { return v > 5; }).is_some());
  EXPECT_TRUE(some.filter([](int v) { return v > 9; }).is_none());
  EXPECT_EQ(some.and_then([](int& v) { return v > 5 ? Option<int>(Some(v)) : Option<int>(); }).unwrap_or(0), 7);
  // Copied before `seven` changes to 8, so reading 7 afterwards shows that the copy no longer
  // refers to the variable.
  Option<int> copy = some.copied();
  seven = 8;
  EXPECT_EQ(copy.unwrap_or(0), 7);
  EXPECT_TRUE(none.copied().is_none());
  tarn::String s = tarn::String::from("text");
  Option<const tarn::String&> sr = tarn::SomeRef(static_cast<const tarn::String&>(s));
  EXPECT_TRUE(sr.cloned().unwrap_or(tarn::String::from("")) == "text");
  // A temporary default gives a value: the bound result outlives the
  // statement (the sanitizers see a dangling one), the referred text is cloned.
  Option<const tarn::String&> nr;
  const tarn::String& fallback = nr.unwrap_or("none");
  const tarn::String& found = sr.unwrap_or("none");
  EXPECT_TRUE(fallback == "none");
  EXPECT_TRUE(found == "text");
  EXPECT_NE(found.as_ptr(), s.as_ptr());
  const int& n = none.unwrap_or(3);
  EXPECT_EQ(n, 3);
}

// An alignment must be a power of two, which rules out 0 and 12, while a size of 0 is allowed. The
// largest signed size fails because rounding it up to 16 would pass that limit. The array asks for
// about a quarter of the address range in elements of 8 bytes, so its byte count overflows.
TEST(Layout, FromSizeAlignRejectsBadParameters) {
  EXPECT_TRUE(Layout::from_size_align(8, 8).is_ok());
  EXPECT_TRUE(Layout::from_size_align(0, 1).is_ok());
  EXPECT_TRUE(Layout::from_size_align(8, 0).is_err());
  EXPECT_TRUE(Layout::from_size_align(8, 12).is_err());
  EXPECT_TRUE(Layout::from_size_align(usize(INTPTR_MAX), 16).is_err());
  EXPECT_TRUE(Layout::array<u64>(~usize(0) / 4).is_err());
}

// Shared borrows may overlap, but a mutable one excludes every other. The blocks matter: the
// guards end with them, and without that the next borrow would be refused.
TEST(RefCell, BorrowRulesAndTheirPanics) {
  RefCell<int> c(1);
  {
    auto a = c.borrow();
    auto b = c.borrow();
    EXPECT_EQ(*a + *b, 2);
    EXPECT_FALSE(c.try_borrow_mut_ok());
    EXPECT_PANIC_DEATH((void)c.borrow_mut(), "already borrowed");
  }
  {
    auto m = c.borrow_mut();
    *m = 5;
    EXPECT_FALSE(c.try_borrow_ok());
    EXPECT_PANIC_DEATH((void)c.borrow(), "already mutably borrowed");
  }
  EXPECT_EQ(*c.borrow(), 5);
}

TEST(BoxArc, OwnershipEndsExactlyOnce) {
  Tracked::reset();
  {
    Box<Tracked> b = Box<Tracked>::new_(3);
    Box<Tracked> b2 = static_cast<Box<Tracked>&&>(b);
    EXPECT_EQ(b2->value, 3);
    Arc<Tracked> a = Arc<Tracked>::new_(4);
    Arc<Tracked> a2 = a.clone();
    EXPECT_EQ(Arc<Tracked>::strong_count(a), 2u);
    auto w = Arc<Tracked>::downgrade(a);
    EXPECT_TRUE(w.upgrade().is_some());
    // Two objects and not four: the moved-from box owns nothing, and both Arcs share one value.
    // The weak handle does not add to the strong count.
    EXPECT_EQ(Tracked::live, 2);
  }
  EXPECT_EQ(Tracked::live, 0);
  Option<Arc<int>> dead = None;
  {
    Arc<int> a = Arc<int>::new_(1);
    auto w = Arc<int>::downgrade(a);
    { Arc<int> drop_me = static_cast<Arc<int>&&>(a); }
    // The inner block moved the sole strong reference into a local that has since died, so the
    // weak handle outlives the value and cannot be upgraded.
    EXPECT_TRUE(w.upgrade().is_none());
  }
}

// Calling `f` destroys its capture right away and leaves `f` empty, so only the capture of `g` is
// still alive. `g` is never called, and its capture must be released by its destructor instead.
TEST(BoxFnOnce, RunsOnceOrDropsUnrun) {
  Tracked::reset();
  int runs = 0;
  {
    BoxFnOnce<void()> f([t = Tracked(1), &runs] { runs += t.value; });
    BoxFnOnce<void()> g([t = Tracked(2)] {});
    f.call_once();
    EXPECT_FALSE(static_cast<bool>(f));
    EXPECT_EQ(Tracked::live, 1);  // g's capture, dropped unrun below
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
