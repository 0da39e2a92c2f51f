// Compile-time templates: the request laid out for each template form, and
// the text it produces.
#include <gtest/gtest.h>

#include <string>

#include "support/prelude.hpp"

namespace fmt = tarn::core::fmt;

namespace {

// Checks templates from both ends: one table compares finished text with the expected string, and
// the other tests look into the Arguments object a template expands to. A request is examined only
// inside the function it is passed to, so inspect renders it on the spot and copies its counts
// into a Seen, leaving the assertions to work on plain values. The count test instead reads the
// request in place, following a width from its spec to the argument that holds it.
std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }

struct Point {
  int x, y;
  // Writes through tarn::write without looking at the formatter's width, so a Point under {:>9}
  // keeps its 7 characters and gets no padding.
  fmt::Result fmt_display(fmt::Formatter& f) const { return tarn::write(f, "({}, {})", x, y); }
};

// Keeps a copy of the request a callee saw.
struct Seen {
  usize pieces, specs_len, args;
  bool has_specs;
  std::string text;
};
Seen inspect(const fmt::Arguments& a) {
  String s = tarn::alloc::fmt::format(a);
  return Seen{a.pieces_len, a.specs_len, a.args_len, a.specs != nullptr, str(s)};
}

}  // namespace

TEST(Template, Output) {
  // Both serve as counts taken from arguments. In [{:>1$.2$}] the precision 2 cuts abcdef to ab
  // before the width 6 adds four spaces; {:.*} consumes p first and then the value.
  const usize w = 6, p = 2;
  struct Case {
    String got;
    const char* want;
  };
  const Case cases[] = {
      {tarn::format(""), ""},
      {tarn::format("plain"), "plain"},
      {tarn::format("{}", 5), "5"},
      {tarn::format("a{}b{}c", 1, 2), "a1b2c"},
      {tarn::format("{}{}", 1, 2), "12"},
      {tarn::format("{1} {0} {1}", Str("a"), Str("b")), "b a b"},
      {tarn::format("{{}} {{{}}}", 3), "{} {3}"},
      {tarn::format("}}{{"), "}{"},
      {tarn::format("[{:>6}|{:<6}|{:^6}]", 1, 2, 3), "[     1|2     |  3   ]"},
      {tarn::format("[{:*^7}]", Str("ab")), "[**ab***]"},
      {tarn::format("[{:é>4}]", 7), "[ééé7]"},
      {tarn::format("[{:+}|{:+}]", 5, -5), "[+5|-5]"},
      {tarn::format("[{:06}|{:+06}]", -42, 42), "[-00042|+00042]"},
      {tarn::format("{:x} {:X} {:o} {:b}", 255, 255, 8, 5), "ff FF 10 101"},
      {tarn::format("{:#x} {:#X} {:#o} {:#b}", 255, 255, 8, 5), "0xff 0xFF 0o10 0b101"},
      {tarn::format("{:#010x}", 255), "0x000000ff"},
      {tarn::format("{:?} {:x?} {:X?} {:#?}", 255, 255, 255, 255), "255 ff FF 255"},
      {tarn::format("{:e} {:E}", 1234, 1200), "1.234e3 1.2E3"},
      {tarn::format("{:.3}", Str("abcdef")), "abc"},
      {tarn::format("[{:1$}]", 7, w), "[     7]"},
      {tarn::format("[{:.*}]", p, Str("abcdef")), "[ab]"},
      {tarn::format("[{:>1$.2$}]", Str("abcdef"), w, p), "[    ab]"},
      {tarn::format("[{0:>1$}] [{0}]", 9, 3), "[  9] [9]"},
      {tarn::format("{}", Point{1, -2}), "(1, -2)"},
      {tarn::format("[{:>9}]", Point{1, -2}), "[(1, -2)]"},
      {tarn::format("{}", "literal"), "literal"},
      {tarn::format("{:p}", reinterpret_cast<void*>(0x1000)), "0x1000"},
      {tarn::format("{}", 'c'), "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

TEST(Template, SpecsOnlyWhenSomePlaceholderHasOptions) {
  Seen plain = inspect(tarn::format_args("a{}b{}", 1, 2));
  EXPECT_FALSE(plain.has_specs);
  // A template that ends in a placeholder has no empty closing piece: the pieces are just a and b.
  EXPECT_EQ(plain.pieces, 2u);
  EXPECT_EQ(plain.args, 2u);
  EXPECT_EQ(plain.text, "a1b2");

  // Reuse without options still needs no specs: one ArgumentV1 per placeholder.
  Seen reuse = inspect(tarn::format_args("{0}{0}{0}", 4));
  EXPECT_FALSE(reuse.has_specs);
  EXPECT_EQ(reuse.args, 3u);
  EXPECT_EQ(reuse.text, "444");

  // With options, an argument used twice through one interface has one slot.
  Seen opts = inspect(tarn::format_args("{0:>3}{0}{0:x}", 10));
  EXPECT_TRUE(opts.has_specs);
  EXPECT_EQ(opts.specs_len, 3u);
  // The first two placeholders share the Display slot and {0:x} needs its own, while each of the
  // three placeholders has a spec.
  EXPECT_EQ(opts.args, 2u);
  EXPECT_EQ(opts.text, " 1010a");

  // A default ':' is no option.
  EXPECT_FALSE(inspect(tarn::format_args("{:}", 1)).has_specs);

  Seen text = inspect(tarn::format_args("only text"));
  EXPECT_EQ(text.pieces, 1u);
  EXPECT_EQ(text.args, 0u);
  EXPECT_EQ(text.text, "only text");
}

TEST(Template, CountArgumentsUseTheMarker) {
  const usize w = 4;
  auto check = [](const fmt::Arguments& a) {
    ASSERT_NE(a.specs, nullptr);
    ASSERT_EQ(a.specs[0].width.tag, u64{fmt::CountSpec::FromArgument});
    // For FromArgument the value is an index into args, not the width itself, so the tag has to be
    // checked first.
    const fmt::ArgumentV1& count = a.args[a.specs[0].width.value];
    EXPECT_EQ(count.formatter, fmt::USIZE_MARKER);
    EXPECT_EQ(*static_cast<const usize*>(count.value), 4u);
  };
  check(tarn::format_args("{:1$}", 1, w));
  // Any integer type serves as a count.
  EXPECT_EQ(str(tarn::format("[{:1$}]", 1, 3)), "[  1]");
}

// Each template object keeps a layout sized by its argument count; templates
// with more placeholders than it holds are laid out again at the call, and
// both ways give the same request.
TEST(Template, LayoutBeyondTheObjectsCapacity) {
  using One = fmt::compile::FormatString<int>;
  using None = fmt::compile::FormatString<>;
  static_assert(sizeof(fmt::compile::FormatString<u32, u32>) <= 160, "short templates stay small");
  EXPECT_TRUE(One("a{}b").fits());
  EXPECT_TRUE(One("{0}{0}{0}").fits());
  EXPECT_TRUE(One("{0}{0}{0}{0}").fits());
  EXPECT_FALSE(One("{0}{0}{0}{0}{0}").fits());
  EXPECT_FALSE(None("{{{{{{").fits());
  EXPECT_FALSE(One("{0:>3}{0}{0:x}{0:#?}").fits());
  EXPECT_FALSE((fmt::compile::FormatString<int, int>("{0:>3}{0}{0:x}{0:#?}|{1:.1$}").fits()));

  Seen reuse = inspect(tarn::format_args("{0}-{0}-{0}-{0}-{0}", 7));
  EXPECT_FALSE(reuse.has_specs);
  EXPECT_EQ(reuse.pieces, 5u);
  EXPECT_EQ(reuse.args, 5u);
  EXPECT_EQ(reuse.text, "7-7-7-7-7");

  Seen braces = inspect(tarn::format_args("{{{{{{}}"));
  EXPECT_EQ(braces.pieces, 4u);
  EXPECT_EQ(braces.text, "{{{}");

  Seen opts = inspect(tarn::format_args("{0:>3}{0}{0:x}{0:#?}|{1:.1$}", 10, 2));
  EXPECT_TRUE(opts.has_specs);
  EXPECT_EQ(opts.specs_len, 5u);
  EXPECT_EQ(opts.args, 5u);  // 0 as Display, LowerHex, Debug; 1 as Display and as a count
  EXPECT_EQ(opts.text, " 1010a10|2");

  // The most placeholders a template may hold.
  EXPECT_EQ(str(tarn::format("{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}"
                             "{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}",
                             1)),
            "11111111111111111111111111111111");
}

// A new String is built on the stack first and moves to the heap when the
// text outgrows 128 bytes: texts at and across that size, in one write or many.
TEST(Template, FormatAcrossTheStackBuffer) {
  const std::string a(100, 'a'), b(28, 'b'), c(200, 'c');
  auto s = [](const std::string& x) { return Str(x.data(), x.size()); };
  EXPECT_EQ(str(tarn::format("{}{}", s(a), s(b))), a + b);  // exactly 128
  EXPECT_EQ(str(tarn::format("{}{}-", s(a), s(b))), a + b + "-");
  EXPECT_EQ(str(tarn::format("{}{}{}{}", s(a), s(b), s(c), s(a))), a + b + c + a);
  EXPECT_EQ(str(tarn::format("{}", s(c))), c);
  String small = tarn::format("{}-{}", 12, 3456);
  EXPECT_EQ(str(small), "12-3456");
  EXPECT_EQ(small.capacity(), small.len());  // allocated once, at the text's length
}
