// The engine over hand-built requests, the padding rules, sinks and `format`.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace fmt = tarn::core::fmt;
using fmt::Arguments;
using fmt::ArgumentV1;
using fmt::CountSpec;
using fmt::PlaceholderSpec;
using tarn::f32;
using tarn::f64;
using tarn::u64;

namespace {

// Feeds the formatting engine requests assembled by hand, then checks the same rules through
// format, write and to_string. Recorder is the usual sink: it collects text and can fail a chosen
// write. One helper, with, sets options on a Formatter over a Recorder and runs a single padding
// call, while run sends a whole Arguments through fmt::write. Arguments are pairs of a value
// pointer and a function such as show_int, so the values must stay alive until the request has
// been written.
std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }

// Records every call, and fails the call numbered `fail_at` (counting from 0).
struct Recorder {
  std::string out;
  int calls = 0;
  // The default of -1 never matches, because calls starts at 0 and only grows.
  int fail_at = -1;
  int str_calls = 0;
  fmt::Result write_str(Str s) {
    ++str_calls;
    // The failing call is still counted but its text is dropped, so after a failure at call n,
    // calls is n + 1 and out holds the n earlier writes.
    if (calls++ == fail_at) return fmt::ERR;
    out.append(s.data(), s.len());
    return fmt::OK;
  }
};

// Runs `fn` on a formatter with the given options and returns the output.
template <class F>
std::string with(F fn, unsigned flags = 0, Option<usize> width = None, Option<usize> prec = None,
                 Char fill = U' ', Option<fmt::Alignment> align = None) {
  Recorder r;
  fmt::Formatter f{fmt::DynWrite(r)};
  f.set_flags(flags);
  // The casts are moves spelled out by hand; the parameters are taken by value and not read again.
  f.set_width(static_cast<Option<usize>&&>(width));
  f.set_precision(static_cast<Option<usize>&&>(prec));
  f.set_fill(fill);
  f.set_align(static_cast<Option<fmt::Alignment>&&>(align));
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(fn(f).is_ok());
  return r.out;
}

// The pointer must really refer to an int: the type is erased in ArgumentV1, and the pairing with
// this function is all that restores it.
fmt::Result show_int(const void* v, fmt::Formatter* f) {
  return fmt::call<fmt::Display>(*static_cast<const int*>(v), *f);
}
// Goes through pad, so width and precision from the spec apply to the text.
fmt::Result show_str(const void* v, fmt::Formatter* f) { return f->pad(*static_cast<const Str*>(v)); }

PlaceholderSpec spec(usize pos, CountSpec width = CountSpec::absent(),
                     CountSpec prec = CountSpec::absent(), u32 flags = 0, u8 align = fmt::ALIGN_UNSET,
                     u32 fill = ' ') {
  // The aggregate takes precision before width, the reverse of this helper's parameters. Both are
  // CountSpec, so swapping them would compile silently.
  return PlaceholderSpec{pos, prec, width, fill, flags, align, {}};
}

std::string run(const Arguments& a) {
  Recorder r;
  EXPECT_TRUE(fmt::write(fmt::DynWrite(r), a).is_ok());
  return r.out;
}

}  // namespace

TEST(Engine, PiecesAndArgumentsPairUp) {
  int a = 1, b = 22;
  ArgumentV1 args[2] = {{&a, &show_int}, {&b, &show_int}};
  // Piece i is written before argument i, and one more piece may close the text: <, 1, |, 22, >
  // here. With two pieces the text ends at the last argument, and with four the last piece is
  // dropped.
  Str three[3] = {"<", "|", ">"};
  Str two[2] = {"<", "|"};
  Str four[4] = {"<", "|", ">", "ignored"};
  // With null arrays and zero lengths nothing is read and nothing is written.
  EXPECT_EQ(run(Arguments{nullptr, 0, nullptr, 0, nullptr, 0}), "");
  EXPECT_EQ(run(Arguments::new_v1(three, 3, args, 2)), "<1|22>");
  EXPECT_EQ(run(Arguments::new_v1(two, 2, args, 2)), "<1|22");
  EXPECT_EQ(run(Arguments::new_v1(four, 4, args, 2)), "<1|22>");
  // More arguments than pieces: the extra ones are not formatted.
  EXPECT_EQ(run(Arguments::new_v1(three, 1, args, 2)), "<1");
}

