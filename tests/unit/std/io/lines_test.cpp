// The line and piece iterators of buffered readers: what each item holds,
// that errors are items and end nothing, and that a line cut by a read
// error is completed rather than lost.
#include <algorithm>
#include <cerrno>
#include <ranges>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripted.hpp"

namespace io = tarn::std::io;
using io::ErrorKind;
using scripted::bytes;
using scripted::str;

namespace {

// An item as text: the line or piece, or "!" and the error's kind.
std::string show(const io::Result<String>& item) {
  if (item.is_ok()) return str(item.value().as_str());
  return "!" + str(io::error::kind_name(item.error().kind()));
}
std::string show(const io::Result<Vec<u8>>& item) {
  if (item.is_ok()) return str(item.value().as_slice());
  return "!" + str(io::error::kind_name(item.error().kind()));
}

// Every item of a walk; a walk that does not end is cut off (and fails).
template <class It>
std::vector<std::string> walk(It&& items) {
  std::vector<std::string> out;
  for (auto item : items) {
    out.push_back(show(item));
    if (out.size() > 100) break;
  }
  return out;
}

using Items = std::vector<std::string>;

// The same input through each kind of buffered reader, with small buffers
// where the reader has one, so lines and characters straddle fills.
template <class F>
void each_reader(const std::string& input, F&& check) {
  {
    io::BufReader<scripted::Reader> r(4, scripted::Reader({scripted::data(input)}));
    check("BufReader(4)", r);
  }
  {
    io::BufReader<scripted::Reader> r(scripted::Reader({scripted::data(input)}));
    check("BufReader", r);
  }
  {
    scripted::Reader inner({scripted::data(input)});
    io::BufReader<scripted::Reader&> r(3, inner);
    check("BufReader<Reader&>", r);
  }
  {
    io::Cursor<Bytes> r(bytes(input));
    check("Cursor<Bytes>", r);
  }
  {
    io::Cursor<Vec<u8>> r(Vec<u8>::from_slice(bytes(input)));
    check("Cursor<Vec>", r);
  }
  {
    io::SliceReader r(bytes(input));
    check("SliceReader", r);
  }
}

TEST(Lines, ItemsWithoutTheirLineEnds) {
  const std::string long_line(40, 'w');
  struct Case {
    std::string input;
    Items want;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n", {""}},
      {"a\rb\r", {"a\rb\r"}},      // a lone "\r" stays, also at the end
      {"a\r\r\n", {"a\r"}},         // only the one before "\n" goes
      {"\n\n\nx", {"", "", "", "x"}},
      {long_line + "\n" + long_line, {long_line, long_line}},
      {"\xc3\xa9t\xc3\xa9\n\xe2\x82\xac", {"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac"}},  // split over fills
      {"ok\n\xff\xfe\nfine\n", {"ok", "!InvalidData", "fine"}},
      {"ok\nbad \xc3\r\nlast", {"ok", "!InvalidData", "last"}},
      {"cut \xe2\x82", {"!InvalidData"}},
  };
  for (const Case& c : cases) {
    each_reader(c.input, [&](const char* name, auto& reader) {
      EXPECT_EQ(walk(reader.lines()), c.want) << name << " over " << testing::PrintToString(c.input);
    });
  }
}

TEST(Split, PiecesWithoutTheDelimiter) {
  const std::string long_piece(30, 'p');
  struct Case {
    std::string input;
    Items want;
  } cases[] = {
      {"", {}},
      {",", {""}},
      {"a", {"a"}},
      {"a,,b,", {"a", "", "b"}},
      {",a", {"", "a"}},
      {long_piece + "," + long_piece, {long_piece, long_piece}},
      {"\xff,\n\r,", {"\xff", "\n\r"}},  // bytes, as they are
  };
  for (const Case& c : cases) {
    each_reader(c.input, [&](const char* name, auto& reader) {
      EXPECT_EQ(walk(reader.split(',')), c.want) << name << " over " << testing::PrintToString(c.input);
    });
  }
}

TEST(Lines, ErrorsAreItemsAndAPartLineWaitsForItsRest) {
  using scripted::data;
  using scripted::error;
  struct Case {
    const char* what;
    std::vector<scripted::Step> script;
    Items lines, pieces;
  } cases[] = {
      {"error inside a line", {data("ab"), error(EIO), data("c\nd")}, {"!Other", "abc", "d"}, {"!Other", "abc\nd"}},
      {"error before the end", {data("ab\ncd"), error(EIO)}, {"ab", "!Other", "cd"}, {"!Other", "ab\ncd"}},
      {"two errors in a row", {error(EIO), error(EPIPE), data("x")}, {"!Other", "!BrokenPipe", "x"},
       {"!Other", "!BrokenPipe", "x"}},
      {"interruptions are retried", {error(EINTR), data("a\n"), error(EINTR), data("b")}, {"a", "b"}, {"a\nb"}},
      {"a line cut in a character", {data("\xc3"), error(EAGAIN), data("\xa9\n")}, {"!WouldBlock", "\xc3\xa9"},
       {"!WouldBlock", "\xc3\xa9\n"}},
  };
  for (const Case& c : cases) {
    io::BufReader<scripted::Reader> lr(8, scripted::Reader(c.script));
    EXPECT_EQ(walk(lr.lines()), c.lines) << c.what;
    io::BufReader<scripted::Reader> sr(8, scripted::Reader(c.script));
    EXPECT_EQ(walk(sr.split(';')), c.pieces) << c.what;
  }
}

TEST(Lines, BorrowedReaderKeepsWhatTheWalkDidNotTake) {
  io::BufReader<scripted::Reader> r(64, scripted::Reader({scripted::data("head\nrest\nmore")}));
  {
    auto lines = r.lines();
    auto first = lines.next();
    ASSERT_TRUE(first.is_some());
    EXPECT_EQ(show(*first), "head");
  }
  String rest;
  ASSERT_TRUE(r.read_to_string(rest).is_ok());
  EXPECT_EQ(str(rest.as_str()), "rest\nmore");
}

TEST(Lines, TakesOverATemporaryReader) {
  // The reader would be gone before the loop's first step if the iterator
  // only borrowed it.
  Items got;
  for (auto line : io::BufReader<scripted::Reader>(2, scripted::Reader({scripted::data("x\nyz\n")})).lines())
    got.push_back(show(line));
  EXPECT_EQ(got, (Items{"x", "yz"}));
  EXPECT_EQ(walk(io::Cursor<Bytes>(bytes("1;2")).split(';')), (Items{"1", "2"}));
}

TEST(Lines, WorkWithStdRanges) {
  static_assert(std::ranges::input_range<io::Lines<io::Cursor<Bytes>&>>);
  static_assert(std::ranges::input_range<io::Split<io::BufReader<scripted::Reader>>>);
  io::Cursor<Bytes> config(Str("# comment\nkey=1\n\n# more\nother=2\n").as_bytes());
  auto settings = std::ranges::count_if(config.lines(), [](const io::Result<String>& l) {
    return l.is_ok() && !l.value().is_empty() && !tarn::str::starts_with(l.value(), "#");
  });
  EXPECT_EQ(settings, 2);
  // Clang 14 cannot compile libstdc++ 12's views; the GCC build checks them.
#if !defined(__clang__) || __clang_major__ >= 15
  io::Cursor<Bytes> csv(Str("3,1,2").as_bytes());
  std::vector<std::string> sorted;
  for (auto piece : csv.split(',') | std::views::transform([](auto p) { return show(p); }))
    sorted.push_back(piece);
  std::ranges::sort(sorted);
  EXPECT_EQ(sorted, (Items{"1", "2", "3"}));
#endif
}

// A socket read through a shared reference, without blocking: the part of
// a line that came before `WouldBlock` is not lost.
TEST(Lines, OverAReferenceToANonBlockingSocket) {
  auto pair = tarn::std::os::unix_::UnixStream::pair();
  ASSERT_TRUE(pair.is_ok());
  auto& [writer, reader_end] = pair.value();
  ASSERT_TRUE(reader_end.set_nonblocking(true).is_ok());
  io::BufReader<const tarn::std::os::unix_::UnixStream&> reader(reader_end);
  auto lines = reader.lines();

  ASSERT_TRUE(writer.write_all(bytes("first\npar")).is_ok());
  EXPECT_EQ(show(*lines.next()), "first");
  EXPECT_EQ(show(*lines.next()), "!WouldBlock");
  ASSERT_TRUE(writer.write_all(bytes("tial\r\n")).is_ok());
  EXPECT_EQ(show(*lines.next()), "partial");
  EXPECT_EQ(show(*lines.next()), "!WouldBlock");
  ASSERT_TRUE(writer.shutdown(tarn::std::net::Shutdown::Write).is_ok());
  EXPECT_TRUE(lines.next().is_none());
}

}  // namespace
