// Buffered readers and writers against scripted inner readers and writers
// that take n bytes per call, fail, or take nothing.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"

#include "../scripted.hpp"
#include "tarn/std/panic.hpp"

namespace io = tarn::std::io;
using io::ErrorKind;
using io::IoSlice;
using scripted::bytes;
using scripted::str;

namespace {

std::string buffered(io::BufWriter<scripted::Writer>& w) { return str(w.buffer()); }
// Works for any inner writer type, so the test with the panicking writer can look at the buffer
// too.
template <class W>
std::string buffered_bytes(io::BufWriter<W>& w) {
  return str(w.buffer());
}

// With an empty 8-byte buffer, a request of 8 or more is handed to the inner reader as it is, so
// that reader sees the caller's length. A smaller request fills the buffer first: asking for 1 or
// 7 bytes shows the inner reader a length of 8. Either way one inner call must do.
TEST(BufReader, BypassOnlyWhenEmptyAndLargeEnough) {
  struct Case {
    usize out_len;
    usize inner_saw;
  } cases[] = {{8, 8}, {9, 9}, {7, 8}, {1, 8}};
  for (const Case& c : cases) {
    io::BufReader<scripted::Reader> r(8, scripted::Reader({scripted::data(std::string(32, 'x'))}));
    std::vector<u8> out(c.out_len);
    EXPECT_EQ(r.read(tarn::Slice<u8>(out.data(), out.size())).unwrap(), std::min<usize>(c.out_len, 32));
    EXPECT_EQ(r.get_ref().last_len, c.inner_saw) << c.out_len;
    EXPECT_EQ(r.get_ref().calls, 1);
  }
}

// Consuming 100 with 3 bytes buffered must clamp to the filled length. If the position ran past
// it, the next fill would not start cleanly at "def".
TEST(BufReader, ConsumeStopsAtCap) {
  io::BufReader<scripted::Reader> r(8, scripted::Reader({scripted::data("abc"), scripted::data("def")}));
  EXPECT_EQ(str(r.fill_buf().unwrap()), "abc");
  r.consume(100);
  EXPECT_TRUE(r.buffer().is_empty());
  EXPECT_EQ(str(r.fill_buf().unwrap()), "def");
}

// The layers treat EINTR differently: fill_buf hands it to its caller, while read_line swallows it
// and tries again, so a signal cannot break a line in two.
TEST(BufReader, FillBufPassesInterruptionsReadLineRetries) {
  io::BufReader<scripted::Reader> r(
      4, scripted::Reader({scripted::error(EINTR), scripted::data("ab\ncd"), scripted::end()}));
  auto first = r.fill_buf();
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(first.error().kind(), ErrorKind::Interrupted);

  io::BufReader<scripted::Reader> r2(
      4, scripted::Reader({scripted::error(EINTR), scripted::data("ab\ncdefg\n"), scripted::end()}));
  String line;
  EXPECT_EQ(r2.read_line(line).unwrap(), 3u);
  EXPECT_EQ(str(line.as_str()), "ab\n");
  line.clear();
  // The 4-byte buffer is filled with "ab\nc", then "defg", then "\n". The first line left "c"
  // behind, and the second line is put together from all three.
  EXPECT_EQ(r2.read_line(line).unwrap(), 6u);  // spans three fills
  EXPECT_EQ(str(line.as_str()), "cdefg\n");
  line.clear();
  // A count of 0 with no error is how end of stream is told apart from an empty line, which would
  // still count its newline.
  EXPECT_EQ(r2.read_line(line).unwrap(), 0u);

  // An error after part of a line: the valid part stays, the error comes back.
  io::BufReader<scripted::Reader> r3(4, scripted::Reader({scripted::data("abc"), scripted::error(EIO)}));
  String part;
  auto e = r3.read_line(part);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(*e.error().raw_os_error(), EIO);
  EXPECT_EQ(str(part.as_str()), "abc");
  Vec<u8> until;
  io::BufReader<scripted::Reader> r4(4, scripted::Reader({scripted::data("x;y")}));
  // read_until appends and counts the delimiter. The vector is not cleared in between, so after
  // counts of 2 and 1 it holds all of "x;y"; the second call ends with the input, without a
  // delimiter.
  EXPECT_EQ(r4.read_until(';', until).unwrap(), 2u);
  EXPECT_EQ(r4.read_until(';', until).unwrap(), 1u);
  EXPECT_EQ(str(until.as_slice()), "x;y");
}

// Lines longer than the buffer, with characters split across fills: valid
// text is kept whole; a line with a bad byte anywhere leaves the text as it
// was and the next line still reads. Readers that need no zeroed buffer get
// the rest of such lines straight into the text.
TEST(BufReader, ReadLineChecksLongLinesAcrossFills) {
 // The flag chooses whether the scripted reader asks for a zeroed buffer. Both settings must give
 // the same lines, since they may reach the text by different routes.
 for (bool nop : {false, true}) {
  std::string ascii(300, 'x');
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";  // é, split at odd fills
  // 0xFF cannot occur in UTF-8. With 150 good bytes before it, a small buffer has already passed
  // valid text when the bad byte turns up, and that text must be taken back.
  std::string bad = std::string(150, 'y') + "\xFF" + std::string(150, 'y');
  // E2 82 opens a three-byte sequence, so the newline stands where the last byte should be. The
  // check must not wait for that byte across the end of the line.
  std::string cut = std::string(99, 'z') + "\xE2\x82";  // a sequence cut by the newline
  std::string all = ascii + "\n" + accents + "\n" + bad + "\n" + cut + "\n" + "end";
  // The input is 301 + 201 + 302 + 102 + 3 = 909 bytes. A capacity of 1000 can hold it whole,
  // while 7 and 64 are shorter than the four long lines. As é is two bytes, a 7-byte fill cannot
  // hold a whole number of them.
  for (usize cap : {usize(7), usize(64), usize(1000)}) {
    io::BufReader<scripted::Reader> r(cap, scripted::Reader({scripted::data(all), scripted::end()}, nop));
    String line;
    ASSERT_EQ(r.read_line(line).unwrap(), ascii.size() + 1) << cap;
    EXPECT_EQ(str(line.as_str()), ascii + "\n");
    line.clear();
    ASSERT_EQ(r.read_line(line).unwrap(), accents.size() + 1) << cap;
    EXPECT_EQ(str(line.as_str()), accents + "\n");
    // Starting with text in place shows that a failed read goes back to the length at entry and
    // does not empty the string.
    String kept;
    kept.push_str("kept");
    auto e = r.read_line(kept);
    ASSERT_TRUE(e.is_err()) << cap;
    EXPECT_EQ(e.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(str(kept.as_str()), "kept");
    // This is the line with the cut sequence. That it is reached at all shows the bad line before
    // it was consumed through its newline, though none of it was delivered.
    EXPECT_TRUE(r.read_line(kept).is_err());
    EXPECT_EQ(str(kept.as_str()), "kept");
    line.clear();
    EXPECT_EQ(r.read_line(line).unwrap(), 3u);
    EXPECT_EQ(str(line.as_str()), "end");
    // The inner reader is not asked for more than the capacity at once, even when a line is far
    // longer than that.
    EXPECT_LE(r.get_ref().last_len, cap);
  }
 }
  // Short lines, ending within the first 32 bytes of a full buffer.
  std::string shorts = "a\xC3\xA9" "b\n\xFF\n" + std::string(30, 'q') + "\n" + std::string(40, 'w');
  // One fill can hold everything, so the newline search runs inside a single buffer. The counts
  // follow the bytes: 1 + 2 + 1 + 1 = 5, then the rejected 0xFF line, then 30 + 1 = 31, and 40 for
  // the tail without a newline.
  io::BufReader<scripted::Reader> r(1000, scripted::Reader({scripted::data(shorts), scripted::end()}));
  String line;
  EXPECT_EQ(r.read_line(line).unwrap(), 5u);
  EXPECT_EQ(str(line.as_str()), "a\xC3\xA9" "b\n");
  line.clear();
  auto e = r.read_line(line);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(str(line.as_str()), "");
  EXPECT_EQ(r.read_line(line).unwrap(), 31u);
  EXPECT_EQ(str(line.as_str()), std::string(30, 'q') + "\n");
  line.clear();
  EXPECT_EQ(r.read_line(line).unwrap(), 40u);
}

// Past the buffer's length a line is read straight into the text, in
// blocks no longer than the buffer, so what follows the newline always fits
// the buffer; interruptions are retried, other errors keep the line read so
// far, and end of stream ends the line.
TEST(BufReader, ReadLinePastTheBufferReadsIntoTheText) {
  for (usize cap : {usize(3), usize(4), usize(7), usize(16)}) {
    // The final true means no zeroing is needed, which selects the direct route into the text. The
    // script puts an interruption inside the first line, a newline inside a chunk so that bytes
    // are left over for the next line, and an EIO after "xy".
    io::BufReader<scripted::Reader> r(
        cap, scripted::Reader({scripted::data("abcdefghij"), scripted::error(EINTR), scripted::data("klm\nnopq"),
                               scripted::data("rstuvwxyz0123\nxy"), scripted::error(EIO), scripted::data("z12345678"),
                               scripted::end()},
                              true));
    struct Want {
      const char* text;  // nullptr: the EIO error, with the text kept
      usize n;
    } wants[] = {{"abcdefghijklm\n", 14}, {"nopqrstuvwxyz0123\n", 18}, {nullptr, 0}, {"z12345678", 9}, {"", 0}};
    String line;
    for (const Want& w : wants) {
      // The text is cleared after each step, so the line after the error starts at "z": "xy" was
      // already consumed and handed over with the failure, and it must not come back.
      auto got = r.read_line(line);
      if (w.text == nullptr) {
        ASSERT_TRUE(got.is_err()) << cap;
        EXPECT_EQ(*got.error().raw_os_error(), EIO);
        EXPECT_EQ(str(line.as_str()), "xy") << cap;
      } else {
        ASSERT_EQ(got.unwrap(), w.n) << cap << " " << w.text;
        EXPECT_EQ(str(line.as_str()), w.text) << cap;
      }
      EXPECT_LE(r.get_ref().last_len, cap);
      line.clear();
    }
  }
}

// The two slices want 1 + 2 = 3 bytes, less than the capacity of 4, so the read goes through the
// buffer and leaves "d" there. read_to_end must deliver that byte before reading on, which makes 7
// bytes.
TEST(BufReader, ReadVectoredAndReadToEnd) {
  io::BufReader<scripted::Reader> r(4, scripted::Reader({scripted::data("abcdefghij"), scripted::end()}));
  u8 a[1], b[2];
  io::IoSliceMut m[2] = {io::IoSliceMut(tarn::Slice<u8>(a, 1)), io::IoSliceMut(tarn::Slice<u8>(b, 2))};
  EXPECT_EQ(r.read_vectored(tarn::Slice<io::IoSliceMut>(m, 2)).unwrap(), 3u);
  EXPECT_EQ(std::string(a, a + 1) + std::string(b, b + 2), "abc");
  Vec<u8> rest;
  EXPECT_EQ(r.read_to_end(rest).unwrap(), 7u);
  EXPECT_EQ(str(rest.as_slice()), "defghij");
}

// The buffered reader passes on the inner reader's answer about zeroing, so wrapping a reader does
// not change what callers must do with their memory.
TEST(BufReader, ZeroesOnlyForReadersThatAsk) {
  io::BufReader<scripted::Reader> z(16, scripted::Reader({}, false));
  EXPECT_TRUE(z.initializer().should_initialize());
  io::BufReader<scripted::Reader> n(16, scripted::Reader({}, true));
  EXPECT_FALSE(n.initializer().should_initialize());
}

// Relative seeks count from what the caller has consumed, not from where the inner cursor stands.
// After the first fill the cursor is at 8 while the caller is at 2, so moving by 3 gives 5.
TEST(BufReader, SeekKeepsTheBufferWhenItCan) {
  std::string src = "0123456789abcdef";
  io::BufReader<io::Cursor<Bytes>> r(8, io::Cursor<Bytes>(bytes(src)));
  EXPECT_EQ(str(r.fill_buf().unwrap()), "01234567");
  r.consume(2);
  // Inside the buffer: same bytes, nothing read again.
  EXPECT_EQ(r.seek(io::SeekFrom::current(3)).unwrap(), 5u);
  EXPECT_EQ(str(r.buffer()), "567");
  // Bytes already consumed are still in the buffer, so a step back from 5 to 1 needs no read
  // either.
  EXPECT_EQ(r.seek(io::SeekFrom::current(-4)).unwrap(), 1u);
  EXPECT_EQ(str(r.buffer()), "1234567");
  // Past the buffer: discarded, the inner reader moves.
  EXPECT_EQ(r.seek(io::SeekFrom::current(10)).unwrap(), 11u);
  EXPECT_TRUE(r.buffer().is_empty());
  // The caller was at 1 with 7 bytes unread and the cursor at 8. Seeking by 10 must take the
  // unread bytes off: 8 + 10 - 7 = 11, where "b" stands.
  EXPECT_EQ(str(r.fill_buf().unwrap()), "bcdef");
  EXPECT_EQ(r.seek(io::SeekFrom::from_start(2)).unwrap(), 2u);
  // An absolute seek drops what was buffered, so the fill brings a full 8 bytes from position 2.
  EXPECT_EQ(str(r.fill_buf().unwrap()), "23456789");
  ASSERT_TRUE(r.seek_relative(3).is_ok());
  EXPECT_EQ(str(r.buffer()), "56789");
}

// Order is the rule here: buffered bytes leave before newer data that does not fit beside them,
// and a write as large as the buffer goes direct once nothing is waiting.
TEST(BufWriter, BuffersFlushesAndBypasses) {
  io::BufWriter<scripted::Writer> w(4, scripted::Writer());
  EXPECT_EQ(w.write(bytes("ab")).unwrap(), 2u);
  EXPECT_EQ(buffered(w), "ab");
  EXPECT_TRUE(w.get_ref().calls.empty());
  EXPECT_EQ(w.write(bytes("cde")).unwrap(), 3u);  // 5 > 4: the 2 go first
  EXPECT_EQ(w.get_ref().calls, std::vector<std::string>{"ab"});
  EXPECT_EQ(buffered(w), "cde");
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(w.get_ref().flushes, 1);
  EXPECT_EQ(w.write(bytes("wxyz")).unwrap(), 4u);  // as large as the buffer: direct
  EXPECT_EQ(w.get_ref().calls.back(), "wxyz");
  EXPECT_TRUE(w.buffer().is_empty());
}

// In the script a positive number is how many bytes a call takes, 0 means it takes none, and a
// negative one is an errno. What was taken must leave the buffer even if a later call fails: with
// {2, -EIO}, "ab" is out and "c" remains, so a retry neither repeats nor loses bytes.
TEST(BufWriter, FlushBufOutcomes) {
  struct Case {
    const char* name;
    std::vector<long> accept;
    bool ok;
    ErrorKind kind;
    std::string left;
    std::string out;
  } cases[] = {
      {"zero", {0}, false, ErrorKind::WriteZero, "abc", ""},
      {"partial then zero", {1, 0}, false, ErrorKind::WriteZero, "bc", "a"},
      {"partial then error", {2, -EIO}, false, ErrorKind::Other, "c", "ab"},
      {"interrupted is retried", {-EINTR, 1, 2}, true, ErrorKind::Other, "", "abc"},
  };
  for (const Case& c : cases) {
    io::BufWriter<scripted::Writer> w(8, scripted::Writer(c.accept));
    ASSERT_TRUE(w.write(bytes("abc")).is_ok());
    auto r = w.flush_buf();
    ASSERT_EQ(r.is_ok(), c.ok) << c.name;
    // The kind is compared for failures alone; in the row that succeeds it is a filler.
    if (!c.ok) {
      EXPECT_EQ(r.error().kind(), c.kind) << c.name;
      if (c.kind == ErrorKind::WriteZero) {
        EXPECT_EQ(str(r.error().description()), "failed to write the buffered data");
      }
    }
    EXPECT_EQ(buffered(w), c.left) << c.name;
    EXPECT_EQ(w.get_ref().out, c.out) << c.name;
    w.get_mut().accept.clear();
    w.get_mut().accept.push_back(-EIO);  // keep the drop from flushing the rest
  }
}

TEST(BufWriter, DropFlushesAndLosesErrors) {
  Vec<u8> target;
  {
    // The cursor writes through a pointer to a vector declared outside the block, so the result
    // can be read after the writer is gone.
    io::BufWriter<io::Cursor<Vec<u8>*>> w(16, io::Cursor<Vec<u8>*>(&target));
    ASSERT_TRUE(w.write(bytes("kept")).is_ok());
    EXPECT_EQ(target.len(), 0u);
  }
  EXPECT_EQ(str(target.as_slice()), "kept");
  {
    io::BufWriter<scripted::Writer> w(16, scripted::Writer({-EIO}));
    ASSERT_TRUE(w.write(bytes("lost")).is_ok());
  }  // the error is dropped silently
}

// into_inner writes out the buffer before giving up the inner writer. If that fails, the result
// carries both the error and the whole buffered writer, so the bytes can still be rescued.
TEST(BufWriter, IntoInner) {
  io::BufWriter<scripted::Writer> ok(8, scripted::Writer());
  ASSERT_TRUE(ok.write(bytes("xy")).is_ok());
  scripted::Writer inner = ok.into_inner().unwrap();
  EXPECT_EQ(inner.out, "xy");

  io::BufWriter<scripted::Writer> bad(8, scripted::Writer({-EPIPE}));
  ASSERT_TRUE(bad.write(bytes("xy")).is_ok());
  auto r = bad.into_inner();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().error().kind(), ErrorKind::BrokenPipe);
  io::BufWriter<scripted::Writer> back = r.error().into_inner();
  EXPECT_EQ(buffered(back), "xy");
  // The rescued writer still holds "xy" and will try to write it when dropped; queued errors make
  // that attempt fail quietly.
  back.get_mut().accept.push_back(-EIO);
  back.get_mut().accept.push_back(-EIO);
  // The writer was moved out into the result, so the old object has no inner writer left and
  // touching it panics.
  EXPECT_PANIC_DEATH(bad.get_mut(), "called `Option::unwrap\\(\\)` on a `None` value");
}

// The summed length of the slices is what counts against the capacity: 3 fits in 4, but 3 + 3 does
// not, so the first "abc" is written before the second is buffered.
TEST(BufWriter, VectoredFollowsTheSameSteps) {
  io::BufWriter<scripted::Writer> w(4, scripted::Writer());
  std::string a = "a", b = "bc";
  IoSlice s[2] = {IoSlice(bytes(a)), IoSlice(bytes(b))};
  EXPECT_EQ(w.write_vectored(tarn::Slice<const IoSlice>(s, 2)).unwrap(), 3u);
  EXPECT_EQ(buffered(w), "abc");
  EXPECT_EQ(w.write_vectored(tarn::Slice<const IoSlice>(s, 2)).unwrap(), 3u);
  EXPECT_EQ(w.get_ref().calls, std::vector<std::string>{"abc"});
  EXPECT_TRUE(w.is_write_vectored());
}

using Line = io::LineWriter<scripted::Writer>;

// The data is split at its last newline. What comes before goes straight to the inner writer, and
// the tail waits in the buffer for a later newline or a flush.
TEST(LineWriter, CompleteLinesLeaveAtOnce) {
  Line w(1024, scripted::Writer());
  EXPECT_EQ(w.write(bytes("a\nb")).unwrap(), 3u);
  EXPECT_EQ(w.get_ref().out, "a\n");
  EXPECT_EQ(w.write(bytes("c")).unwrap(), 1u);
  EXPECT_EQ(buffered(w.buf_writer()), "bc");
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(w.get_ref().out, "a\nbc");
}

TEST(LineWriter, WriteRules) {
  // The entries of writes and results pair up by index. The accept script is shared by all writes
  // of a case; once it runs out, the writer takes whatever it is given.
  struct Case {
    const char* name;
    usize cap;
    std::vector<long> accept;
    std::vector<std::string> writes;
    std::vector<usize> results;
    std::string out;
    std::string buffered;
  } cases[] = {
      {"completed line in buffer is flushed before partial data", 10, {2}, {"abc\n", "x"},
       {4, 1}, "abc\n", "x"},
      {"partial take of the lines buffers the rest of them", 1024, {2}, {"abcd\nef"}, {5}, "ab",
       "cd\n"},
      {"zero taken buffers nothing", 16, {0}, {"ab\ncd"}, {0}, "", ""},
      {"unwritten lines beyond capacity: up to the last newline that fits", 4, {1},
       {"a\nbcdef\ngh"}, {2}, "a", "\n"},
      {"unwritten lines beyond capacity, no newline: exactly capacity", 4, {1}, {"abcdefg\n"},
       {5}, "a", "bcde"},
      {"no newline just buffers", 8, {}, {"abc", "def"}, {3, 3}, "", "abcdef"},
      {"empty data", 8, {}, {""}, {0}, "", ""},
      {"long data", 64, {}, {"first line\nsecond line\nthird"}, {28}, "first line\nsecond line\n",
       "third"},
      {"long data without newline", 64, {}, {"a partial line of some length"}, {29}, "",
       "a partial line of some length"},
  };
  // In the capacity 4 case with "a\nbcdef\ngh", one byte is taken and "\nbcdef\n" is left. The
  // first 4 bytes of that are "\nbcd", whose last newline is at the front, so just "\n" is
  // buffered and the result is 1 + 1 = 2. For "abcdefg\n" the window "bcde" has no newline and is
  // kept whole: 1 + 4 = 5.
  for (const Case& c : cases) {
    Line w(c.cap, scripted::Writer(c.accept));
    for (usize i = 0; i < c.writes.size(); ++i) {
      auto r = w.write(bytes(c.writes[i]));
      ASSERT_TRUE(r.is_ok()) << c.name;
      // A result below the input length is a short write, not a failure: the caller must offer the
      // rest again. The tail after the last newline is left uncounted when the lines before it
      // were not fully taken, which keeps the bytes in order.
      EXPECT_EQ(r.value(), c.results[i]) << c.name << " write " << i;
    }
    EXPECT_EQ(w.get_ref().out, c.out) << c.name;
    EXPECT_EQ(buffered(w.buf_writer()), c.buffered) << c.name;
    w.get_mut().accept.assign(1, -EIO);  // keep the drop quiet
  }
}

// After a failed write nothing of the data may stay in the buffer, or a caller who retries would
// send it twice.
TEST(LineWriter, WriteErrorsPassThrough) {
  Line w(16, scripted::Writer({-EIO}));
  auto r = w.write(bytes("x\n"));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().raw_os_error(), EIO);
  EXPECT_TRUE(w.buf_writer().buffer().is_empty());
}

