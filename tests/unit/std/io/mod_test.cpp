// The provided reader and writer operations, slices, cursors and the
// small readers and writers.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"

#include "scripted.hpp"

namespace io = tarn::std::io;
using io::ErrorKind;
using io::IoSlice;
using io::IoSliceMut;
using scripted::bytes;
using scripted::str;

namespace {

// An interrupted read is tried again, while another error ends the call and leaves the bytes read
// so far in the vector.
TEST(ReadToEnd, Scripts) {
  using scripted::data;
  using scripted::end;
  using scripted::error;
  struct Case {
    const char* name;
    std::vector<scripted::Step> steps;
    bool ok;
    std::string got;
    int err;
  } cases[] = {
      {"empty stream", {end()}, true, "", 0},
      {"interrupted once", {error(EINTR), data("hello"), end()}, true, "hello", 0},
      {"error keeps what was read", {data("abc"), error(EIO)}, false, "abc", EIO},
      {"many reads grow the vector", {data(std::string(100, 'x')), data("yz"), end()}, true,
       std::string(100, 'x') + "yz", 0},
  };
  for (const Case& c : cases) {
    // Each script runs with the flag off and on, and the outcome must be the same both times.
    for (bool nop : {false, true}) {
      scripted::Reader r(c.steps, nop);
      Vec<u8> v;
      auto res = r.read_to_end(v);
      ASSERT_EQ(res.is_ok(), c.ok) << c.name;
      if (c.ok) {
        // The count equals the full content because the vector started out empty.
        EXPECT_EQ(res.value(), c.got.size()) << c.name;
      } else {
        EXPECT_EQ(*res.error().raw_os_error(), c.err) << c.name;
      }
      // Checked on failure as well: after "abc" and then EIO, the vector still holds "abc".
      EXPECT_EQ(str(v.as_slice()), c.got) << c.name;
      EXPECT_GE(v.capacity(), v.len());
    }
  }
}

TEST(ReadToEnd, AppendsAndFirstReservesThirtyTwo) {
  scripted::Reader r({scripted::end()});
  Vec<u8> v;
  EXPECT_EQ(r.read_to_end(v).unwrap(), 0u);
  EXPECT_EQ(v.len(), 0u);
  // Even an empty stream makes the vector allocate, because there must be room to read into before
  // the end can be noticed.
  EXPECT_EQ(v.capacity(), 32u);
  EXPECT_EQ(r.last_len, 32u);

  scripted::Reader r2({scripted::data("tail"), scripted::end()});
  Vec<u8> w{'h', 'e', 'a', 'd'};
  // The count covers the 4 bytes appended by this call, not the 8 now in the vector.
  EXPECT_EQ(r2.read_to_end(w).unwrap(), 4u);
  EXPECT_EQ(str(w.as_slice()), "headtail");
}

// A reader that checks it gets zeroed memory unless it says nop.
struct ZeroCheck : io::Read<ZeroCheck> {
  bool saw_nonzero = false;
  int n = 0;
  // Looks at the whole buffer before writing to it. The first call delivers one byte and the
  // second reports the end by returning 0.
  io::Result<usize> read(tarn::Slice<u8> buf) {
    for (u8 b : buf)
      if (b) saw_nonzero = true;
    if (n++ == 0) {
      // A nonzero byte, so offering this position again on the next call would set saw_nonzero.
      buf[0] = 0xAA;
      return Ok(usize(1));
    }
    return Ok(usize(0));
  }
};

TEST(ReadToEnd, ZeroesForReadersThatAskForIt) {
  // Fills the storage with 0xFF and then drops the length to 0, which leaves 64 dirty spare bytes.
  // If read_to_end passed them on as they are, the reader would see them.
  Vec<u8> v = Vec<u8>::with_capacity(64);
  for (int i = 0; i < 64; ++i) v.push(0xFF);
  v.truncate(0);
  ZeroCheck z;
  EXPECT_EQ(z.read_to_end(v).unwrap(), 1u);
  EXPECT_FALSE(z.saw_nonzero);
}

TEST(ReadToString, Utf8Rules) {
  using scripted::data;
  using scripted::end;
  using scripted::error;
  // The "old:" prefix shows that new text is appended and that a rollback stops at the earlier
  // length. Valid text read before an error is kept, so "ok" then EIO leaves "old:ok". Invalid
  // bytes are removed, and if the stream failed as well, its error is reported instead of
  // InvalidData.
  struct Case {
    const char* name;
    std::vector<scripted::Step> steps;
    bool ok;
    // Compared for failing cases; in the others the value is a filler.
    ErrorKind kind;
    std::string text;
  } cases[] = {
      {"valid", {data("héllo"), end()}, true, ErrorKind::Other, "old:héllo"},
      {"invalid restores", {data("\xFF\xFE"), end()}, false, ErrorKind::InvalidData, "old:"},
      {"valid then error keeps text", {data("ok"), error(EIO)}, false, ErrorKind::Other,
       "old:ok"},
      {"invalid then error gives the error", {data("\xC3"), error(EIO)}, false, ErrorKind::Other,
       "old:"},
  };
  for (const Case& c : cases) {
    scripted::Reader r(c.steps);
    String s = String::from("old:");
    auto res = r.read_to_string(s);
    ASSERT_EQ(res.is_ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(res.error().kind(), c.kind) << c.name;
      if (c.kind == ErrorKind::InvalidData) {
        EXPECT_EQ(str(res.error().description()), "stream did not contain valid UTF-8");
      }
    }
    EXPECT_EQ(str(s.as_str()), c.text) << c.name;
  }
}

TEST(ReadExact, Cases) {
  using scripted::data;
  using scripted::end;
  using scripted::error;
  // got is the part of the buffer filled before success or failure. In "short stream" 4 of 10
  // bytes arrive, so the call fails but "abcd" stays in the buffer. Asking for 0 bytes succeeds
  // with an empty script, as no read is needed.
  struct Case {
    const char* name;
    std::vector<scripted::Step> steps;
    usize want;
    bool ok;
    ErrorKind kind;
    std::string got;
  } cases[] = {
      {"short stream", {data("abcd"), end()}, 10, false, ErrorKind::UnexpectedEof, "abcd"},
      {"split reads", {data("ab"), data("cd"), end()}, 4, true, ErrorKind::Other, "abcd"},
      {"interrupted", {error(EINTR), data("xyz")}, 3, true, ErrorKind::Other, "xyz"},
      {"error", {data("a"), error(EIO)}, 3, false, ErrorKind::Other, "a"},
      {"nothing wanted", {}, 0, true, ErrorKind::Other, ""},
  };
  for (const Case& c : cases) {
    scripted::Reader r(c.steps);
    std::vector<u8> buf(c.want, 0);
    auto res = r.read_exact(tarn::Slice<u8>(buf.data(), buf.size()));
    ASSERT_EQ(res.is_ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(res.error().kind(), c.kind) << c.name;
      if (c.kind == ErrorKind::UnexpectedEof) {
        EXPECT_EQ(str(res.error().description()), "failed to fill whole buffer");
      }
    }
    // Compares just the filled prefix, so nothing is asserted about the bytes after it on failure.
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + c.got.size()), c.got) << c.name;
  }
}