TEST(Engine, SpecsReuseArgumentsAndResolveCounts) {
  int a = 7;
  Str s = "héllo";
  usize five = 5, two = 2;
  // Slots 2 and 3 hold counts. No spec prints them; they are reached only through from_argument.
  ArgumentV1 args[4] = {{&a, &show_int}, {&s, &show_str}, ArgumentV1::from_usize(five),
                        ArgumentV1::from_usize(two)};
  Str pieces[4] = {"", ",", ",", ","};
  // The first spec takes args[1], cuts it to 2 characters and pads to 5, giving hé and three
  // spaces. The second pads 7 to width 3 on the left. Text therefore defaults to left alignment
  // and numbers to right.
  PlaceholderSpec specs[4] = {
      spec(1, CountSpec::from_argument(2), CountSpec::from_argument(3)),  // "hé" in 5
      spec(0, CountSpec::exact(3)),
      spec(1),
      // A count taken from an argument that is not a count is absent.
      spec(0, CountSpec::from_argument(0)),
  };
  EXPECT_EQ(run(Arguments::new_v1_formatted(pieces, 4, args, 4, specs, 4)), "hé   ,  7,héllo,7");
  // Options are set per placeholder: nothing leaks from one to the next.
  PlaceholderSpec specs2[2] = {spec(0, CountSpec::exact(4), CountSpec::absent(),
                                    fmt::FLAG_SIGN_PLUS | fmt::FLAG_SIGN_AWARE_ZERO_PAD),
                               spec(0)};
  // The sign counts towards the width of 4, leaving room for two zeros before the 7.
  EXPECT_EQ(run(Arguments::new_v1_formatted(pieces, 2, args, 1, specs2, 2)), "+007,7");
}

// The position of a value and the index of a count are each checked against the number of
// arguments, here 1. The suite name ends in DeathTest so that gtest runs it ahead of the ordinary
// suites.
TEST(EngineDeathTest, OutOfRangeIndicesAreBoundsPanics) {
  int a = 1;
  ArgumentV1 args[1] = {{&a, &show_int}};
  Str pieces[1] = {""};
  PlaceholderSpec bad_pos[1] = {spec(3)};
  PlaceholderSpec bad_width[1] = {spec(0, CountSpec::from_argument(9))};
  EXPECT_PANIC_DEATH((void)run(Arguments::new_v1_formatted(pieces, 1, args, 1, bad_pos, 1)),
               "index out of bounds: the len is 1 but the index is 3");
  EXPECT_PANIC_DEATH((void)run(Arguments::new_v1_formatted(pieces, 1, args, 1, bad_width, 1)),
               "index out of bounds: the len is 1 but the index is 9");
}

TEST(Engine, FirstFailureStopsEverything) {
  int a = 1, b = 2;
  ArgumentV1 args[2] = {{&a, &show_int}, {&b, &show_int}};
  // One-character pieces and one-digit values make five writes of one character each: a, 1, b, 2,
  // c. The loop over fail hits each of them once.
  Str pieces[3] = {"a", "b", "c"};
  for (int fail = 0; fail < 5; ++fail) {
    Recorder r;
    r.fail_at = fail;
    EXPECT_TRUE(fmt::write(fmt::DynWrite(r), Arguments::new_v1(pieces, 3, args, 2)).is_err());
    EXPECT_EQ(r.calls, fail + 1) << "a write after the failure";
    // As every write carries one character, the text before the failure is a prefix exactly fail
    // characters long.
    EXPECT_EQ(r.out, std::string("a1b2c").substr(0, static_cast<usize>(fail)));
  }
}