// The last newline is in the second slice, so the first two go out in one vectored call with
// lengths 1 and 2. When all 3 bytes are taken, "d" is buffered and the result is 4; when 2 or 0
// are taken, the tail is left to the caller.
TEST(LineWriter, WriteVectored) {
  struct Case {
    std::vector<long> accept;
    usize result;
    std::string buffered;
  } cases[] = {{{3}, 4, "d"}, {{2}, 2, ""}, {{0}, 0, ""}};
  for (const Case& c : cases) {
    Line w(1024, scripted::Writer(c.accept));
    std::string a = "a", bc = "b\n", d = "d";
    IoSlice s[3] = {IoSlice(bytes(a)), IoSlice(bytes(bc)), IoSlice(bytes(d))};
    EXPECT_EQ(w.write_vectored(tarn::Slice<const IoSlice>(s, 3)).unwrap(), c.result);
    EXPECT_EQ(w.get_ref().vcalls.at(0), (std::vector<usize>{1, 2}));
    EXPECT_EQ(buffered(w.buf_writer()), c.buffered);
    w.get_mut().accept.assign(1, -EIO);
  }
  // No newline anywhere: plain buffering.
  Line w(1024, scripted::Writer());
  std::string x = "x", y = "yz";
  IoSlice s[2] = {IoSlice(bytes(x)), IoSlice(bytes(y))};
  EXPECT_EQ(w.write_vectored(tarn::Slice<const IoSlice>(s, 2)).unwrap(), 3u);
  EXPECT_EQ(buffered(w.buf_writer()), "xyz");
  EXPECT_TRUE(w.get_ref().calls.empty());
  // An inner writer without a vector form gets the first non-empty slice.
  Line plain(1024, scripted::Writer({}, false));
  std::string e = "", f = "f\ng";
  IoSlice t[2] = {IoSlice(bytes(e)), IoSlice(bytes(f))};
  EXPECT_EQ(plain.write_vectored(tarn::Slice<const IoSlice>(t, 2)).unwrap(), 3u);
  EXPECT_EQ(plain.get_ref().out, "f\n");
}

