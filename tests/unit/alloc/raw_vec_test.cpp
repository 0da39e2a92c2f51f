// Appending a view of the receiver's own bytes. Every receiver starts full
// (length == capacity), so the append grows it; when the block moves, a copy
// made from the old block reads freed memory (AddressSanitizer reports it,
// and without it the allocator's bookkeeping shows up in the result).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace io = tarn::std::io;
using tarn::std::ffi::OsStr;
using tarn::std::ffi::OsString;
using tarn::std::path::Path;
using tarn::std::path::PathBuf;

namespace {

// Copies by pointer and length, so the result no longer depends on the container and a zero byte
// does not cut it short.
std::string str(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
// Borrows the string's storage: the view is good while `s` lives unchanged, which is why the
// helpers below copy from it at once.
Bytes bytes(const std::string& s) { return Bytes(reinterpret_cast<const u8*>(s.data()), s.size()); }

// `n` bytes of varied text, no separators.
std::string text(usize n) {
  std::string s;
  // The letters run a to z and start over, so 28 bytes end in "ab". A copy taken from the wrong
  // offset therefore shows up as a break in the sequence.
  for (usize i = 0; i < n; ++i) s += char('a' + i % 26);
  return s;
}

Vec<u8> full_vec(const std::string& s) {
  Vec<u8> v = Vec<u8>::from_slice(bytes(s));
  // Without this, any spare room left by the copy could absorb the append, the block would stay
  // where it is, and the case would prove nothing about moving.
  v.shrink_to_fit();
  return v;
}
String full_string(const std::string& s) {
  // The unchecked conversion needs input that is already valid UTF-8. The callers pass the output
  // of `text`, which is plain ASCII letters.
  String out = String::from(Str::from_utf8_unchecked(bytes(s)));
  out.shrink_to_fit();
  return out;
}
PathBuf full_path(const std::string& s) {
  PathBuf p = PathBuf::from(Path(OsStr::from_bytes(bytes(s))));
  p.shrink_to_fit();
  return p;
}

// A copyable element that is not trivially copyable: the element-wise path.
struct Word {
  u64 v;
  explicit Word(u64 x) : v(x) {}
  // The body must stay written out: with `= default` here and on the assignment, the type would
  // become trivially copyable and take the same path as the integers. Declaring the copies also
  // suppresses the implicit moves, so moving an element to a new block copies it too.
  Word(const Word& o) : v(o.v) {}
  Word& operator=(const Word& o) {
    v = o.v;
    return *this;
  }
};

struct Case {
  const char* name;
  // Builds a full receiver from `s`, makes the aliasing append, and returns
  // the receiver's bytes.
  std::function<std::string(const std::string& s)> run;
  // Works out the answer from `s` with std::string alone, so it shares no storage or code with the
  // container under test.
  std::function<std::string(const std::string& s)> expect;
};

// With 7 bytes of text the capacity is 8: "abcdefg" is buffered, one byte is free, and the 6-byte
// view "bcdefg" points into that same buffer. The sink must end up with "abcdefgbcdefg".
std::string buffered_writer_case(const std::string& s, bool line_writer) {
  // Capacity s.size() + 1 holding s: writing all of s but its first byte
  // does not fit, so the buffer is flushed before the view is appended.
  Vec<u8> sink;
  std::string out;
  {
    // The cursor writes through a pointer to `sink`, so `sink` is declared outside this block and
    // is read after the writer is gone.
    io::Cursor<Vec<u8>*> cur(&sink);
    if (line_writer) {
      io::LineWriter<io::Cursor<Vec<u8>*>> w(s.size() + 1, static_cast<io::Cursor<Vec<u8>*>&&>(cur));
      w.write_all(bytes(s)).unwrap();
      // The text has no newline, so nothing in it ends a line and the bytes are still in the
      // buffer when the view is taken. The count checked below also confirms the length of the
      // view.
      Bytes view = w.buf_writer().buffer().from(1);
      EXPECT_EQ(w.write(view).unwrap(), s.size() - 1);
      w.flush().unwrap();
    } else {
      io::BufWriter<io::Cursor<Vec<u8>*>> w(s.size() + 1, static_cast<io::Cursor<Vec<u8>*>&&>(cur));
      w.write_all(bytes(s)).unwrap();
      Bytes view = w.buffer().from(1);
      EXPECT_EQ(w.write(view).unwrap(), s.size() - 1);
      // The appended bytes may still sit in the buffer, so they have to be pushed to the sink
      // before it is read. The unwrap turns a failed flush into a visible error.
      w.flush().unwrap();
    }
  }
  return str(sink.as_slice());
}

// The table is built on the first call and shared afterwards. Each entry's two functions receive
// the same `s`, and their results must be equal.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"Vec<u8>::extend_from_slice(whole)",
       [](const std::string& s) {
         Vec<u8> v = full_vec(s);
         v.extend_from_slice(v.as_slice());
         return str(v.as_slice());
       },
       [](const std::string& s) { return s + s; }},
      {"Vec<u8>::extend_from_slice(tail)",
       [](const std::string& s) {
         Vec<u8> v = full_vec(s);
         // For 7 bytes the view starts at 3, so "abcdefg" becomes "abcdefgdefg". The source begins
         // in the middle of the block, and its offset has to survive the move.
         v.extend_from_slice(v.as_slice().from(s.size() / 2));
         return str(v.as_slice());
       },
       [](const std::string& s) { return s + s.substr(s.size() / 2); }},
      {"Vec<u8>::reserve_from then push",
       [](const std::string& s) {
         Vec<u8> v = full_vec(s);
         // The room covers the separator and the copy, so neither later step has to grow the block
         // again. `src` is used after the push and must therefore point into the block as it is
         // after the reservation, not the one `v.as_slice()` saw.
         Bytes src = v.reserve_from(s.size() + 1, v.as_slice());
         v.push('|');
         v.extend_from_slice(src);
         return str(v.as_slice());
       },
       [](const std::string& s) { return s + "|" + s; }},
      {"Vec<u64>::extend_from_slice(whole)",
       [](const std::string& s) {
         Vec<u64> v;
         // Multiplying repeats the byte in all eight positions: 'a' (0x61) becomes
         // 0x6161616161616161. The shift by 56 below reads the top byte back.
         for (char c : s) v.push(u64(u8(c)) * 0x0101010101010101u);
         v.shrink_to_fit();
         v.extend_from_slice(v.as_slice());
         std::string out;
         for (u64 x : v) out += char(x >> 56);
         return out;
       },
       [](const std::string& s) { return s + s; }},
      {"Vec<Word>::extend_from_slice(whole)",
       [](const std::string& s) {
         Vec<Word> v;
         for (char c : s) v.push(Word(u64(u8(c))));
         v.shrink_to_fit();
         v.extend_from_slice(v.as_slice());
         std::string out;
         for (const Word& w : v) out += char(w.v);
         return out;
       },
       [](const std::string& s) { return s + s; }},
      {"Vec<Word>::emplace(own element)",
       [](const std::string& s) {
         Vec<Word> v;
         for (char c : s) v.push(Word(u64(u8(c))));
         v.shrink_to_fit();
         // The argument is a reference into the full block, so it must still be readable when the
         // new element is built. "ab" becomes "aba", and the next line copies that new last
         // element to give "abaa".
         v.emplace(v[0]);
         v.emplace(*v.last());
         std::string out;
         for (const Word& w : v) out += char(w.v);
         return out;
       },
       [](const std::string& s) { return s + s.substr(0, 1) + s.substr(0, 1); }},
      {"String::push_str(self)",
       [](const std::string& s) {
         String t = full_string(s);
         t.push_str(t.as_str());
         return str(t.as_bytes());
       },
       [](const std::string& s) { return s + s; }},
      {"String += self",
       [](const std::string& s) {
         String t = full_string(s);
         t += t.as_str();
         // The text has already doubled here, so appending it to itself gives four copies of `s`.
         // This line takes the view by conversion instead of through `as_str`.
         t += static_cast<Str>(t);
         return str(t.as_bytes());
       },
       [](const std::string& s) { return s + s + s + s; }},
      {"OsString::push(self)",
       [](const std::string& s) {
         OsString o = OsString::from_vec(full_vec(s));
         o.push(o.as_os_str());
         return str(o.as_bytes());
       },
       [](const std::string& s) { return s + s; }},
      {"PathBuf::push(self)",
       [](const std::string& s) {
         PathBuf b = full_path("d/" + s);
         b.push(b);
         return str(b.as_bytes());
       },
       [](const std::string& s) { return "d/" + s + "/d/" + s; }},
      {"PathBuf::push(self.parent)",
       [](const std::string& s) {
         PathBuf b = full_path(s + "/f");
         b.push(*b.parent());
         return str(b.as_bytes());
       },
       [](const std::string& s) { return s + "/f/" + s; }},
      {"PathBuf::push(absolute self.parent)",
       [](const std::string& s) {
         PathBuf b = full_path("/" + s + "/f");
         // Pushing an absolute path replaces the receiver, so "/ab/f" becomes "/ab". The source is
         // the start of the very bytes being overwritten.
         b.push(*b.parent());
         return str(b.as_bytes());
       },
       [](const std::string& s) { return "/" + s; }},
      {"PathBuf::set_file_name(self.parent)",
       [](const std::string& s) {
         PathBuf b = full_path(s + "/f");
         b.set_file_name(*b.parent());
         return str(b.as_bytes());
       },
       [](const std::string& s) { return s + "/" + s; }},
      {"PathBuf::set_file_name(self.file_name)",
       [](const std::string& s) {
         PathBuf b = full_path("d//" + s);
         // The doubled separator collapses to one, so the name moves from offset 3 to offset 2:
         // "d//ab" becomes "d/ab". Source and destination overlap, and the copy has to allow for
         // that.
         b.set_file_name(*b.file_name());
         return str(b.as_bytes());
       },
       [](const std::string& s) { return "d/" + s; }},
      {"PathBuf::set_extension(self.file_stem)",
       [](const std::string& s) {
         PathBuf b = full_path("d/" + s + ".x");
         EXPECT_TRUE(b.set_extension(*b.file_stem()));
         return str(b.as_bytes());
       },
       [](const std::string& s) { return "d/" + s + "." + s; }},
      {"PathBuf::set_extension(self.extension)",
       [](const std::string& s) {
         PathBuf b = full_path("d/x." + s);
         // The view covers the bytes that are about to be cut off as the old extension. They must
         // survive the cut for the path to come out unchanged.
         EXPECT_TRUE(b.set_extension(*b.extension()));
         return str(b.as_bytes());
       },
       [](const std::string& s) { return "d/x." + s; }},
      {"PathBuf::with_file_name(self.parent)",
       [](const std::string& s) {
         PathBuf b = full_path(s + "/f");
         // The new path is a temporary that lives to the end of this expression, which is long
         // enough for `str` to copy its bytes.
         return str(b.with_file_name(*b.parent()).as_bytes());
       },
       [](const std::string& s) { return s + "/" + s; }},
      {"PathBuf::with_extension(self.file_stem)",
       [](const std::string& s) {
         PathBuf b = full_path(s + ".x");
         return str(b.with_extension(*b.file_stem()).as_bytes());
       },
       [](const std::string& s) { return s + "." + s; }},
      {"BufWriter::write(own buffer)", [](const std::string& s) { return buffered_writer_case(s, false); },
       [](const std::string& s) { return s + s.substr(1); }},
      {"LineWriter::write(own buffer)", [](const std::string& s) { return buffered_writer_case(s, true); },
       [](const std::string& s) { return s + s.substr(1); }},
  };
  return all;
}

