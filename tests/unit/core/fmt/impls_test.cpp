// Display and Debug of the vocabulary types.
#include <gtest/gtest.h>

#include <string>

#include "support/prelude.hpp"

namespace {
// Copies exactly `len()` bytes, so the text needs no terminating zero; the result is a
// `std::string` that gtest can compare and print.
std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }
}  // namespace

// Each value is formatted while the table is being built, and the loop at the end compares the
// finished texts. The named values come first because several cases need a declared type, such as
// the `Option<int>` that holds `None`.
TEST(VocabularyForms, DebugAndDisplay) {
  Option<int> some = Some(3);
  Option<int> none = None;
  int x = 5;
  // Refers to `x` instead of holding a number of its own, so `x` has to outlive it. Debug prints
  // the referent, 5, and not an address.
  Option<int&> some_ref = tarn::SomeRef(x);
  Result<int, Str> ok = Ok(1);
  Result<int, Str> err = Err(Str("bad"));
  // With no argument, `Ok()` carries the unit value, which is why the expected text is `Ok(())`.
  Result<tarn::Unit, int> unit_ok = Ok();
  Vec<int> v{1, 2, 3};
  Vec<int> empty;
  int arr[2] = {4, 5};
  Box<int> boxed = Box<int>::new_(9);
  // Two containers deep, so the `{:#?}` case shows the indent growing by four spaces a level: the
  // bracket sits at 4 and the string at 8.
  Option<Vec<Str>> nested = Some(Vec<Str>{Str("a")});
  struct Case {
    String got;
    const char* want;
  };
  const Case cases[] = {
      {tarn::format("{:?}", some), "Some(3)"},
      {tarn::format("{:?}", none), "None"},
      {tarn::format("{:?}", some_ref), "Some(5)"},
      {tarn::format("{:?}", ok), "Ok(1)"},
      {tarn::format("{:?}", err), "Err(\"bad\")"},
      {tarn::format("{:?}", unit_ok), "Ok(())"},
      // The tags print as the values they make.
      {tarn::format("{:?} {:?}", Some(3), tarn::None), "Some(3) None"},
      {tarn::format("{:?} {:?}", Ok(Str("a")), Err(7)), "Ok(\"a\") Err(7)"},
      {tarn::format("{:?}", Some(Some(1))), "Some(Some(1))"},
      {tarn::format("{:?}", tarn::Unit{}), "()"},
      {tarn::format("{:?}", v), "[1, 2, 3]"},
      {tarn::format("{:?}", empty), "[]"},
      {tarn::format("{:?}", v.as_slice()), "[1, 2, 3]"},
      {tarn::format("{:?}", arr), "[4, 5]"},
      {tarn::format("{:?} {}", boxed, boxed), "9 9"},
      {tarn::format("{:#?}", nested), "Some(\n    [\n        \"a\",\n    ],\n)"},
      {tarn::format("{:?}", Layout{16, 8}), "Layout { size_: 16, align_: 8 }"},
      {tarn::format("{:?}", tarn::LayoutErr{}), "LayoutErr { private: () }"},
      {tarn::format("{}", tarn::LayoutErr{}), "invalid parameters to Layout::from_size_align"},
      {tarn::format("{:?}", tarn::AllocError{}), "AllocError"},
      {tarn::format("{}", tarn::AllocError{}), "memory allocation failed"},
      {tarn::format("{:?}", TryReserveError::capacity_overflow()), "CapacityOverflow"},
      {tarn::format("{:?}", TryReserveError::alloc_error(Layout{12, 4})),
       "AllocError { layout: Layout { size_: 12, align_: 4 }, non_exhaustive: () }"},
      {tarn::format("{}", TryReserveError::capacity_overflow()),
       "memory allocation failed because the computed capacity exceeded the collection's maximum"},
      {tarn::format("{}", TryReserveError::alloc_error(Layout{12, 4})),
       "memory allocation failed because the memory allocator returned a error"},
      {tarn::format("{:?} {:?}", tarn::alloc::alloc::Global{}, tarn::std::alloc::System{}), "Global System"},
  };
  // The left side is a `std::string`, so the comparison is by content, not by pointer. A mismatch
  // doesn't stop the loop.
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

TEST(VocabularyForms, RefCellShowsBorrowedPlaceholder) {
  RefCell<int> c(7);
  EXPECT_EQ(str(tarn::format("{:?}", c)), "RefCell { value: 7 }");
  {
    // The guard lasts until the closing brace, so the shared borrow has ended before `borrow_mut`
    // is called below.
    auto shared = c.borrow();
    EXPECT_EQ(str(tarn::format("{:?}", c)), "RefCell { value: 7 }");
  }
  // Stays alive to the end of the test; the placeholder appears only while this exclusive borrow
  // is held.
  auto excl = c.borrow_mut();
  EXPECT_EQ(str(tarn::format("{:?}", c)), "RefCell { value: <borrowed> }");
}
