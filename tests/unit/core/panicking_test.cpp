// The texts of the core panic entry points and of unwrap/expect, the lazy
// formatting of messages, and the Display forms of the panic records.
#include <string>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;
using tarn::BoxAny;
using tarn::Location;
using tarn::core::panic::PanicInfo;

namespace {

// The empty hook keeps the deliberate panics from being reported while the tests run. TearDown
// takes out whichever hook is installed by then, so a test that sets its own needs no cleanup.
class Panics : public testing::Test {
 protected:
  void SetUp() override { panicking::set_hook(panicking::Hook([](const PanicInfo&) {})); }
  void TearDown() override { (void)panicking::take_hook(); }
};

std::string message_of(auto&& f) { return support::panic_message(f); }

// Has a Debug form but no Display form, so the unwrap and expect families have to print it through
// fmt_debug. The code tells the rows of the table apart.
struct Oops {
  int code;
  tarn::core::fmt::Result fmt_debug(tarn::core::fmt::Formatter& f) const {
    return tarn::write(f, "Oops({})", code);
  }
};

TEST_F(Panics, FixedTexts) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture and each builds its own
    // input.
    std::string (*run)();
    std::string want;
  };
  const Case cases[] = {
      {"panic", [] { return message_of([] { tarn::core::panicking::panic("plain"); }); }, "plain"},
      {"bounds", [] { return message_of([] { tarn::core::panicking::panic_bounds_check(7, 3); }); },
       "index out of bounds: the len is 3 but the index is 7"},
      {"slice index", [] {
         // An index equal to the length is the first one out of bounds.
         return message_of([] {
           int a[2] = {1, 2};
           (void)Slice<int>(a)[2];
         });
       },
       "index out of bounds: the len is 2 but the index is 2"},
      {"Option::unwrap", [] { return message_of([] { (void)Option<int>().unwrap(); }); },
       "called `Option::unwrap()` on a `None` value"},
      {"Option::expect", [] { return message_of([] { (void)Option<int>().expect("wanted one"); }); },
       "wanted one"},
      {"Option::expect_none", [] { return message_of([] { Option<Oops>(Some(Oops{4})).expect_none("none please"); }); },
       "none please: Oops(4)"},
      {"Option::unwrap_none", [] { return message_of([] { Option<Oops>(Some(Oops{5})).unwrap_none(); }); },
       "called `Option::unwrap_none()` on a `Some` value: Oops(5)"},
      {"Result::unwrap", [] { return message_of([] { (void)Result<int, Oops>(Err(Oops{1})).unwrap(); }); },
       "called `Result::unwrap()` on an `Err` value: Oops(1)"},
      {"Result::expect", [] { return message_of([] { (void)Result<int, Oops>(Err(Oops{2})).expect("reading"); }); },
       "reading: Oops(2)"},
      {"Result::unwrap_err", [] { return message_of([] { (void)Result<Oops, int>(Ok(Oops{3})).unwrap_err(); }); },
       "called `Result::unwrap_err()` on an `Ok` value: Oops(3)"},
      {"Result::expect_err", [] { return message_of([] { (void)Result<Oops, int>(Ok(Oops{6})).expect_err("err please"); }); },
       "err please: Oops(6)"},
      {"panic_fmt", [] { return message_of([] { tarn::core::panicking::panic_fmt(tarn::format_args("{} and {:?}", 1, Oops{2})); }); },
       "1 and Oops(2)"},
      {"Vec::insert", [] { return message_of([] { Vec<int>().insert(1, 0); }); },
       "insertion index (is 1) should be <= len (is 0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.what;
}

TEST_F(Panics, LiteralMessagesCarryTheTextItselfAndFormattedOnesAString) {
  auto lit = panic::catch_unwind([] { tarn::core::panicking::panic("static text"); });
  ASSERT_TRUE(lit.is_err());
  // A plain literal travels as a Str and a formatted message as an owned String, so code that
  // reads a caught payload has to try both types.
  EXPECT_TRUE(lit.error().is<Str>());
  auto fmt = panic::catch_unwind([] { tarn::core::panicking::panic_fmt(tarn::format_args("n = {}", 3)); });
  ASSERT_TRUE(fmt.is_err());
  // Has to stop the test on failure, because the next line dereferences the pointer from
  // downcast_ref.
  ASSERT_TRUE(fmt.error().is<String>());
  EXPECT_EQ(fmt.error().downcast_ref<String>()->as_str(), Str("n = 3"));
}

// Counts how often it is formatted.
struct Counted {
  // Static, so that the count covers every Counted object, including the temporary inside
  // format_args. It must be set back to zero before each measurement.
  static inline int shown = 0;
  tarn::core::fmt::Result fmt_display(tarn::core::fmt::Formatter& f) const {
    ++shown;
    return f.write_str("counted");
  }
};

TEST_F(Panics, MessagesAreFormattedAtMostOnce) {
  struct Case {
    const char* what;
    bool hook_reads_payload;
  };
  for (Case c : {Case{"hook ignores the payload", false}, Case{"hook reads the payload", true}}) {
    // Static, so that the hook can read it without capturing anything.
    static bool read;
    read = c.hook_reads_payload;
    panicking::set_hook(panicking::Hook([](const PanicInfo& info) {
      if (read) {
        const String* s = info.payload().downcast_ref<String>();
        EXPECT_TRUE(s != nullptr);
        // The message itself is there for hooks as well.
        EXPECT_NE(info.message(), nullptr);
        // Formatting the message directly calls fmt_display again, whatever the payload already
        // holds.
        EXPECT_EQ(tarn::format("{}", *info.message()).as_str(), Str("counted!"));
        // From here on the count must stay at zero: the payload was read above, so the second read
        // below and the one after the catch must reuse its text.
        Counted::shown = 0;  // that was the hook's own formatting
        EXPECT_EQ(info.payload().downcast_ref<String>()->as_str(), Str("counted!"));
      }
    }));
    Counted::shown = 0;
    auto r = panic::catch_unwind([] { tarn::core::panicking::panic_fmt(tarn::format_args("{}!", Counted{})); });
    ASSERT_TRUE(r.is_err()) << c.what;
    EXPECT_EQ(r.error().downcast_ref<String>()->as_str(), Str("counted!")) << c.what;
    // With a hook that ignores the payload, the text is formatted once for the caught error,
    // giving 1. With a hook that reads it, nothing may be formatted after the reset inside the
    // hook, giving 0.
    EXPECT_EQ(Counted::shown, c.hook_reads_payload ? 0 : 1) << c.what;
  }
}

TEST_F(Panics, HookSeesTheMessageAndTheCallersLocation) {
  static std::string seen;
  panicking::set_hook(panicking::Hook([](const PanicInfo& info) {
    String s = tarn::format("{}", info);
    // Copies the text out, since the String ends with the hook call.
    seen.assign(s.as_str().data(), s.len());
  }));
  // The panicking call must stay on the very next line, or the expected line number no longer
  // matches.
  tarn::u32 line = __LINE__ + 1;
  (void)panic::catch_unwind([] { (void)Option<int>().unwrap(); });
  // The column is cut out of the seen text itself, after its last colon, because its exact value
  // is not fixed here. This comparison thus covers everything except the column, and the next one
  // requires it to be a positive number.
  EXPECT_EQ(seen, std::string("panicked at 'called `Option::unwrap()` on a `None` value', ") + __FILE__ +
                      ":" + std::to_string(line) + ":" + seen.substr(seen.rfind(':') + 1));
  EXPECT_GT(std::stoi(seen.substr(seen.rfind(':') + 1)), 0);
  // The consuming Result forms report from a copy of the location.
  line = __LINE__ + 1;
  (void)panic::catch_unwind([] { (void)Result<int, Oops>(Err(Oops{8})).unwrap(); });
  EXPECT_EQ(seen, std::string("panicked at 'called `Result::unwrap()` on an `Err` value: Oops(8)', ") + __FILE__ +
                      ":" + std::to_string(line) + ":" + seen.substr(seen.rfind(':') + 1));
}

TEST(PanicRecords, DisplayForms) {
  Location loc = Location::internal_constructor("src/a.rs", 12, 5);
  EXPECT_EQ(tarn::format("{}", loc).as_str(), Str("src/a.rs:12:5"));

  // Without a message, a text payload stands in for it; any other payload
  // leaves only the location.
  PanicInfo info = PanicInfo::internal_constructor(nullptr, loc);
  EXPECT_EQ(tarn::format("{}", info).as_str(), Str("panicked at src/a.rs:12:5"));
  Str text = "payload text";
  info.set_payload(tarn::AnyRef::of(text));
  EXPECT_EQ(tarn::format("{}", info).as_str(), Str("panicked at 'payload text', src/a.rs:12:5"));
  int n = 3;
  // Replaces the text payload set before; an int has no text to show, so the quoted part
  // disappears again.
  info.set_payload(tarn::AnyRef::of(n));
  EXPECT_EQ(tarn::format("{}", info).as_str(), Str("panicked at src/a.rs:12:5"));
}

TEST(PanicRecords, DebugForms) {
  Location loc = Location::internal_constructor("src/a.rs", 12, 5);
  EXPECT_EQ(tarn::format("{:?}", loc).as_str(), Str("Location { file: \"src/a.rs\", line: 12, col: 5 }"));
  // The alternate form puts each field on its own line, indented by four spaces and ended by a
  // comma, the last field included.
  EXPECT_EQ(tarn::format("{:#?}", loc).as_str(),
            Str("Location {\n    file: \"src/a.rs\",\n    line: 12,\n    col: 5,\n}"));
  PanicInfo none = PanicInfo::internal_constructor(nullptr, loc);
  EXPECT_EQ(tarn::format("{:?}", none).as_str(),
            Str("PanicInfo { payload: Any { .. }, message: None, location: Location { file: \"src/a.rs\", "
                "line: 12, col: 5 } }"));
  // The record is given the address of msg, so the arguments must outlive it. Taking them by
  // reference keeps the caller's temporary alive until check returns. The message prints without
  // quotes, unlike the file name.
  auto check = [&](const tarn::core::fmt::Arguments& msg) {
    PanicInfo info = PanicInfo::internal_constructor(&msg, loc);
    EXPECT_EQ(tarn::format("{:?}", info).as_str(),
              Str("PanicInfo { payload: Any { .. }, message: Some(seven 7), location: Location { file: "
                  "\"src/a.rs\", line: 12, col: 5 } }"));
  };
  check(tarn::format_args("seven {}", 7));
}

}  // namespace