// Unlike write, write_all must place everything. With "xy" waiting, the finished lines are added
// to the buffer and leave in a single call.
TEST(LineWriter, WriteAllJoinsBufferedBytesWithTheLines) {
  Line w(1024, scripted::Writer());
  ASSERT_TRUE(w.write(bytes("xy")).is_ok());
  ASSERT_TRUE(w.write_all(bytes("ab\ncd")).is_ok());
  EXPECT_EQ(w.get_ref().calls, std::vector<std::string>{"xyab\n"});
  EXPECT_EQ(buffered(w.buf_writer()), "cd");

  Line direct(1024, scripted::Writer({2, 1}));
  ASSERT_TRUE(direct.write_all(bytes("ab\nc")).is_ok());  // empty buffer: write_all of the lines
  // The writer records what it was offered, not what it took: 2 of the 3 bytes go first, then the
  // remaining newline is offered alone.
  EXPECT_EQ(direct.get_ref().calls, (std::vector<std::string>{"ab\n", "\n"}));
  EXPECT_EQ(buffered(direct.buf_writer()), "c");

  // The 5 bytes have no newline but exceed the capacity of 4, so they go directly to the inner
  // writer with nothing left behind.
  Line no_nl(4, scripted::Writer());
  ASSERT_TRUE(no_nl.write(bytes("a\n")).is_ok());
  ASSERT_TRUE(no_nl.write_all(bytes("bcdef")).is_ok());
  EXPECT_EQ(no_nl.get_ref().out, "a\nbcdef");
}

