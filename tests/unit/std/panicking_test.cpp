// Catching panics, the counts, the hook and raising a payload again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/tracked.hpp"

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;
using tarn::BoxAny;
using tarn::core::panic::PanicInfo;

namespace {

// Restores the default hook, and silences it, around each test.
class Panics : public testing::Test {
 protected:
  // The silent hook keeps the deliberate panics out of the test log. TearDown drops whatever hook
  // a test left, so none reaches the next test.
  void SetUp() override { panicking::set_hook(panicking::Hook([](const PanicInfo&) {})); }
  void TearDown() override { (void)panicking::take_hook(); }
};

TEST_F(Panics, CatchUnwindReturnsTheValueOrThePayload) {
  auto ok = panic::catch_unwind([] { return 5; });
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value(), 5);

  auto unit = panic::catch_unwind([] {});
  EXPECT_TRUE(unit.is_ok());

  auto err = panic::catch_unwind([]() -> int { tarn::core::panicking::panic("boom"); });
  ASSERT_TRUE(err.is_err());
  const Str* text = err.error().downcast_ref<Str>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, Str("boom"));
  // Catching must undo what panicking counted, for this thread and in the global counter; a count
  // left at 1 would make later code on this thread look as if it were still unwinding.
  EXPECT_FALSE(panicking::panicking());
  EXPECT_EQ(panicking::panic_count::get(), 0u);
  EXPECT_EQ(panicking::panic_count::GLOBAL_PANIC_COUNT.load(), 0u);
}