TEST(Engine, CharacterPaddingAndPrecision) {
  struct Case {
    Str text;
    Option<usize> width, prec;
    Option<fmt::Alignment> align;
    Char fill;
    const char* want;
  };
  using A = fmt::Alignment;
  // Width and precision count characters, not bytes: héllo is 6 bytes but 5 characters, so width 7
  // adds two spaces. Precision cuts first, as in the row where width 4 and precision 1 give ---h.
  // Centring ab in 7 splits five fills into two before and three after, and a width below the
  // text's length changes nothing.
  const Case cases[] = {
      {"héllo", None, Some(usize{2}), None, U' ', "hé"},
      {"héllo", Some(usize{7}), None, None, U' ', "héllo  "},
      {"héllo", Some(usize{7}), None, Some(A::Right), U' ', "  héllo"},
      {"ab", Some(usize{7}), None, Some(A::Center), U'*', "**ab***"},
      {"ab", Some(usize{4}), None, Some(A::Left), U'é', "abéé"},
      {"ab", Some(usize{4}), None, Some(A::Right), U'😀', "😀😀ab"},
      {"héllo", Some(usize{3}), None, None, U' ', "héllo"},
      {"héllo", Some(usize{4}), Some(usize{1}), Some(A::Right), U'-', "---h"},
      {"日本語", None, Some(usize{10}), None, U' ', "日本語"},
      {"日本語", Some(usize{4}), None, None, U' ', "日本語 "},
      {"", Some(usize{2}), Some(usize{0}), None, U'x', "xx"},
  };
  for (const Case& c : cases) {
    std::string got = with([&](fmt::Formatter& f) { return f.pad(c.text); }, 0, c.width, c.prec, c.fill,
                           c.align);
    // Prints the input text on failure, as several rows share the same text or the same options.
    EXPECT_EQ(got, c.want) << std::string(c.text.data(), c.text.len());
  }
  // Padding longer than one chunk of fill, for fills of every encoded length.
  for (Char fill : {U'x', U'é', U'€', U'😀'}) {
    // Two characters go to ab, which leaves 15, 64 and 198 fills. The width counts fill
    // characters, so with a four-byte fill the last case writes 792 bytes of padding.
    for (usize width : {usize{17}, usize{66}, usize{200}}) {
      u8 enc[4];
      usize w = fmt::encode_utf8(fill, enc);
      std::string one(reinterpret_cast<char*>(enc), w), want;
      for (usize i = 0; i < width - 2; ++i) want += one;
      EXPECT_EQ(with([](fmt::Formatter& f) { return f.pad("ab"); }, 0, Some(width), None, fill,
                     Some(fmt::Alignment::Right)),
                want + "ab");
    }
  }
  // Without width and precision the text goes out in one write.
  Recorder r;
  fmt::Formatter f{fmt::DynWrite(r)};
  EXPECT_TRUE(f.pad("plain text").is_ok());
  EXPECT_EQ(r.str_calls, 1);
}

TEST(Engine, PadIntegral) {
  struct Case {
    // The sign travels apart from the digits: false always gives a minus, true gives a plus only
    // under FLAG_SIGN_PLUS.
    bool nonneg;
    // The prefix is written only when FLAG_ALTERNATE is set; without it the centred ff row comes
    // out with no 0x.
    Str prefix, digits;
    unsigned flags;
    Option<usize> width;
    Option<fmt::Alignment> align;
    const char* want;
  };
  using A = fmt::Alignment;
  const unsigned ZP = fmt::FLAG_SIGN_AWARE_ZERO_PAD, ALT = fmt::FLAG_ALTERNATE, PLUS = fmt::FLAG_SIGN_PLUS;
  // Sign and prefix count towards the width and stay in front of padding zeros: 0x, ff and width 6
  // leave two zeros, giving 0x00ff. Space padding goes outside them instead, as in the row giving
  // three spaces and -42.
  const Case cases[] = {
      {false, "", "42", 0, Some(usize{6}), None, "   -42"},
      {false, "", "42", ZP, Some(usize{6}), None, "-00042"},
      {true, "", "42", PLUS, Some(usize{5}), None, "  +42"},
      {true, "0x", "ff", ALT | ZP, Some(usize{6}), None, "0x00ff"},
      {true, "0x", "ff", ALT, Some(usize{6}), Some(A::Left), "0xff  "},
      {true, "0x", "ff", 0, Some(usize{6}), Some(A::Center), "  ff  "},
      {true, "0x", "ff", ALT | PLUS, None, None, "+0xff"},
      {false, "", "7", ZP, Some(usize{4}), Some(A::Left), "-007"},  // zero padding overrides alignment
      {true, "", "12345", 0, Some(usize{3}), None, "12345"},
  };
  for (const Case& c : cases) {
    std::string got = with([&](fmt::Formatter& f) { return f.pad_integral(c.nonneg, c.prefix, c.digits); },
                           c.flags, c.width, None, U' ', c.align);
    EXPECT_EQ(got, c.want);
  }
}

