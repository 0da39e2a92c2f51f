// Debug builders (compact and pretty), text and character debug forms, and
// the escape iterators.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace fmt = tarn::core::fmt;
namespace char_ = tarn::core::char_;

namespace {

std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }

struct Foo {
  int a, b;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("Foo").field("a", a).field("b", b).finish(); }
};
struct Empty {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("Foo").finish(); }
};
struct NonExhaustive {
  bool with_field;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugStruct d = f.debug_struct("Foo");
    // The value returned by field() is dropped, so the call has to record its effect in d itself
    // for the finishing call to know that a field came before.
    if (with_field) d.field("a", 1);
    return d.finish_non_exhaustive();
  }
};
// An empty name gives the anonymous form, where a single field needs the trailing comma: (1,) and
// not (1). With n = 0 no field is added and just the name is printed, without parentheses.
struct Tuple {
  Str name;
  int n;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugTuple t = f.debug_tuple(name);
    for (int i = 1; i <= n; ++i) t.field(i);
    return t.finish();
  }
};
struct List {
  std::vector<int> v;
  bool set;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (set) return f.debug_set().entries(v).finish();
    return f.debug_list().entries(v).finish();
  }
};
struct Map {
  std::vector<std::pair<Str, int>> v;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_map().entries(v).finish(); }
};
struct Nested {
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    Foo a{1, 2};
    return f.debug_list().entry(a).entry(Tuple{"", 1}).finish();
  }
};
struct MapOfStructs {
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    // The second pair is given in two calls; key() followed by value() must read the same as one
    // entry().
    return f.debug_map().entry(Str("k"), Foo{1, 2}).key(7).value(List{{1}, false}).finish();
  }
};

}  // namespace