TEST(WriteAll, Cases) {
  struct Case {
    const char* name;
    // One entry per call: a positive number is the most bytes taken, 0 takes nothing, and a
    // negative one fails with that errno. Once the list is used up, a call takes all it is
    // offered.
    std::vector<long> accept;
    std::string data;
    bool ok;
    ErrorKind kind;
    std::string out;
    // Counts failed calls too. "piecewise" needs three, taking "he", "l" and "lo"; "interrupted"
    // needs two, since the EINTR call counts.
    usize calls;
  } cases[] = {
      {"all at once", {}, "hello", true, ErrorKind::Other, "hello", 1},
      {"piecewise", {2, 1, 5}, "hello", true, ErrorKind::Other, "hello", 3},
      {"zero", {2, 0}, "hello", false, ErrorKind::WriteZero, "he", 2},
      {"interrupted", {-EINTR, 5}, "hello", true, ErrorKind::Other, "hello", 2},
      {"error", {1, -EIO}, "hello", false, ErrorKind::Other, "h", 2},
      {"empty makes no call", {}, "", true, ErrorKind::Other, "", 0},
  };
  for (const Case& c : cases) {
    scripted::Writer w(c.accept);
    auto res = w.write_all(bytes(c.data));
    ASSERT_EQ(res.is_ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(res.error().kind(), c.kind) << c.name;
    }
    EXPECT_EQ(w.out, c.out) << c.name;
    EXPECT_EQ(w.calls.size(), c.calls) << c.name;
  }
}