TEST(Engine, ZeroPaddingRestoresFillAndAlignment) {
  Recorder r;
  fmt::Formatter f{fmt::DynWrite(r)};
  f.set_flags(fmt::FLAG_SIGN_AWARE_ZERO_PAD);
  f.set_width(Some(usize{5}));
  // Fill and alignment are chosen to differ from what zero padding uses, so a setting left behind
  // by it would show in the checks below.
  f.set_fill(U'*');
  f.set_align(Some(fmt::Alignment::Left));
  EXPECT_TRUE(f.pad_integral(true, "", "1").is_ok());
  EXPECT_EQ(f.fill(), U'*');
  ASSERT_TRUE(f.align().is_some());
  EXPECT_EQ(*f.align(), fmt::Alignment::Left);
  // The length 3 leaves out the literal's terminator.
  fmt::Part parts[1] = {fmt::Part::Copy(Bytes(reinterpret_cast<const u8*>("1.5"), 3))};
  EXPECT_TRUE(f.pad_formatted_parts(fmt::Formatted{"-", Slice<const fmt::Part>(parts, 1)}).is_ok());
  EXPECT_EQ(f.fill(), U'*');
  // Both calls wrote to the same recorder: 00001, then -01.5, each five wide because the options
  // stay set on the formatter between calls.
  EXPECT_EQ(r.out, "00001-01.5");
}

TEST(Engine, FormattedParts) {
  // Num writes a number's digits, Zero(70) a run of 70 zeros, and Copy its bytes as they are. With
  // the sign that makes 1 + 1 + 70 + 5 + 2 = 79 characters.
  fmt::Part parts[4] = {fmt::Part::Num(7), fmt::Part::Zero(70), fmt::Part::Num(12345),
                        fmt::Part::Copy(Bytes(reinterpret_cast<const u8*>("e3"), 2))};
  fmt::Formatted v{"+", Slice<const fmt::Part>(parts, 4)};
  std::string digits = "+7" + std::string(70, '0') + "12345e3";
  EXPECT_EQ(v.len(), digits.size());
  EXPECT_EQ(with([&](fmt::Formatter& f) { return f.pad_formatted_parts(v); }), digits);
  // Unaligned numbers go right; explicit alignment is kept.
  fmt::Part one[1] = {fmt::Part::Num(42)};
  fmt::Formatted small{"-", Slice<const fmt::Part>(one, 1)};
  EXPECT_EQ(with([&](fmt::Formatter& f) { return f.pad_formatted_parts(small); }, 0, Some(usize{6})), "   -42");
  EXPECT_EQ(with([&](fmt::Formatter& f) { return f.pad_formatted_parts(small); }, 0, Some(usize{6}), None,
                 U'_', Some(fmt::Alignment::Left)),
            "-42___");
  EXPECT_EQ(with([&](fmt::Formatter& f) { return f.pad_formatted_parts(small); },
                 fmt::FLAG_SIGN_AWARE_ZERO_PAD, Some(usize{6})),
            "-00042");
  // The text is already longer than the width, so no zeros are added.
  EXPECT_EQ(with([&](fmt::Formatter& f) { return f.pad_formatted_parts(small); },
                 fmt::FLAG_SIGN_AWARE_ZERO_PAD, Some(usize{1})),
            "-42");
  // Rendering into a buffer, and the short-buffer case.
  u8 buf[80];
  // The 80-byte buffer holds the 79 characters with one to spare, and the result is the number of
  // bytes written.
  Option<usize> n = v.write(Slice<u8>(buf, sizeof buf));
  ASSERT_TRUE(n.is_some());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), digits);
  // A buffer too short for the whole text gives None, not a shortened length.
  EXPECT_TRUE(v.write(Slice<u8>(buf, 20)).is_none());
}