TEST(LineWriter, WriteAllVectoredGoesThroughTheShim) {
  Line w(1024, scripted::Writer());
  std::string a = "one\n", b = "two";
  IoSlice s[2] = {IoSlice(bytes(a)), IoSlice(bytes(b))};
  ASSERT_TRUE(w.write_all_vectored(tarn::Slice<IoSlice>(s, 2)).is_ok());
  EXPECT_EQ(w.get_ref().out, "one\n");
  EXPECT_EQ(buffered(w.buf_writer()), "two");
}

}  // namespace

namespace {

// Panics on every write; counts the calls.
struct Exploding : io::Write<Exploding> {
  // Points to a counter owned by the test, because the writer itself is moved into the buffered
  // writer and is gone when the last check runs.
  int* calls;
  io::Result<usize> write(Bytes) {
    // Counted before the panic, so an attempt that unwinds is still seen.
    ++*calls;
    tarn::core::panicking::panic("inner writer exploded");
  }
  io::Result<tarn::Unit> flush() { return Ok(); }
};

// A panic in the inner writer leaves it unknown how much was written, so the drop must not send
// the buffer again. A second attempt would raise the count to 2 and panic inside a destructor.
TEST(BufWriter, NoSecondFlushAfterTheInnerWriterPanicked) {
  int calls = 0;
  {
    io::BufWriter<Exploding> w(8, Exploding{{}, &calls});
    ASSERT_TRUE(w.write(bytes("abc")).is_ok());
    auto r = tarn::std::panic::catch_unwind([&] { (void)w.flush(); });
    EXPECT_TRUE(r.is_err());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffered_bytes(w), "abc");  // nothing was taken
  }  // the drop must not write again
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// "a\n" leaves during the write and "b" waits in the buffer, so into_inner has a part line to pass
// on. In the failing half "xy" has no newline, which saves the scripted EPIPE for into_inner.
TEST(LineWriter, IntoInnerPassesThePartLineOnOrGivesTheWriterBack) {
  io::LineWriter<scripted::Writer> ok(16, scripted::Writer());
  ASSERT_TRUE(ok.write(bytes("a\nb")).is_ok());
  scripted::Writer inner = ok.into_inner().unwrap();
  EXPECT_EQ(inner.out, "a\nb");
  EXPECT_EQ(inner.flushes, 0);  // the buffer is passed on, the writer not flushed

  io::LineWriter<scripted::Writer> bad(16, scripted::Writer({-EPIPE}));
  ASSERT_TRUE(bad.write(bytes("xy")).is_ok());
  auto r = bad.into_inner();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().error().kind(), ErrorKind::BrokenPipe);
  io::LineWriter<scripted::Writer> back = r.error().into_inner();
  EXPECT_EQ(str(back.buf_writer().buffer()), "xy");
  // Still a line writer, its bytes in order once the writer takes them.
  ASSERT_TRUE(back.write(bytes("z\n")).is_ok());
  // The one scripted error is used up, so the writer accepts data again. The rescued "xy" must
  // come out ahead of the new "z\n".
  EXPECT_EQ(back.get_ref().out, "xyz\n");
  EXPECT_PANIC_DEATH(bad.get_mut(), "called `Option::unwrap\\(\\)` on a `None` value");
}

}  // namespace