TEST(WriteAllVectored, SkipsEmptySlicesAndAdvances) {
  std::string a = "", b = "", c = "xyz";
  IoSlice s[3] = {IoSlice(bytes(a)), IoSlice(bytes(b)), IoSlice(bytes(c))};
  scripted::Writer w({2});
  ASSERT_TRUE(w.write_all_vectored(tarn::Slice<IoSlice>(s, 3)).is_ok());
  ASSERT_EQ(w.vcalls.size(), 2u);
  // The two leading empty slices are gone before the first call, which sees one slice of 3 bytes.
  // It takes 2, so the second call is offered the 1 byte left.
  EXPECT_EQ(w.vcalls[0], std::vector<usize>{3});
  EXPECT_EQ(w.vcalls[1], std::vector<usize>{1});
  EXPECT_EQ(w.out, "xyz");

  // With nothing but empty slices there is nothing to write. The call must succeed without
  // reaching the writer, because a write returning 0 would look like WriteZero.
  IoSlice empty[2] = {IoSlice(bytes(a)), IoSlice(bytes(b))};
  scripted::Writer w2;
  ASSERT_TRUE(w2.write_all_vectored(tarn::Slice<IoSlice>(empty, 2)).is_ok());
  EXPECT_TRUE(w2.calls.empty());

  std::string d = "abcd";
  IoSlice z[1] = {IoSlice(bytes(d))};
  // A writer that takes nothing must end the loop with an error, or it would repeat without
  // progress.
  scripted::Writer w3({0});
  auto r = w3.write_all_vectored(tarn::Slice<IoSlice>(z, 1));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::WriteZero);
}

// advance_slices drops slices from the front while n covers them, then shortens the next one. For
// lengths 3 and 4 with n = 5, the first goes and uses up 3, and the second moves by 2 and keeps 2.
// Empty slices at the front are dropped even when n is 0.
TEST(IoSliceAdvance, Cases) {
  struct Case {
    std::vector<usize> lens;
    usize n;
    std::vector<usize> left;  // lengths of what remains
    usize first_offset;       // how far the first remaining slice moved
  } cases[] = {
      {{3, 4}, 3, {4}, 0},
      {{3, 4}, 5, {2}, 2},
      {{3}, 4, {}, 0},  // a removed slice never panics
      {{0, 0, 3}, 0, {3}, 0},
      {{3, 4}, 7, {}, 0},
      {{3, 4}, 0, {3, 4}, 0},
      {{2, 0, 5}, 2, {5}, 0},
  };
  // Backs all the slices, so it must outlive them; the lengths of a case must add up to no more
  // than 64.
  std::string pool(64, 'p');
  for (usize i = 0; i < pool.size(); ++i) pool[i] = static_cast<char>('a' + i % 26);
  for (const Case& c : cases) {
    std::vector<IoSlice> v;
    std::vector<const u8*> starts;
    usize off = 0;
    for (usize l : c.lens) {
      v.emplace_back(Bytes(reinterpret_cast<const u8*>(pool.data()) + off, l));
      // The start is recorded now because advancing changes the slice in place.
      starts.push_back(reinterpret_cast<const u8*>(pool.data()) + off);
      off += l;
    }
    auto rest = io::advance_slices(tarn::Slice<IoSlice>(v.data(), v.size()), c.n);
    // Has to stop the test on a mismatch, since the loop below indexes c.left by the length of
    // rest.
    ASSERT_EQ(rest.len(), c.left.size());
    for (usize k = 0; k < rest.len(); ++k) EXPECT_EQ(rest[k].len(), c.left[k]);
    if (!c.left.empty()) {
      // Slices are removed from the front alone, so what remains is a suffix. With 2 slices and 1
      // left, the first remaining one had index 1.
      usize idx = c.lens.size() - c.left.size();
      EXPECT_EQ(rest[0].as_slice().ptr, starts[idx] + c.first_offset);
    }
  }
  std::string s3 = "abc";
  IoSlice one(bytes(s3));
  // A single slice panics when moved past its end, unlike the list form above, which ignores the
  // excess.
  EXPECT_PANIC_DEATH(one.advance(4), "advancing IoSlice beyond its length");
  IoSliceMut m(tarn::Slice<u8>(reinterpret_cast<u8*>(s3.data()), 3));
  // Moving by exactly the length is allowed and leaves an empty slice.
  m.advance(3);
  EXPECT_EQ(m.len(), 0u);
}