TEST(Engine, DefaultWriteCharEncodesUtf8) {
  struct Case {
    Char c;
    const char* bytes;
  };
  // The values sit at the edges where the encoded length changes: U+007F takes one byte, U+07FF
  // two, U+0800 and U+FFFF three, U+10000 and U+10FFFF four. For U+00E9 the bits split into 00011
  // and 101001, giving c3 a9.
  const Case cases[] = {{U'A', "A"}, {U'\u00e9', "\xc3\xa9"}, {U'\u0800', "\xe0\xa0\x80"},
                        {U'\uffff', "\xef\xbf\xbf"}, {U'\U00010000', "\xf0\x90\x80\x80"},
                        {U'\U0010ffff', "\xf4\x8f\xbf\xbf"}, {U'\u007f', "\x7f"}, {U'\u07ff', "\xdf\xbf"}};
  for (const Case& c : cases) {
    Recorder r;
    EXPECT_TRUE(fmt::write_char(r, c.c).is_ok());
    EXPECT_EQ(r.out, c.bytes);
  }
}

TEST(Engine, CharAndBoolDisplay) {
  EXPECT_EQ(str(tarn::format("{}{}", U'é', U'x')), "éx");
  // A char pads like text of one character, so é gets two spaces although it is two bytes long.
  EXPECT_EQ(str(tarn::format("[{:>3}]", U'é')), "[  é]");
  // Precision applies to a char as well, and 0 cuts it away entirely.
  EXPECT_EQ(str(tarn::format("[{:.0}]", U'é')), "[]");
  EXPECT_EQ(str(tarn::format("{} {:?} [{:6}]", true, false, true)), "true false [true  ]");
}

TEST(Engine, ErrorAndAlignmentForms) {
  EXPECT_EQ(str(tarn::format("{}", fmt::Error{})), "an error occurred when formatting an argument");
  EXPECT_EQ(str(tarn::format("{:?}", fmt::Error{})), "Error");
  EXPECT_EQ(str(tarn::format("{:?} {:?} {:?}", fmt::Alignment::Left, fmt::Alignment::Right,
                             fmt::Alignment::Center)),
            "Left Right Center");
}

TEST(Format, CapacityHint) {
  int a = 1;
  ArgumentV1 args[1] = {{&a, &show_int}};
  Str short_first_empty[2] = {"", "0123456789"};
  Str long_first_empty[2] = {"", "0123456789abcdef"};
  Str first_text[2] = {"ab", "cd"};
  Str no_args[2] = {"abc", "de"};
  // Without arguments the hint is the sum of the piece lengths. With arguments the sum is doubled,
  // as 2 + 2 gives 8, unless the first piece is empty and the sum is small: 10 gives 0 while 16
  // gives 32.
  EXPECT_EQ(Arguments::new_v1(short_first_empty, 2, args, 1).capacity_hint(), 0u);
  EXPECT_EQ(Arguments::new_v1(long_first_empty, 2, args, 1).capacity_hint(), 32u);
  EXPECT_EQ(Arguments::new_v1(first_text, 2, args, 1).capacity_hint(), 8u);
  EXPECT_EQ(Arguments::new_const(no_args, 2).capacity_hint(), 5u);
  // Only the lengths may be looked at here, as the first piece claims half the address range but
  // points at a single character. Doubling 2^(n-1) does not fit an n-bit usize, and the hint falls
  // back to 0.
  Str huge[2] = {Str("x", ~usize{0} / 2 + 1), Str("", 0)};
  EXPECT_EQ(Arguments::new_v1(huge, 2, args, 1).capacity_hint(), 0u) << "doubling overflows";

  String s = tarn::alloc::fmt::format(Arguments::new_const(no_args, 2));
  // Only one piece follows the last placeholder (the hint counts them
  // all); the String holds just the text.
  EXPECT_EQ(str(s), "abc");
  EXPECT_EQ(s.capacity(), 3u);
  // Empty text leaves the String without any capacity.
  String empty = tarn::alloc::fmt::format(Arguments::new_v1(short_first_empty, 1, args, 0));
  EXPECT_EQ(empty.capacity(), 0u);
}

TEST(FormatDeathTest, ArgumentsWithoutPiecesPanic) {
  int a = 1;
  ArgumentV1 args[1] = {{&a, &show_int}};
  // With an argument present the hint has to look at the first piece, and the empty array makes
  // that index 0 of length 0.
  EXPECT_PANIC_DEATH((void)Arguments::new_v1(nullptr, 0, args, 1).capacity_hint(),
               "index out of bounds: the len is 0 but the index is 0");
}