TEST(Builders, CompactAndPretty) {
  struct Case {
    String compact, pretty;
    const char* want_compact;
    const char* want_pretty;
  };
  // Pretty output puts a comma after the last item too, while compact output has none there except
  // in the one-field anonymous tuple. A value with no items prints the same in both forms, and the
  // two dots take no comma.
  const Case cases[] = {
      {tarn::format("{:?}", Foo{1, 2}), tarn::format("{:#?}", Foo{1, 2}), "Foo { a: 1, b: 2 }",
       "Foo {\n    a: 1,\n    b: 2,\n}"},
      {tarn::format("{:?}", Empty{}), tarn::format("{:#?}", Empty{}), "Foo", "Foo"},
      {tarn::format("{:?}", NonExhaustive{false}), tarn::format("{:#?}", NonExhaustive{false}),
       "Foo { .. }", "Foo {\n    ..\n}"},
      {tarn::format("{:?}", NonExhaustive{true}), tarn::format("{:#?}", NonExhaustive{true}),
       "Foo { a: 1, .. }", "Foo {\n    a: 1,\n    ..\n}"},
      {tarn::format("{:?}", Tuple{"Foo", 2}), tarn::format("{:#?}", Tuple{"Foo", 2}), "Foo(1, 2)",
       "Foo(\n    1,\n    2,\n)"},
      {tarn::format("{:?}", Tuple{"", 1}), tarn::format("{:#?}", Tuple{"", 1}), "(1,)", "(\n    1,\n)"},
      {tarn::format("{:?}", Tuple{"", 2}), tarn::format("{:#?}", Tuple{"", 2}), "(1, 2)",
       "(\n    1,\n    2,\n)"},
      {tarn::format("{:?}", Tuple{"None", 0}), tarn::format("{:#?}", Tuple{"None", 0}), "None", "None"},
      {tarn::format("{:?}", Tuple{"", 0}), tarn::format("{:#?}", Tuple{"", 0}), "", ""},
      {tarn::format("{:?}", List{{1, 2}, false}), tarn::format("{:#?}", List{{1, 2}, false}), "[1, 2]",
       "[\n    1,\n    2,\n]"},
      {tarn::format("{:?}", List{{}, false}), tarn::format("{:#?}", List{{}, false}), "[]", "[]"},
      {tarn::format("{:?}", List{{1, 2}, true}), tarn::format("{:#?}", List{{1, 2}, true}), "{1, 2}",
       "{\n    1,\n    2,\n}"},
      {tarn::format("{:?}", List{{}, true}), tarn::format("{:#?}", List{{}, true}), "{}", "{}"},
      {tarn::format("{:?}", Map{{{Str("a"), 1}}}), tarn::format("{:#?}", Map{{{Str("a"), 1}}}), "{\"a\": 1}",
       "{\n    \"a\": 1,\n}"},
      {tarn::format("{:?}", Map{{{Str("a"), 1}, {Str("b"), 2}}}), tarn::format("{:#?}", Map{{{Str("a"), 1}, {Str("b"), 2}}}),
       "{\"a\": 1, \"b\": 2}", "{\n    \"a\": 1,\n    \"b\": 2,\n}"},
      {tarn::format("{:?}", Map{}), tarn::format("{:#?}", Map{}), "{}", "{}"},
      {tarn::format("{:?}", Nested{}), tarn::format("{:#?}", Nested{}), "[Foo { a: 1, b: 2 }, (1,)]",
       "[\n    Foo {\n        a: 1,\n        b: 2,\n    },\n    (\n        1,\n    ),\n]"},
      {tarn::format("{:?}", MapOfStructs{}), tarn::format("{:#?}", MapOfStructs{}),
       "{\"k\": Foo { a: 1, b: 2 }, 7: [1]}",
       "{\n    \"k\": Foo {\n        a: 1,\n        b: 2,\n    },\n    7: [\n        1,\n    ],\n}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str(c.compact), c.want_compact);
    EXPECT_EQ(str(c.pretty), c.want_pretty);
  }
  // Options reach the values: the builder's formatter is handed down.
  EXPECT_EQ(str(tarn::format("{:#x?}", List{{255}, false})), "[\n    0xff,\n]");
  // The width goes to each field value and not to the text of the struct, so 1 becomes 0001 and
  // the names stay as they are.
  EXPECT_EQ(str(tarn::format("{:04?}", Foo{1, 2})), "Foo { a: 0001, b: 0002 }");
}

namespace {
struct BadKey {
  // Picks the misuse: 0 starts a second key, 1 gives a value without a key, 2 finishes while a key
  // waits for its value.
  int mode;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugMap m = f.debug_map();
    if (mode == 0) m.key(1).key(2);
    if (mode == 1) m.value(1);
    if (mode == 2) m.key(1);
    return m.finish();
  }
};

// Fails every write after the first `budget` ones.
struct Budget {
  int budget;
  std::string out;
  fmt::Result write_str(Str s) {
    // Counts calls, not bytes. The decrement happens on failing calls too, so once the sink has
    // failed it goes on failing.
    if (budget-- <= 0) return fmt::ERR;
    out.append(s.data(), s.len());
    return fmt::OK;
  }
};
}  // namespace

TEST(BuildersDeathTest, MapOrderingPanics) {
  EXPECT_PANIC_DEATH((void)tarn::format("{:?}", BadKey{0}),
               "attempted to begin a new map entry without completing the previous one");
  EXPECT_PANIC_DEATH((void)tarn::format("{:?}", BadKey{1}), "attempted to format a map value before its key");
  EXPECT_PANIC_DEATH((void)tarn::format("{:?}", BadKey{2}), "attempted to finish a map with a partial entry");
}

TEST(Builders, FailureIsStickyAndStopsOutput) {
  // For every possible failure point the result is an error and the output
  // is a prefix of the full text.
  const std::string full = str(tarn::format("{:#?}", MapOfStructs{}));
  for (int budget = 0; budget < 60; ++budget) {
    Budget b{budget, {}};
    fmt::Result r = tarn::write(b, "{:#?}", MapOfStructs{});
    // The first budget that lets the full text through ends the loop, and it has to report
    // success. So no write may follow the one that completes the text: it would fail here although
    // the output is whole.
    if (b.out == full) {
      EXPECT_TRUE(r.is_ok());
      break;
    }
    EXPECT_TRUE(r.is_err()) << budget;
    EXPECT_EQ(full.compare(0, b.out.size(), b.out), 0) << b.out;
  }
}

