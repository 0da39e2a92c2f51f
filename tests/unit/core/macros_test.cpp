// The panic and assertion forms for C++ programs: their texts, that they
// stay silent when the check holds, and the location of the call.
#include <string>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;
using tarn::core::panic::PanicInfo;

namespace {

// Installs a panic hook for each test that records the line of the panic, and takes it out again
// afterwards so that tests outside this fixture do not run with it.
class Forms : public testing::Test {
 protected:
  void SetUp() override {
    panicking::set_hook(panicking::Hook([](const PanicInfo& info) { line = info.location().line(); }));
  }
  void TearDown() override { (void)panicking::take_hook(); }
  // Static so that the hook, which captures nothing, can write to it. It therefore keeps its value
  // from one panic to the next.
  static inline tarn::u32 line = 0;
};

// Runs f, catches its panic and returns the message as text. Having no panic or an unexpected
// payload gives a bracketed text rather than an error, so it shows up as an ordinary mismatch in
// the table.
template <class F>
std::string message_of(F&& f) {
  auto r = panic::catch_unwind(static_cast<F&&>(f));
  if (r.is_ok()) return "<no panic>";
  const tarn::BoxAny& payload = r.error();
  // The payload can be a Str or an owned String, so both are tried. The text is copied out because
  // the payload belongs to r, which ends with this function.
  if (const Str* s = payload.downcast_ref<Str>()) return std::string(s->data(), s->len());
  if (const String* s = payload.downcast_ref<String>()) return std::string(s->as_str().data(), s->len());
  return "<other payload>";
}

TEST_F(Forms, Texts) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Building the table
    // runs none of them; each panics only when the loop calls it, inside its own catch_unwind.
    std::string (*run)();
    std::string want;
  };
  // The doubled braces show that a message without arguments still goes through formatting:
  // "{{x}}" must become "{x}". A custom message comes after the standard text for the comparison
  // forms, while for assert_ it replaces that text.
  const Case cases[] = {
      {"panic literal", [] { return message_of([] { tarn::panic("just text"); }); }, "just text"},
      {"panic escaped braces", [] { return message_of([] { tarn::panic("{{x}}"); }); }, "{x}"},
      {"panic formatted", [] { return message_of([] { tarn::panic("{} + {} = {:>3}", 1, 2, 3); }); },
       "1 + 2 =   3"},
      {"assert_", [] { return message_of([] { tarn::assert_(1 > 2); }); }, "assertion failed"},
      {"assert_ message", [] { return message_of([] { tarn::assert_(false, "n was {}", 7); }); }, "n was 7"},
      {"TARN_ASSERT", [] { return message_of([] { TARN_ASSERT(2 + 2 == 5); }); },
       "assertion failed: 2 + 2 == 5"},
      {"assert_eq", [] { return message_of([] { tarn::assert_eq(1, 2); }); },
       "assertion failed: `(left == right)`\n  left: `1`,\n right: `2`"},
      {"assert_eq message", [] { return message_of([] { tarn::assert_eq(3u, 4u, "sizes of {}", Str("v")); }); },
       "assertion failed: `(left == right)`\n  left: `3`,\n right: `4`: sizes of v"},
      {"assert_ne", [] { return message_of([] { tarn::assert_ne(5, 5); }); },
       "assertion failed: `(left != right)`\n  left: `5`,\n right: `5`"},
      {"assert_ne message", [] { return message_of([] { tarn::assert_ne(6, 6, "again"); }); },
       "assertion failed: `(left != right)`\n  left: `6`,\n right: `6`: again"},
      {"unreachable", [] { return message_of([] { tarn::unreachable(); }); },
       "internal error: entered unreachable code"},
      {"unreachable message", [] { return message_of([] { tarn::unreachable("state {}", 9); }); },
       "internal error: entered unreachable code: state 9"},
      {"unimplemented", [] { return message_of([] { tarn::unimplemented(); }); }, "not implemented"},
      {"unimplemented message", [] { return message_of([] { tarn::unimplemented("{}", "parsing"); }); },
       "not implemented: parsing"},
      {"todo", [] { return message_of([] { tarn::todo(); }); }, "not yet implemented"},
      {"todo message", [] { return message_of([] { tarn::todo("later"); }); }, "not yet implemented: later"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.what;
}

TEST_F(Forms, HoldingChecksDoNothing) {
  // The closure's value is reached only if every check returned, so an Ok result proves that none
  // of them panicked.
  auto r = panic::catch_unwind([] {
    tarn::assert_(true);
    tarn::assert_(true, "never {}", 1);
    TARN_ASSERT(1 < 2);
    tarn::assert_eq(Str("a"), Str("a"));
    tarn::assert_eq(1, 1, "never");
    tarn::assert_ne(1, 2);
    tarn::assert_ne(1, 2, "never {}", 2);
    return 1;
  });
  ASSERT_TRUE(r.is_ok());
}

TEST_F(Forms, LocationIsTheCallSite) {
  struct Case {
    tarn::u32 expected;
    void (*run)();
  };
  // __LINE__ and the panicking call must share a source line. Wrapping an entry over two lines
  // would make the expected number differ from the recorded one.
  const Case cases[] = {
      {__LINE__, [] { tarn::panic("x {}", 1); }},
      {__LINE__, [] { tarn::panic("x"); }},
      {__LINE__, [] { tarn::assert_(false); }},
      {__LINE__, [] { tarn::assert_(false, "m"); }},
      {__LINE__, [] { tarn::assert_eq(1, 2); }},
      {__LINE__, [] { tarn::assert_ne(1, 1, "m {}", 3); }},
      {__LINE__, [] { TARN_ASSERT(false); }},
      {__LINE__, [] { tarn::unreachable(); }},
      {__LINE__, [] { tarn::todo("m"); }},
  };
  for (const Case& c : cases) {
    // Clears the line left by the previous case. No source line is 0, so a hook that did not run
    // cannot pass by accident.
    line = 0;
    auto r = panic::catch_unwind(c.run);
    // Ends the test if nothing panicked, since the line would then say nothing about the call.
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(line, c.expected);
  }
}

}  // namespace