TEST(Format, ToStringAndStringSink) {
  EXPECT_EQ(str(tarn::to_string(-17)), "-17");
  EXPECT_EQ(str(tarn::to_string(Str("text"))), "text");
  String s;
  // A String is itself a sink, and each write appends to what it holds.
  EXPECT_TRUE(tarn::write(s, "{}-{}", 1, Str("é")).is_ok());
  EXPECT_TRUE(fmt::write_char(s, U'😀').is_ok());
  EXPECT_EQ(str(s), "1-é😀");
  // The text is 8 bytes but 4 characters, so width 5 adds a single space.
  EXPECT_EQ(str(tarn::format("[{:>5}]", s)), "[ 1-é😀]");
}

// A sink that takes whole requests itself.
struct OwnRequests {
  std::string out;
  int requests = 0;
  fmt::Result write_str(Str s) {
    out.append(s.data(), s.len());
    return fmt::OK;
  }
  fmt::Result write_fmt(const Arguments& a) {
    ++requests;
    // Wrapping the sink again sends the pieces to write_str. The request does not come back
    // through write_fmt, which is why requests stays at 1.
    return fmt::write(fmt::DynWrite(*this), a);
  }
};

// A lone placeholder runs its formatter directly; the text is the one the
// engine gives with options that change nothing (width 1), for each trait,
// and the request still reaches a sink that handles requests itself.
TEST(Format, LonePlaceholderMatchesEngine) {
  // Each form writes to its own recorder and is compared with the wanted text, not just with the
  // other form, so the same mistake in both would still fail.
  auto both = [](auto v, const std::string& want, auto lone, auto engine) {
    Recorder a, b;
    EXPECT_TRUE(lone(a, v).is_ok());
    EXPECT_TRUE(engine(b, v).is_ok());
    EXPECT_EQ(a.out, want);
    EXPECT_EQ(b.out, want);
  };
  auto disp = [&](auto v, const std::string& want) {
    both(v, want, [](Recorder& r, auto x) { return tarn::write(r, "{}", x); },
         [](Recorder& r, auto x) { return tarn::write(r, "{:1}", x); });
  };
  disp(-17, "-17");
  disp(u64{18446744073709551615ull}, "18446744073709551615");
  disp(2.5, "2.5");
  // Display never switches to an exponent, so this is a one followed by 300 zeros.
  disp(1e300, std::string("1") + std::string(300, '0'));
  disp(Str("text"), "text");
  disp(true, "true");
  both(255, "ff", [](Recorder& r, int x) { return tarn::write(r, "{:x}", x); },
       [](Recorder& r, int x) { return tarn::write(r, "{:1x}", x); });
  both(1234.5, "1.2345e3", [](Recorder& r, double x) { return tarn::write(r, "{:e}", x); },
       [](Recorder& r, double x) { return tarn::write(r, "{:1e}", x); });
  both(Str("a\"b"), "\"a\\\"b\"", [](Recorder& r, Str x) { return tarn::write(r, "{:?}", x); },
       [](Recorder& r, Str x) { return tarn::write(r, "{:1?}", x); });
  // An error from the sink comes back.
  Recorder failing;
  // Fails the very first write, the only one needed for a lone digit.
  failing.fail_at = 0;
  EXPECT_TRUE(tarn::write(failing, "{}", 5).is_err());
  OwnRequests own;
  EXPECT_TRUE(tarn::write(own, "{}", 42).is_ok());
  EXPECT_EQ(own.requests, 1);
  EXPECT_EQ(own.out, "42");
}