TEST(Builders, PadAdapterIndentsEveryLine) {
  String s;
  // The state has to carry over between calls: the c of the second write continues the line that b
  // began, so it gets no indent.
  fmt::PadAdapterState state;
  fmt::PadAdapter pad(fmt::DynWrite(s), state);
  EXPECT_TRUE(pad.write_str("a\nb").is_ok());
  EXPECT_TRUE(pad.write_str("c\n\n").is_ok());
  // The last write ended with a line break, so this empty one comes at a line start; it must not
  // add an indent, or the next line would begin with eight spaces.
  EXPECT_TRUE(pad.write_str("").is_ok());
  EXPECT_TRUE(pad.write_str(Str("a long line without a break that crosses sixteen bytes\nz")).is_ok());
  EXPECT_EQ(str(s), "    a\n    bc\n    \n    a long line without a break that crosses sixteen bytes\n    z");
}

TEST(DebugText, QuotesAndEscapes) {
  struct Case {
    String got;
    const char* want;
  };
  // Both kinds of quote are escaped whatever the delimiter is, so the apostrophe inside a string
  // gets a backslash. Combining and invisible characters turn into hexadecimal escapes, printable
  // ones such as é stay. A width is ignored for text and characters.
  const Case cases[] = {
      {tarn::format("{:?}", Str("it's\t")), "\"it\\'s\\t\""},
      {tarn::format("{:?}", U'\''), "'\\''"},
      {tarn::format("{:?}", U'"'), "'\\\"'"},
      {tarn::format("{:?}", U'\0'), "'\\u{0}'"},
      {tarn::format("{:?}", U'\x7f'), "'\\u{7f}'"},
      {tarn::format("{:?}", U'é'), "'é'"},
      {tarn::format("{:?}", U'\u0301'), "'\\u{301}'"},
      {tarn::format("{:?}", Str("e\u0301")), "\"e\\u{301}\""},
      {tarn::format("{:?}", Str("a\\b\"c\r\n")), "\"a\\\\b\\\"c\\r\\n\""},
      {tarn::format("{:?}", Str("\u200b\U0010ffff日本")), "\"\\u{200b}\\u{10ffff}日本\""},
      {tarn::format("{:?}", Str("")), "\"\""},
      {tarn::format("[{:10?}]", Str("ab")), "[\"ab\"]"},
      {tarn::format("[{:>10?}]", U'x'), "['x']"},
      {tarn::format("{:?}", String::from("s")), "\"s\""},
      {tarn::format("{:?}", "lit"), "\"lit\""},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

namespace {
// Needs only a next() that returns an Option<Char>, so the character and the string escapes can
// share it.
template <class It>
std::string drain(It it) {
  String s;
  while (Option<Char> c = it.next()) s.push(*c);
  return str(s);
}
}  // namespace

TEST(Escapes, Iterators) {
  struct Case {
    std::string got;
    const char* want;
  };
  // The hexadecimal digits have no leading zeros, but zeros further in stay: 0 gives {0} and
  // 0x1000 gives {1000}. The string form of escape_debug escapes a combining mark only at the
  // start, so the second U+0301 comes out as itself; the {:?} form differs, as it also escapes the
  // mark after an e.
  const Case cases[] = {
      {drain(char_::escape_unicode(U'\0')), "\\u{0}"},
      {drain(char_::escape_unicode(U'a')), "\\u{61}"},
      {drain(char_::escape_unicode(U'\U0010ffff')), "\\u{10ffff}"},
      {drain(char_::escape_unicode(U'\u1000')), "\\u{1000}"},
      {drain(char_::escape_default(U'\t')), "\\t"},
      {drain(char_::escape_default(U'"')), "\\\""},
      {drain(char_::escape_default(U'~')), "~"},
      {drain(char_::escape_default(U'é')), "\\u{e9}"},
      {drain(char_::escape_debug(U'é')), "é"},
      {drain(char_::escape_debug(U'\n')), "\\n"},
      {drain(tarn::core::str::escape_debug(Str("\u0301\u0301"))), "\\u{301}\u0301"},
      {drain(tarn::core::str::escape_default(Str("aé\n"))), "a\\u{e9}\\n"},
      {drain(tarn::core::str::escape_unicode(Str("ab"))), "\\u{61}\\u{62}"},
      {drain(tarn::core::str::escape_debug(Str(""))), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Display writes what iteration yields.
  EXPECT_EQ(str(tarn::format("{}", char_::escape_unicode(U'é'))), "\\u{e9}");
  EXPECT_EQ(str(tarn::format("{}", tarn::core::str::escape_default(Str("a\tb")))), "a\\tb");
}

TEST(Escapes, LengthTracksIteration) {
  const Char chars[] = {U'\0', U'a', U'\t', U'\\', U'é', U'\u0301', U'\u1000', U'\U0001f600', U'\U0010ffff'};
  for (Char c : chars) {
    char_::EscapeUnicode u = char_::escape_unicode(c);
    char_::EscapeDefault d = char_::escape_default(c);
    char_::EscapeDebug g = char_::escape_debug(c);
    // len() is always the number of characters iteration still yields.
    auto check = [](auto it) {
      for (;;) {
        usize before = it.len();
        if (it.next().is_none()) {
          EXPECT_EQ(before, 0u);
          return;
        }
        EXPECT_EQ(it.len() + 1, before);
      }
    };
    check(u);
    check(d);
    check(g);
  }
}

TEST(Escapes, DebugForms) {
  char_::EscapeUnicode u = char_::escape_unicode(U'a');
  // hex_digit_idx counts from the lowest digit: 0x61 has two digits, so it starts at 1, while
  // U+0001 below starts at 0.
  EXPECT_EQ(str(tarn::format("{:?}", u)), "EscapeUnicode { c: 'a', state: Backslash, hex_digit_idx: 1 }");
  (void)u.next();
  (void)u.next();
  (void)u.next();
  // Three steps have used up the backslash, the u and the opening brace, which leaves the index at
  // 1, as no digit has been yielded yet.
  EXPECT_EQ(str(tarn::format("{:?}", u)), "EscapeUnicode { c: 'a', state: Value, hex_digit_idx: 1 }");
  EXPECT_EQ(str(tarn::format("{:?}", char_::escape_default(U'a'))), "EscapeDefault { state: Char('a') }");
  EXPECT_EQ(str(tarn::format("{:?}", char_::escape_debug(U'\n'))),
            "EscapeDebug(EscapeDefault { state: Backslash('n') })");
  EXPECT_EQ(str(tarn::format("{:?}", char_::escape_default(U'\x01'))),
            "EscapeDefault { state: Unicode(EscapeUnicode { c: '\\u{1}', state: Backslash, hex_digit_idx: 0 }) }");
}

TEST(Escapes, AsciiBytes) {
  struct Case {
    u8 byte;
    const char* want;
  };
  // Bytes outside printable ASCII take exactly two hexadecimal digits, even 0x00, unless they have
  // a short form such as \t.
  const Case cases[] = {{0x9d, "\\x9d"}, {0x41, "A"}, {'\t', "\\t"}, {'\r', "\\r"}, {'\n', "\\n"},
                        {'\\', "\\\\"}, {'\'', "\\'"}, {'"', "\\\""}, {0x00, "\\x00"}, {0x7f, "\\x7f"},
                        {0x20, " "}, {0x7e, "~"}, {0xff, "\\xff"}};
  for (const Case& c : cases) {
    EXPECT_EQ(str(tarn::format("{}", tarn::core::ascii::escape_default(c.byte))), c.want);
    tarn::core::ascii::EscapeDefault e = tarn::core::ascii::escape_default(c.byte);
    std::string it;
    while (Option<u8> b = e.next()) it.push_back(static_cast<char>(*b));
    EXPECT_EQ(it, c.want);
  }
  // The Debug text hides the state and does obey the width: it is 20 characters long, so 22 puts
  // two spaces in front.
  EXPECT_EQ(str(tarn::format("[{:>22?}]", tarn::core::ascii::escape_default('a'))), "[  EscapeDefault { .. }]");
}

namespace {

// A chain of `depth` structures, each holding the next and then a list.
struct Deep {
  int depth;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugStruct d = f.debug_struct("Deep");
    // The temporary is gone at the semicolon, so the code counts on field() having formatted it by
    // then. Depth 0 ends the recursion.
    if (depth > 0) d.field("next", Deep{depth - 1});
    int xs[1] = {depth};
    return d.field("xs", xs).finish();
  }
};

// The same text built line by line.
std::string deep_expected(int depth) {
  std::string out;
  auto line = [&](int level, const std::string& text) { out += std::string(4 * level, ' ') + text + "\n"; };
  for (int level = 0; level <= depth; ++level) {
    line(level, level == 0 ? "Deep {" : "next: Deep {");
  }
  // Closes from the inside out, after all the openings, since each structure prints next before
  // xs. A structure at this level was built with depth - level, which is the number in its list:
  // for depth 1 the inner list holds 0 and the outer 1.
  for (int level = depth; level >= 0; --level) {
    line(level + 1, "xs: [");
    line(level + 2, std::to_string(depth - level) + ",");
    line(level + 1, "],");
    // The outermost structure isn't a field, so its brace comes after the loop, without a comma or
    // a line break.
    if (level > 0) line(level, "},");
  }
  out += "}";
  return out;
}

// Counts the writes that reach the real sink.
struct CountingSink {
  std::string text;
  size_t writes = 0;
  fmt::Result write_str(Str s) {
    ++writes;
    text.append(s.data(), s.len());
    return fmt::OK;
  }
};

TEST(Builders, DeepPrettyNestingKeepsItsTextAndIndentsInOnePiece) {
  for (int depth : {0, 1, 2, 40, 300}) {
    CountingSink sink;
    ASSERT_TRUE(tarn::write(sink, "{:#?}", Deep{depth}).is_ok());
    ASSERT_EQ(sink.text, deep_expected(depth)) << depth;
    // Text and indentation of a line reach the sink in a few pieces however
    // deep the line is (each level used to add its own four spaces).
    size_t lines = static_cast<size_t>(std::count(sink.text.begin(), sink.text.end(), '\n')) + 1;
    // The deepest line, the number in the innermost list, is indented by depth + 2 levels. For
    // depth 300 that's 4 * 302 = 1208 spaces, and 1208 / 128 + 1 = 10 pieces, where one piece per
    // level would be 302.
    size_t max_indent_pieces = static_cast<size_t>(4 * (depth + 2) / 128 + 1);
    EXPECT_LE(sink.writes, lines * (3 + max_indent_pieces)) << depth;
  }
}

}  // namespace

namespace {

// An empty tuple prints (), unlike the nameless builder without fields, which prints nothing. The
// # in {:#x?} asks for both the line layout and the 0x prefix, so 255 becomes 0xff on a line of
// its own.
TEST(TupleDebug, PairsAndTuplesTakeTheAnonymousTupleForm) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {str(tarn::format("{:?}", std::pair<int, Str>{1, Str("a")})), "(1, \"a\")"},
      {str(tarn::format("{:?}", std::tuple<int, bool, char>{7, true, 'x'})), "(7, true, 'x')"},
      {str(tarn::format("{:?}", std::tuple<int>{5})), "(5,)"},
      {str(tarn::format("{:?}", std::tuple<>{})), "()"},
      {str(tarn::format("{:#?}", std::pair<int, int>{1, 2})), "(\n    1,\n    2,\n)"},
      {str(tarn::format("{:?}", std::pair<std::pair<int, int>, Option<int>>{{1, 2}, Some(3)})),
       "((1, 2), Some(3))"},
      {str(tarn::format("{:#x?}", std::pair<int, int>{255, 16})), "(\n    0xff,\n    0x10,\n)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