TEST(IoSlice, LaidOutAsIovec) {
  std::string s = "abc";
  IoSlice v(bytes(s));
  // Reads the slice as the struct that writev takes. The fields must keep this layout for an array
  // of slices to be passed to the system without conversion.
  const iovec* raw = reinterpret_cast<const iovec*>(&v);
  EXPECT_EQ(raw->iov_base, s.data());
  EXPECT_EQ(raw->iov_len, 3u);
}

TEST(ReadUntil, DelimiterAtEndThenEof) {
  // The readers borrow these bytes, so the strings are named variables that outlive them.
  std::string src = "ab\ncd\n", src2 = "no newline", src3 = "\xFF\n";
  io::SliceReader r(bytes(src));
  Vec<u8> v;
  // The count includes the delimiter, so "ab" and its newline make 3. Later calls append to v
  // instead of clearing it.
  EXPECT_EQ(r.read_until('\n', v).unwrap(), 3u);
  EXPECT_EQ(r.read_until('\n', v).unwrap(), 3u);
  EXPECT_EQ(str(v.as_slice()), "ab\ncd\n");
  // Zero bytes signals the end of the data, which differs from an empty line, whose count is 1.
  EXPECT_EQ(r.read_until('\n', v).unwrap(), 0u);

  io::SliceReader tail(bytes(src2));
  String line;
  EXPECT_EQ(tail.read_line(line).unwrap(), 10u);
  EXPECT_EQ(str(line.as_str()), "no newline");

  io::SliceReader bad(bytes(src3));
  String kept = String::from("k");
  // The line holds an invalid byte, so the text added by this call is taken back and "k" stays.
  auto r2 = bad.read_line(kept);
  ASSERT_TRUE(r2.is_err());
  EXPECT_EQ(r2.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(str(kept.as_str()), "k");
}

// A buffered reader that hands out its data one byte per fill and fails once.
struct Trickle : io::Read<Trickle>, io::BufRead<Trickle> {
  std::string data;
  usize pos = 0;
  bool failed = false;
  // Present because io::Read requires it; the test goes through fill_buf and consume.
  io::Result<usize> read(tarn::Slice<u8>) { return Ok(usize(0)); }
  io::Result<Bytes> fill_buf() {
    // Fails once, after the first byte has been consumed, so the retry starts with data already
    // collected.
    if (!failed && pos == 1) {
      failed = true;
      return Err(io::Error::from_raw_os_error(EINTR));
    }
    // Hands out one byte at pos, or an empty slice once pos reaches the end. It does not move pos,
    // so filling twice without consume gives the same byte.
    return Ok(Bytes(reinterpret_cast<const u8*>(data.data()) + pos, pos < data.size() ? 1 : 0));
  }
  void consume(usize n) { pos += n; }
};

TEST(ReadUntil, RetriesInterruptedFills) {
  Trickle t;
  t.data = "xy;z";
  Vec<u8> v;
  // Three fills deliver "xy;", and the interrupted one between them neither loses nor repeats a
  // byte. The "z" stays unread.
  EXPECT_EQ(t.read_until(';', v).unwrap(), 3u);
  EXPECT_EQ(str(v.as_slice()), "xy;");
  // Makes sure that the interruption really took place.
  EXPECT_TRUE(t.failed);
}

TEST(Copy, CountsAndPropagates) {
  // Meant to be larger than the copy buffer, so the data has to pass through in several pieces.
  std::string big(20000, 'q');
  scripted::Reader r({scripted::error(EINTR), scripted::data(big), scripted::end()});
  scripted::Writer w;
  EXPECT_EQ(io::copy(r, w).unwrap(), 20000u);
  EXPECT_EQ(w.out, big);
  for (const std::string& c : w.calls) EXPECT_LE(c.size(), io::DEFAULT_BUF_SIZE);

  // No end step is needed, because the write error stops the copy before a second read.
  scripted::Reader r2({scripted::data("abc")});
  scripted::Writer w2({-EIO});
  auto res = io::copy(r2, w2);
  ASSERT_TRUE(res.is_err());
  EXPECT_EQ(*res.error().raw_os_error(), EIO);
}

TEST(SliceWriter, FillsThenFailsWriteZero) {
  u8 buf[4];
  io::SliceWriter w(tarn::Slice<u8>(buf, 4));
  EXPECT_EQ(w.write(bytes("ab")).unwrap(), 2u);
  EXPECT_EQ(w.rest.len(), 2u);
  // Two bytes are free, so "cd" goes in and the write of "e" returns 0, which write_all turns into
  // WriteZero. The part already written stays in the buffer.
  auto r = w.write_all(bytes("cde"));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::WriteZero);
  EXPECT_EQ(std::string(buf, buf + 4), "abcd");
  // A plain write to a full buffer succeeds with 0; the error comes from write_all alone.
  EXPECT_EQ(w.write(bytes("z")).unwrap(), 0u);
}