// `format("{}")` of any integer type: the digits at their exact length.
TEST(Format, LoneIntegersOfEveryType) {
  using tarn::i8;
  using tarn::i16;
  using tarn::i128;
  auto check = [](auto v) {
    // std::to_string has no 8-bit or 16-bit overloads; such values promote to int and print as
    // numbers, not characters.
    std::string want = std::to_string(v);
    String shown[3] = {tarn::format("{}", v), tarn::format("{:?}", v), tarn::to_string(v)};
    for (const String& s : shown) {
      EXPECT_EQ(str(s), want);
      // The String must be allocated at exactly the digit count, with no spare room from a hint or
      // from growth.
      EXPECT_EQ(s.capacity(), s.len()) << want;
    }
    EXPECT_EQ(str(tarn::format("{:1}", v)), want);
  };
  check(i8{-128});
  check(i8{127});
  check(u8{255});
  check(i16{-32768});
  check(u16{0});
  check(i32{-2147483647 - 1});
  check(i32{-1});
  check(u32{4294967295u});
  // The minimum is written as a subtraction because 9223372036854775808 does not fit a signed
  // 64-bit literal.
  check(i64{-9223372036854775807ll - 1});
  check(i64{9223372036854775807ll});
  check(i64{-1000000000000000000ll});
  // The smallest value with 20 digits. Powers of ten are where a digit count off by one would
  // show, in the text or in the capacity.
  check(u64{10000000000000000000ull});
  check(usize{0});
  check(isize{-99});
  // Flags and 128-bit values keep the engine.
  EXPECT_EQ(str(tarn::format("{:x?}", 255)), "ff");
  // Checked outside the lambda since std::to_string takes no 128-bit integers. The value is
  // -2^100, far beyond 64 bits.
  EXPECT_EQ(str(tarn::format("{}", i128{-1} << 100)), "-1267650600228229401496703205376");
}

TEST(Format, ArgumentsDisplayIgnoresOwnOptions) {
  // The width of 20 would put 17 spaces before 1+2 if it applied; the nested request is written
  // with its own options only.
  auto inner = [](const Arguments& a) { return str(tarn::format("[{:>20}]", a)); };
  EXPECT_EQ(inner(tarn::format_args("{}+{}", 1, 2)), "[1+2]");
  auto as_str = [](const Arguments& a) { return a.as_str(); };
  Option<Str> lit = as_str(tarn::format_args("just text"));
  ASSERT_TRUE(lit.is_some());
  EXPECT_EQ(*lit, Str("just text"));
  // A request with an argument has no fixed text to hand out, even if formatting it would be
  // trivial.
  EXPECT_TRUE(as_str(tarn::format_args("{}", 1)).is_none());
}

namespace {

// Width then precision, each a presence word followed by the value, with no
// padding bytes left undefined.
TEST(FormatterLayout, OptionalCountsArePresenceWordThenValue) {
  struct Case {
    Option<usize> width, precision;
    // An absent count must have zero in its value word too. Some(0) and None then differ only in
    // the presence word, as the last row shows for precision.
    u64 words[4];
  } cases[] = {
      {None, None, {0, 0, 0, 0}},
      {Some(usize(7)), None, {1, 7, 0, 0}},
      {None, Some(usize(3)), {0, 0, 1, 3}},
      {Some(usize(12)), Some(usize(0)), {1, 12, 1, 0}},
  };
  for (const Case& c : cases) {
    Recorder r;
    fmt::Formatter f{fmt::DynWrite(r)};
    f.set_width(c.width);
    f.set_precision(c.precision);
    u64 words[4];
    // Copies the first 32 bytes of the object, so width must sit at offset 0 and precision at
    // offset 16. Moving either member in Formatter breaks this test.
    std::memcpy(words, &f, sizeof words);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(words[i], c.words[i]) << i;
    EXPECT_EQ(f.width(), c.width);
    EXPECT_EQ(f.precision(), c.precision);
  }
}

}  // namespace