// The Tracked moves from the temporary into the payload box, so just one is alive once the
// temporaries are gone. The inner block ends the life of err, and the payload with it, before the
// count is compared with 0.
TEST_F(Panics, PayloadOfAnyTypeArrivesUnchanged) {
  Tracked::reset();
  {
    auto err = panic::catch_unwind([] { panicking::begin_panic(Tracked(9)); });
    ASSERT_TRUE(err.is_err());
    ASSERT_TRUE(err.error().is<Tracked>());
    EXPECT_FALSE(err.error().is<Str>());
    EXPECT_EQ(err.error().downcast_ref<Tracked>()->value, 9);
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(Panics, ThreadCountsAsPanickingWhileUnwinding) {
  // The probe writes through pointers to variables outside the closure, because it is destroyed
  // before catch_unwind returns. In the first run its destructor sees a count of 1, which is back
  // to zero once the catcher returns.
  struct Probe {
    bool* seen;
    tarn::usize* count;
    ~Probe() {
      *seen = panicking::panicking();
      *count = panicking::panic_count::get();
    }
  };
  bool seen = false;
  tarn::usize count = 0;
  auto r = panic::catch_unwind([&] {
    Probe p{&seen, &count};
    tarn::core::panicking::panic("unwinding");
  });
  EXPECT_TRUE(r.is_err());
  EXPECT_TRUE(seen);
  EXPECT_EQ(count, 1u);
  EXPECT_FALSE(panicking::panicking());

  // Not panicking in a destructor that runs on a normal return.
  (void)panic::catch_unwind([&] { Probe p{&seen, &count}; });
  // seen is still true from the first run, so reading false here also shows that the second
  // probe's destructor ran and wrote it.
  EXPECT_FALSE(seen);
}

TEST_F(Panics, DestructorsBetweenPanicAndCatcherRunInnermostFirst) {
  std::vector<int> order;
  struct Guard {
    std::vector<int>* order;
    int id;
    ~Guard() { order->push_back(id); }
  };
  // The lambdas called on the spot make nested frames. Index 5 is past the length 1 of v, so the
  // panic starts in the innermost frame, destroys guard 3, then v and guard 2, and last guard 1.
  auto r = panic::catch_unwind([&] {
    Guard a{&order, 1};
    [&] {
      Guard b{&order, 2};
      Vec<Tracked> v;
      v.push(Tracked(1));
      [&] {
        Guard c{&order, 3};
        (void)v[5];  // index out of bounds
      }();
    }();
  });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST_F(Panics, NestedCatchersEachTakeTheirOwnPanic) {
  int inner_caught = 0;
  auto outer = panic::catch_unwind([&] {
    auto inner = panic::catch_unwind([] { tarn::core::panicking::panic("inner"); });
    inner_caught += inner.is_err();
    // The inner panic is over but the outer closure is still running normally, so the count must
    // already be back to zero before the outer panic starts.
    EXPECT_FALSE(panicking::panicking());
    tarn::core::panicking::panic("outer");
  });
  ASSERT_TRUE(outer.is_err());
  EXPECT_EQ(inner_caught, 1);
  EXPECT_EQ(*outer.error().downcast_ref<Str>(), Str("outer"));
}

struct Seen {
  int calls = 0;
  std::string payload;
  std::string file;
  tarn::u32 line = 0;
  bool had_message = false;
};
// The hooks that use this pointer capture nothing and reach the test's local Seen through it, so
// it has to be set before a panic runs them.
Seen* SEEN = nullptr;

TEST_F(Panics, CustomHookSeesPayloadLocationAndMessage) {
  Seen seen;
  SEEN = &seen;
  panicking::set_hook(panicking::Hook([](const PanicInfo& info) {
    ++SEEN->calls;
    if (const Str* s = info.payload().downcast_ref<Str>()) SEEN->payload.assign(s->data(), s->len());
    SEEN->file.assign(info.location().file().data(), info.location().file().len());
    SEEN->line = info.location().line();
    SEEN->had_message = info.message() != nullptr;
  }));
  // The expected line is the one directly below this statement, so the panic has to stay there;
  // even a comment put between the two would make the comparison fail.
  tarn::u32 line = __LINE__ + 1;
  auto r = panic::catch_unwind([] { tarn::core::panicking::panic("hooked"); });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.payload, "hooked");
  EXPECT_EQ(seen.file, __FILE__);
  EXPECT_EQ(seen.line, line);
  EXPECT_TRUE(seen.had_message);
  SEEN = nullptr;
}

TEST_F(Panics, ResumeUnwindSkipsTheHookAndKeepsThePayload) {
  Seen seen;
  SEEN = &seen;
  panicking::set_hook(panicking::Hook([](const PanicInfo&) { ++SEEN->calls; }));
  auto first = panic::catch_unwind([] { panicking::begin_panic(std::string("carried")); });
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(seen.calls, 1);
  // The box is moved out of first so that the closure can give it up to resume_unwind. The
  // string's address is taken before that second move and stays valid, because moving the box
  // hands over the allocation and leaves the string in place.
  BoxAny payload = static_cast<decltype(first)&&>(first).error();
  const void* where = payload.downcast_ref<std::string>();
  auto second = panic::catch_unwind([&] { panic::resume_unwind(static_cast<BoxAny&&>(payload)); });
  ASSERT_TRUE(second.is_err());
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(second.error().downcast_ref<std::string>(), where);  // the same value, not a copy
  EXPECT_EQ(*second.error().downcast_ref<std::string>(), "carried");
  EXPECT_FALSE(panicking::panicking());
  SEEN = nullptr;
}

TEST_F(Panics, TakeHookHandsBackTheCustomHookThenTheDefault) {
  // A static can be used by a lambda without captures, but it keeps its value if the test is
  // repeated in one process, hence the reset.
  static int calls;
  calls = 0;
  panicking::set_hook(panicking::Hook([](const PanicInfo&) { ++calls; }));
  panicking::Hook taken = panicking::take_hook();
  EXPECT_FALSE(taken.is_default());
  PanicInfo info = PanicInfo::internal_constructor(nullptr, tarn::Location::caller());
  taken(info);
  EXPECT_EQ(calls, 1);
  // The hook slot is now the default, so taking again gives a callable
  // that runs the default hook, never an empty one.
  panicking::Hook dflt = panicking::take_hook();
  EXPECT_FALSE(dflt.is_default());
}

TEST_F(Panics, HookStateIsReleased) {
  Tracked::reset();
  {
    Tracked t(1);
    // The lambda captures t by copy, so t and the hook's copy make 2. Setting another hook
    // destroys that copy and leaves 1.
    panicking::set_hook(panicking::Hook([t](const PanicInfo&) { (void)t; }));
    EXPECT_EQ(Tracked::live, 2);
    panicking::set_hook(panicking::Hook([](const PanicInfo&) {}));
    EXPECT_EQ(Tracked::live, 1);  // the replaced hook was dropped
  }
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace

namespace {

// A captured panic output: every report lands in `text`.
struct Capture : tarn::std::io::stdio::LocalOutput {
  // Not owned: the string must outlive this sink and its clones, which append to the same string.
  std::string* text;
  explicit Capture(std::string* t) : text(t) {}
  tarn::std::io::Result<tarn::usize> write(Bytes data) override {
    text->append(reinterpret_cast<const char*>(data.ptr), data.len());
    return Ok(data.len());
  }
  tarn::std::io::Result<tarn::Unit> flush() override { return Ok(); }
  tarn::std::io::stdio::BoxLocalOutput clone_box() const override {
    return tarn::std::io::stdio::BoxLocalOutput::make<Capture>(text);
  }
};

TEST(DefaultHook, WritesToTheCapturedPanicOutputAndPutsItBack) {
  namespace stdio = tarn::std::io::stdio;
  std::string text;
  (void)panicking::take_hook();  // the default hook
  auto before = stdio::set_panic(Some(stdio::BoxLocalOutput::make<Capture>(&text)));
  EXPECT_TRUE(before.is_none());
  // The panic must stay on the very next line for this number to match the report.
  tarn::u32 line = __LINE__ + 1;
  auto r = panic::catch_unwind([] { tarn::core::panicking::panic("captured"); });
  ASSERT_TRUE(r.is_err());
  auto sink = stdio::set_panic(None);
  ASSERT_TRUE(sink.is_some());  // the hook handed the sink back
  // The comparison stops at the colon after the line number, so what follows it, apart from the
  // final newline, is left open.
  std::string prefix = "thread '<unnamed>' panicked at 'captured', " + std::string(__FILE__) + ":" +
                       std::to_string(line) + ":";
  ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace

TEST(DefaultHook, ALiteralPayloadFromCxxReportsItsText) {
  namespace stdio = tarn::std::io::stdio;
  std::string text;
  (void)panicking::take_hook();
  (void)stdio::set_panic(Some(stdio::BoxLocalOutput::make<Capture>(&text)));
  // The char literal is stored as a Str, which lets the downcast below find it and the default
  // hook print its text.
  auto r = panic::catch_unwind([] { panicking::begin_panic("from C++"); });
  (void)stdio::set_panic(None);
  ASSERT_TRUE(r.is_err());
  const Str* payload = r.error().downcast_ref<Str>();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(*payload, Str("from C++"));
  EXPECT_NE(text.find("panicked at 'from C++', "), std::string::npos) << text;
}

TEST(ThreadPanicking, AnswersAtTheThreadPathWhileUnwinding) {
  // This test does not use the fixture, so it silences the hook itself and takes it out again at
  // the end.
  panicking::set_hook(panicking::Hook([](const PanicInfo&) {}));
  struct Probe {
    bool* seen;
    ~Probe() { *seen = tarn::std::thread::panicking(); }
  };
  bool during = false;
  EXPECT_FALSE(tarn::std::thread::panicking());
  (void)panic::catch_unwind([&] {
    Probe p{&during};
    tarn::core::panicking::panic("probe");
  });
  EXPECT_TRUE(during);
  EXPECT_FALSE(tarn::std::thread::panicking());
  (void)panicking::take_hook();
}