TEST(Cursor, WritePastEndPadsWithZeros) {
  io::Cursor<Vec<u8>> c{Vec<u8>()};
  // Position 5 lies beyond the empty vector. Setting it changes nothing in the vector; the write
  // then fills the gap with five zeros.
  c.set_position(5);
  EXPECT_EQ(c.write(bytes("ab")).unwrap(), 2u);
  EXPECT_EQ(c.position(), 7u);
  // The length is given because the text contains zeros, at which a plain C string would end.
  EXPECT_EQ(str(c.get_ref().as_slice()), std::string("\0\0\0\0\0ab", 7));

  // Position 6 is where "b" stands: "X" replaces it and "YZ" extends the vector from 7 to 9 bytes.
  c.set_position(6);
  EXPECT_EQ(c.write(bytes("XYZ")).unwrap(), 3u);
  EXPECT_EQ(str(c.get_ref().as_slice()), std::string("\0\0\0\0\0aXYZ", 9));

  Vec<u8> target;
  // Holding a pointer, the cursor writes into target, which the caller keeps and can read
  // afterwards.
  io::Cursor<Vec<u8>*> by_ref(&target);
  std::string p = "12", q = "34";
  IoSlice s[2] = {IoSlice(bytes(p)), IoSlice(bytes(q))};
  EXPECT_EQ(by_ref.write_vectored(tarn::Slice<const IoSlice>(s, 2)).unwrap(), 4u);
  EXPECT_EQ(str(target.as_slice()), "1234");
}

TEST(Cursor, ReadsAndSeeks) {
  std::string src = "hello world";
  io::Cursor<Bytes> c(bytes(src));
  u8 buf[5];
  EXPECT_EQ(c.read(tarn::Slice<u8>(buf, 5)).unwrap(), 5u);
  EXPECT_EQ(std::string(buf, buf + 5), "hello");
  // The cases share one cursor and depend on their order. From 3, moving by 2 gives 5; 5 before
  // the end of 11 bytes is 6; 7 back from there would be -1, so it fails and the position stays 6.
  // Seeking past the end, to 15, is allowed.
  struct Case {
    io::SeekFrom to;
    bool ok;
    u64 pos;
  } cases[] = {
      {io::SeekFrom::from_start(3), true, 3},  {io::SeekFrom::current(2), true, 5},
      {io::SeekFrom::from_end(-5), true, 6},   {io::SeekFrom::current(-7), false, 6},
      {io::SeekFrom::from_end(4), true, 15},   {io::SeekFrom::from_start(0), true, 0},
  };
  for (const Case& k : cases) {
    auto r = c.seek(k.to);
    EXPECT_EQ(r.is_ok(), k.ok);
    if (k.ok) {
      EXPECT_EQ(r.value(), k.pos);
    } else {
      EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
    }
    EXPECT_EQ(c.position(), k.pos);
  }
  c.set_position(100);
  // Reading beyond the end reports the end of the data and not an error.
  EXPECT_EQ(c.read(tarn::Slice<u8>(buf, 5)).unwrap(), 0u);
  c.set_position(6);
  Vec<u8> rest;
  EXPECT_EQ(c.read_to_end(rest).unwrap(), 5u);
  EXPECT_EQ(str(rest.as_slice()), "world");
}

