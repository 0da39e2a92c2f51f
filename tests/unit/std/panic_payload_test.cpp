// Panic payloads outlive the frame that raised them: a payload taken by a
// catcher still holds its message after the panicking frames are gone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "tarn/std/sys/unix/assert.hpp"

// Under AddressSanitizer, reading a dead frame's buffer is a report.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }

namespace {

namespace panicking = tarn::std::panicking;

class PanicPayload : public testing::Test {
 protected:
  void SetUp() override { panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {})); }
  void TearDown() override { (void)panicking::take_hook(); }
};

// Overwrites the stack below the caller, where the panicking frames were.
[[gnu::noinline]] void scribble_stack() {
  volatile char junk[16384];
  for (char& c : const_cast<char(&)[16384]>(junk)) c = '#';
  asm volatile("" : : "r"(junk) : "memory");
}

TEST_F(PanicPayload, MessagesBuiltAtThePanicAreOwnedByThePayload) {
  static const Str text("h\xC3\xA9llo");
  struct Case {
    const char* name;
    std::function<void()> panics;
    std::string message;
  } cases[] = {
      {"char boundary", [] { (void)tarn::core::str::slice(text, 0, 2); },
       "byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of `h\xC3\xA9llo`"},
      {"out of bounds", [] { (void)tarn::core::str::slice(text, 0, 9); }, "byte index 9 is out of bounds of `h\xC3\xA9llo`"},
      {"begin after end", [] { (void)tarn::core::str::slice(text, 3, 1); },
       "begin <= end (3 <= 1) when slicing `h\xC3\xA9llo`"},
      {"platform equality assertion", [] { tarn::std::sys::unix_::assert_eq_failed(-4, 17, tarn::Location::caller()); },
       "assertion failed: `(left == right)`\n  left: `-4`,\n right: `17`"},
  };
  for (const Case& c : cases) {
    auto r = tarn::std::panic::catch_unwind(c.panics);
    ASSERT_TRUE(r.is_err()) << c.name;
    scribble_stack();
    const tarn::BoxAny& payload = r.error();
    std::string got;
    if (const String* s = payload.downcast_ref<String>())
      got.assign(s->as_str().data(), s->len());
    else if (const Str* s = payload.downcast_ref<Str>())
      got.assign(s->data(), s->len());
    EXPECT_EQ(got, c.message) << c.name;
  }
}

}  // namespace