namespace {

// A sink that lends at most `limit` bytes, each time from a fresh block of
// exactly the size asked for, so a formatter that writes past its request
// runs off the block (caught under AddressSanitizer); junk is left in the
// block to show that only committed bytes count.
struct Lender {
  std::string out;
  usize limit = usize(-1);
  std::unique_ptr<u8[]> block;
  usize asked = 0;
  int lent = 0;
  int committed = 0;
  fmt::Result write_str(Str s) {
    out.append(s.data(), s.len());
    return fmt::OK;
  }
  u8* room(usize n) {
    asked = n;
    if (n > limit) return nullptr;
    block.reset(new u8[n]);
    std::memset(block.get(), '#', n);
    ++lent;
    return block.get();
  }
  void commit(usize n) {
    EXPECT_LE(n, asked);
    out.append(reinterpret_cast<const char*>(block.get()), n);
    ++committed;
  }
};
static_assert(fmt::LendsRoom<Lender> && !fmt::LendsRoom<Recorder>);

// The texts of every value formatter that renders in place, through a sink
// that lends exactly what is asked, one byte less (the formatter must fall
// back to write_str), and none at all: always the same bytes.
template <class F>
void check_lending(const char* what, F write_one) {
  Recorder plain;
  ASSERT_TRUE(write_one(plain).is_ok()) << what;
  Lender probe;
  ASSERT_TRUE(write_one(probe).is_ok()) << what;
  EXPECT_EQ(probe.out, plain.out) << what;
  if (probe.lent == 0) return;  // this value takes the padded or long-text path
  usize need = probe.asked;
  Lender exact;
  exact.limit = need;
  ASSERT_TRUE(write_one(exact).is_ok()) << what;
  EXPECT_EQ(exact.out, plain.out) << what;
  EXPECT_EQ(exact.lent, 1) << what;
  Lender short_by_one;
  short_by_one.limit = need - 1;
  ASSERT_TRUE(write_one(short_by_one).is_ok()) << what;
  EXPECT_EQ(short_by_one.out, plain.out) << what;
  EXPECT_EQ(short_by_one.lent, 0) << what;
  EXPECT_EQ(short_by_one.committed, 0) << what;
}

TEST(SinkLending, SameTextWithExactShortOrNoRoom) {
  const u64 ints[] = {0, 7, 42, 12345678, 123456789, 18446744073709551615ull};
  for (u64 v : ints) {
    check_lending("u64", [&](auto& s) { return tarn::write(s, "{}", v); });
    check_lending("i64", [&](auto& s) { return tarn::write(s, "<{}>", -i64(v / 2)); });
  }
  // Every float layout: plain, with a point, leading zeros, trailing zeros,
  // 17 digits, exponents of one to three digits, texts too long for the
  // fast layout (which declines after writing into the lent room), and the
  // values the fast paths leave to the parts layout.
  const f64 floats[] = {1.0,   -2.5,    0.1,     123.456, 1e-7,   1e21,    1e300, -1e-300,
                        5e-324, 1.7976931348623157e308, 0.30000000000000004, 9007199254740993.0,
                        0.0,   -0.0,    std::numeric_limits<f64>::infinity(), std::numeric_limits<f64>::quiet_NaN()};
  for (f64 v : floats) {
    check_lending("{}", [&](auto& s) { return tarn::write(s, "{}", v); });
    check_lending("{:?}", [&](auto& s) { return tarn::write(s, "{:?}", v); });
    check_lending("{:+}", [&](auto& s) { return tarn::write(s, "{:+}", v); });
    check_lending("{:e}", [&](auto& s) { return tarn::write(s, "{:e}", v); });
    check_lending("{:E}", [&](auto& s) { return tarn::write(s, "x{:E}", f32(v)); });
    check_lending("{:.3}", [&](auto& s) { return tarn::write(s, "{:.3}", v); });
    check_lending("{:.17}", [&](auto& s) { return tarn::write(s, "{:.17}", -v); });
    check_lending("{:8}", [&](auto& s) { return tarn::write(s, "{:8}", v); });
  }
}

// A `String` lends only the capacity it has: writing never grows it by
// other steps than write_str alone would.
TEST(SinkLending, StringLendsOnlySpareCapacity) {
  struct Case {
    usize capacity;
    Str prefix;
    u64 value;
  } cases[] = {
      {8, "", 5},              // 8 spare: the digits go in place
      {7, "", 5},              // 7 spare, 8 asked: write_str, still no growth
      {12, "ab", 1234567890},  // exactly the 10 digits spare
      {11, "ab", 1234567890},  // one short: write_str grows it
      {0, "", 1},              // no block yet
      {2, "ab", 5},            // a block below the minimum growth of 8
  };
  for (const Case& c : cases) {
    String lent = String::with_capacity(c.capacity);
    lent.push_str(c.prefix);
    String plain = String::with_capacity(c.capacity);
    plain.push_str(c.prefix);
    ASSERT_TRUE(tarn::write(lent, "{}", c.value).is_ok());
    Recorder r;
    ASSERT_TRUE(tarn::write(r, "{}", c.value).is_ok());
    ASSERT_TRUE(fmt::write_str(plain, Str(r.out.data(), r.out.size())).is_ok());
    EXPECT_EQ(str(lent), str(plain)) << c.capacity;
    EXPECT_EQ(lent.capacity(), plain.capacity()) << c.capacity;
  }
}

}  // namespace