TEST(Util, EmptyRepeatSink) {
  auto e = io::empty();
  u8 buf[8] = {};
  EXPECT_EQ(e.read(tarn::Slice<u8>(buf, 8)).unwrap(), 0u);
  auto r = io::repeat('z');
  // repeat fills whatever buffer it is given and has no end, so reading it to the end would not
  // finish.
  EXPECT_EQ(r.read(tarn::Slice<u8>(buf, 8)).unwrap(), 8u);
  EXPECT_EQ(std::string(buf, buf + 8), "zzzzzzzz");
  auto s = io::sink();
  // sink reports the full length as written, which is what lets write_all finish in one pass.
  EXPECT_EQ(s.write(bytes("abc")).unwrap(), 3u);
  EXPECT_TRUE(s.write_all(bytes("abc")).is_ok());
  Vec<u8> all;
  EXPECT_EQ(io::copy(e, s).unwrap(), 0u);
  EXPECT_EQ(e.read_to_end(all).unwrap(), 0u);
}

TEST(DynWrite, BoxedWriterForwards) {
  using Dyn = io::DynWriteOf<scripted::Writer>;
  // The list {1} goes to the boxed writer, whose first call therefore takes one byte.
  io::BoxWrite<> w(tarn::std::BoxDyn<io::DynWrite>(Box<Dyn>::new_(std::vector<long>{1})));
  EXPECT_EQ(w.write(bytes("abc")).unwrap(), 1u);
  EXPECT_TRUE(w.write_all(bytes("de")).is_ok());
  EXPECT_TRUE(w.flush().is_ok());
  // The cast is valid because the box was created from a Dyn. The pointer is borrowed, and w still
  // owns the object.
  auto* inner = static_cast<Dyn*>(w.box.get());
  // A plain write does not retry, so "bc" was dropped after "a"; write_all then delivered "de" in
  // full.
  EXPECT_EQ(inner->inner.out, "ade");
  EXPECT_EQ(inner->inner.flushes, 1);
  EXPECT_TRUE(w.is_write_vectored());
}

}  // namespace

namespace {

TEST(RawStreams, ClosedDescriptorRule) {
  namespace stdio = tarn::std::io::stdio;
  // A closed descriptor is EBADF: every operation succeeds with its default.
  EXPECT_EQ(stdio::handle_ebadf(io::Result<usize>(Err(io::Error::from_raw_os_error(EBADF))), 7)
                .unwrap(),
            7u);
  // The default replaces EBADF alone; other errors must still reach the caller.
  auto other = stdio::handle_ebadf(io::Result<usize>(Err(io::Error::from_raw_os_error(EPIPE))), 7);
  ASSERT_TRUE(other.is_err());
  EXPECT_EQ(*other.error().raw_os_error(), EPIPE);
  // A successful result keeps its own value, 3, and does not take the default 7.
  EXPECT_EQ(stdio::handle_ebadf(io::Result<usize>(Ok(usize(3))), 7).unwrap(), 3u);

  stdio::StderrRaw raw;
  // The formatted text is empty, so the test prints nothing to the real error stream.
  EXPECT_TRUE(raw.write_fmt(tarn::format_args("{}", "")).is_ok());
  EXPECT_TRUE(raw.flush().is_ok());
}

}  // namespace