TEST(AppendOwnView, EveryGrowingAppendCopiesFromTheLiveBlock) {
  // Small sizes stay in the allocator's per-size caches, large ones come
  // from fresh pages: both kinds of move happen.
  const usize sizes[] = {2, 7, 8, 9, 24, 100, 1000, 5000, 70000};
  for (const Case& c : cases()) {
    for (usize n : sizes) {
      std::string s = text(n);
      EXPECT_EQ(c.run(s), c.expect(s)) << c.name << " at " << n << " bytes";
    }
  }
}

// A view of the receiver grows the path as the documented steps grow a
// byte vector given a separate copy: "/" then the path for a push, an exact
// reservation of "." plus the extension for set_extension.
TEST(AppendOwnView, GrowsAsTheStepsOnACopy) {
  for (usize n : {1, 5, 9, 40}) {
    std::string s = text(n), whole = "d/" + s;
    {
      PathBuf b = full_path(whole);
      b.push(b);
      // Starts with the same length and capacity as the path, but takes its appended bytes from a
      // separate string, so aliasing plays no part in its growth.
      Vec<u8> v = full_vec(whole);
      v.push('/');
      v.extend_from_slice(bytes(whole));
      EXPECT_EQ(str(b.as_bytes()), str(v.as_slice())) << n;
      EXPECT_EQ(b.capacity(), v.capacity()) << "push at " << n;
    }
    {
      PathBuf b = full_path(whole);
      EXPECT_TRUE(b.set_extension(*b.file_stem()));
      Vec<u8> v = full_vec(whole);
      // For 5 letters "d/abcde" holds 7 bytes, and the dot plus the stem need 6 more, 13 in all.
      // The path has no extension yet, so nothing is cut first.
      v.reserve_exact(s.size() + 1);
      v.push('.');
      v.extend_from_slice(bytes(s));
      EXPECT_EQ(str(b.as_bytes()), str(v.as_slice())) << n;
      EXPECT_EQ(b.capacity(), v.capacity()) << "set_extension at " << n;
    }
  }
}

}  // namespace
