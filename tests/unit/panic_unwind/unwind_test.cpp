// Raising and catching through the system unwinder: the exception object, the
// personality routine's answers, landing pads in hand-written tables, and the
// catcher's refusal of exceptions it cannot own.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/panic_unwind/gcc.hpp"
#include "tarn/panic_unwind/lib.hpp"
#include "support/prelude.hpp"
#include "support/tracked.hpp"

namespace imp = tarn::panic_unwind::real_imp;
using tarn::AnyRaw;
using tarn::BoxAny;
using tarn::panic_unwind::dwarf::eh::PadAction;

extern "C" {
// Sends panics through the system unwinder and checks what arrives at the other end. `raise` wraps
// a value and starts the panic; `catching` runs a callable under `__tarn_try` and, on a catch,
// moves the class tag and payload into a `Caught`. The frames declared here take a callback, its
// data and a counter, so a test can set one between the two and count how often its landing pad
// ran. Other tests query the personality's decisions directly or expect the process to die.
void tarn_test_cleanup_frame(void (*f)(void*), void* data, int* counter);
void tarn_test_no_pad_frame(void (*f)(void*), void* data, int* counter);
void tarn_test_gap_frame(void (*f)(void*), void* data, int* counter);
}

namespace {

// A payload handed out once, as the panic entry points do.
template <class T>
struct OncePayload {
  Option<T> value;
  // Moves the value into a box and gives up ownership as a raw handle, which `catching` turns back
  // into a `BoxAny`. `get` only borrows the value, so it is of use only before this call.
  AnyRaw take_box() { return BoxAny::new_(static_cast<Option<T>&&>(value).unwrap()).into_raw(); }
  tarn::AnyRef get() { return tarn::AnyRef::of(*value); }
};

template <class T>
[[noreturn]] void raise(T v) {
  OncePayload<T> p{Some(static_cast<T&&>(v))};
  tarn::core::panic::BoxMeUp b = tarn::core::panic::BoxMeUp::of(p);
  // This returns only if the panic could not be raised. The abort below then keeps the
  // `[[noreturn]]` promise.
  tarn::u32 code = __tarn_start_panic(&b);
  ADD_FAILURE() << "raise failed with " << code;
  std::abort();
}

// Runs `f` under the catcher; the caught payload, if any.
struct Caught {
  // `payload` and `class_tag` mean something only when this is true.
  bool caught = false;
  Option<BoxAny> payload;
  u64 class_tag = 0;
};
template <class F>
Caught catching(F&& f) {
  struct Data {
    F* f;
    Caught out;
  } d{&f, {}};
  // `__tarn_try` takes plain function pointers, so neither lambda captures anything; the callable
  // and the result travel through the `void*`.
  auto call = [](void* p) { (*static_cast<Data*>(p)->f)(); };
  auto on_catch = [](void* p, void* exception) {
    Data* d = static_cast<Data*>(p);
    // The class is the first field of the unwinder's exception header. It is copied before the
    // next call, which takes the exception over and hands back its payload.
    std::memcpy(&d->out.class_tag, exception, 8);
    d->out.payload = Some(BoxAny::from_raw(__tarn_panic_cleanup(exception)));
  };
  d.out.caught = __tarn_try(call, &d, on_catch) == 1;
  return static_cast<Caught&&>(d.out);
}

TEST(PanicException, ClassTagIsVekNulTarnStoredLittleEndian) {
  u8 bytes[8];
  std::memcpy(bytes, &imp::TARN_EXCEPTION_CLASS, 8);
  EXPECT_EQ(bytes[0], 0x4E);
  EXPECT_EQ(bytes[7], 0x56);
  // The length is given because the tag contains a NUL; without it the expected string would end
  // after "NRAT".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), std::string("NRAT\0KEV", 8));

  Caught c = catching([] { raise(1); });
  ASSERT_TRUE(c.caught);
  EXPECT_EQ(c.class_tag, imp::TARN_EXCEPTION_CLASS);
}

TEST(Personality, AnswersInBothPhases) {
  using tarn::Err;
  using tarn::Result;
  using tarn::Unit;
  struct Case {
    Result<PadAction, Unit> action;
    imp::Answer search, cleanup;
  };
  const imp::Answer cont{_URC_CONTINUE_UNWIND, false, 0};
  // Only a catch ends the search phase, so a cleanup pad answers "continue" there and is entered
  // in the second phase, where 0x1234 comes back as the address to install. A table that failed to
  // parse gives the phase 1 error in both phases.
  Case cases[] = {
      {Ok(PadAction::no_action()), cont, cont},
      {Ok(PadAction::cleanup(0x1234)), cont, {_URC_INSTALL_CONTEXT, true, 0x1234}},
      {Ok(PadAction::catch_(0x5678)), {_URC_HANDLER_FOUND, false, 0}, {_URC_INSTALL_CONTEXT, true, 0x5678}},
      {Ok(PadAction::terminate()), {_URC_FATAL_PHASE1_ERROR, false, 0}, {_URC_FATAL_PHASE2_ERROR, false, 0}},
      {Err(Unit{}), {_URC_FATAL_PHASE1_ERROR, false, 0}, {_URC_FATAL_PHASE1_ERROR, false, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imp::answer(_UA_SEARCH_PHASE, c.action), c.search);
    EXPECT_EQ(imp::answer(_UA_CLEANUP_PHASE, c.action), c.cleanup);
    EXPECT_EQ(imp::answer(_UA_CLEANUP_PHASE | _UA_HANDLER_FRAME, c.action), c.cleanup);
  }
}

TEST(Personality, RefusesOtherVersionsBeforeReadingTheContext) {
  // The exception and context are null, so a routine that touched them before checking the version
  // would crash here.
  for (int version : {0, 2, -1})
    EXPECT_EQ(tarn_eh_personality(version, _UA_SEARCH_PHASE, imp::TARN_EXCEPTION_CLASS, nullptr, nullptr),
              _URC_FATAL_PHASE1_ERROR);
}

TEST(Catcher, ReturnsNormallyWhenNothingPanics) {
  int ran = 0;
  Caught c = catching([&] { ++ran; });
  EXPECT_FALSE(c.caught);
  EXPECT_EQ(ran, 1);
}

TEST(Catcher, PayloadArrivesUnchanged) {
  Tracked::reset();
  {
    Caught c = catching([] { raise(std::vector<int>{1, 2, 3}); });
    ASSERT_TRUE(c.caught);
    ASSERT_TRUE(c.payload->is<std::vector<int>>());
    EXPECT_EQ(*c.payload->downcast_ref<std::vector<int>>(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(c.payload->is<int>());

    Caught t = catching([] { raise(Tracked(42)); });
    ASSERT_TRUE(t.caught);
    EXPECT_EQ(t.payload->downcast_ref<Tracked>()->value, 42);
    // One live object while `t` holds the payload, and none after the scope, shows that the moves
    // on the way left no extra object behind.
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(Catcher, DestructorsBetweenPanicAndCatcherRunInOrder) {
  std::vector<int> order;
  struct Guard {
    std::vector<int>* order;
    int id;
    ~Guard() { order->push_back(id); }
  };
  auto inner = [&] {
    Guard g3{&order, 3};
    raise(0);
  };
  auto middle = [&] {
    Guard g2{&order, 2};
    inner();
  };
  Caught c = catching([&] {
    Guard g1{&order, 1};
    middle();
  });
  EXPECT_TRUE(c.caught);
  // The innermost frame unwinds first. `g1` belongs to the callable itself, so it too is destroyed
  // before `catching` returns.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(Catcher, LandingPadsFromHandWrittenTables) {
  // The cleanup frame's pad runs once; the frames without a pad for the call
  // are passed through untouched. Each lies between the panic and the catcher.
  struct Case {
    const char* name;
    void (*frame)(void (*)(void*), void*, int*);
    int pads_run;
  };
  const Case cases[] = {
      {"cleanup", tarn_test_cleanup_frame, 1},
      {"no pad", tarn_test_no_pad_frame, 0},
      {"gap", tarn_test_gap_frame, 0},
  };
  for (const Case& k : cases) {
    int counter = 0;
    auto thrower = [](void*) { raise(7); };
    Caught c = catching([&] { k.frame(thrower, nullptr, &counter); });
    ASSERT_TRUE(c.caught) << k.name;
    EXPECT_EQ(*c.payload->downcast_ref<int>(), 7) << k.name;
    EXPECT_EQ(counter, k.pads_run) << k.name;

    // The same frames leave a normal return alone.
    counter = 0;
    int ran = 0;
    Caught ok = catching([&] { k.frame([](void* p) { ++*static_cast<int*>(p); }, &ran, &counter); });
    EXPECT_FALSE(ok.caught);
    EXPECT_EQ(ran, 1);
    // Even the frame with a cleanup pad leaves the counter at 0, as a pad is entered only during
    // unwinding.
    EXPECT_EQ(counter, 0);
  }
}

TEST(Catcher, NestedCatchersTakeTheInnermost) {
  int after_inner = 0;
  Caught outer = catching([&] {
    // The inner catch is complete before 2 is raised, so the outer catcher sees only the second
    // panic.
    Caught inner = catching([] { raise(1); });
    EXPECT_TRUE(inner.caught);
    ++after_inner;
    raise(2);
  });
  ASSERT_TRUE(outer.caught);
  EXPECT_EQ(after_inner, 1);
  EXPECT_EQ(*outer.payload->downcast_ref<int>(), 2);
}

using CatcherDeath = testing::Test;

TEST(CatcherDeath, ForeignExceptionIsRefused) {
  // A thrown `int` carries the C++ runtime's class, not Tarn's, so its payload is not one the
  // catcher could take back.
  EXPECT_DEATH(catching([] { throw 5; }), "^fatal runtime error: Tarn cannot catch foreign exceptions\n$");
}

TEST(CatcherDeath, SwallowedPanicIsFatal) {
  // Leaving the handler without a rethrow makes the C++ runtime dispose of the exception, and that
  // disposal is what ends the process.
  EXPECT_DEATH(catching([] {
                 try {
                   raise(1);
                 } catch (...) {
                 }
               }),
               "^fatal runtime error: Tarn panics must be rethrown\n$");
}

}  // namespace

namespace {

TEST(ReasonCode, DebugShowsTheStandardNames) {
  // The index is the numeric reason code, so the names must stay in the order of the enum's
  // values, 0 to 9.
  const char* names[] = {"_URC_NO_REASON",          "_URC_FOREIGN_EXCEPTION_CAUGHT", "_URC_FATAL_PHASE2_ERROR",
                         "_URC_FATAL_PHASE1_ERROR", "_URC_NORMAL_STOP",              "_URC_END_OF_STACK",
                         "_URC_HANDLER_FOUND",      "_URC_INSTALL_CONTEXT",          "_URC_CONTINUE_UNWIND",
                         "_URC_FAILURE"};
  for (int code = 0; code < 10; ++code) {
    String s = tarn::format("{:?}", static_cast<_Unwind_Reason_Code>(code));
    EXPECT_EQ(std::string(s.as_str().data(), s.len()), names[code]);
  }
}

}  // namespace
