// The Debug and Display texts of the I/O, OS-string and C-string types.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"

namespace io = tarn::std::io;
namespace ffi = tarn::std::ffi;
using io::Error;
using io::ErrorKind;

namespace {

// Adds the quotes without escaping s, so the result equals a Debug string just when s has no
// character that Debug would escape.
std::string quoted(const char* s) { return std::string("\"") + s + "\""; }

// An error prints in one of three shapes: Kind for a bare kind, Os for an errno value and Custom
// for a kind with a boxed payload. The pretty form puts each field on its own line with a trailing
// comma.
TEST(DebugForms, IoError) {
  EXPECT_EQ(dbg(ErrorKind::NotFound), "NotFound");
  EXPECT_EQ(dbg(ErrorKind::UnexpectedEof), "UnexpectedEof");
  EXPECT_EQ(dbg(Error(ErrorKind::UnexpectedEof)), "Kind(UnexpectedEof)");
  // The message is taken from strerror at run time because its wording belongs to the C library.
  EXPECT_EQ(dbg(Error::from_raw_os_error(2)),
            "Os { code: 2, kind: NotFound, message: " + quoted(strerror(2)) + " }");
  EXPECT_EQ(dbg(Error::new_(ErrorKind::InvalidInput, "data provided contains a nul byte")),
            "Custom { kind: InvalidInput, error: \"data provided contains a nul byte\" }");
  // The payload goes through string escaping: the quote and the newline each come out as two
  // characters, a backslash and a letter or quote.
  EXPECT_EQ(dbg(Error::new_(ErrorKind::Other, "say \"hi\"\n")),
            "Custom { kind: Other, error: \"say \\\"hi\\\"\\n\" }");
  EXPECT_EQ(pretty(Error::new_(ErrorKind::Other, "x")),
            "Custom {\n    kind: Other,\n    error: \"x\",\n}");
  EXPECT_EQ(pretty(Error::from_raw_os_error(13)),
            "Os {\n    code: 13,\n    kind: PermissionDenied,\n    message: " + quoted(strerror(13)) +
                ",\n}");
  EXPECT_EQ(pretty(Error(ErrorKind::WriteZero)), "Kind(\n    WriteZero,\n)");
}

TEST(DebugForms, ByteStrings) {
  struct Case {
    std::vector<u8> bytes;
    const char* os;
    const char* c;
  } cases[] = {
      {{'f', 'o', 0x80, '"'}, "\"fo\\x80\\\"\"", "\"fo\\x80\\\"\""},
      {{0x80}, "\"\\x80\"", "\"\\x80\""},
      {{0xFE, 'a'}, "\"\\xFEa\"", "\"\\xfea\""},
      {{'\t', '\r', '\n', '\\', '\''}, "\"\\t\\r\\n\\\\\\'\"", "\"\\t\\r\\n\\\\\\'\""},
      {{0xC3, 0xA9}, "\"\xC3\xA9\"", "\"\\xc3\\xa9\""},
      {{0x01}, "\"\\u{1}\"", "\"\\x01\""},
      {{0xCC, 0x81}, "\"\\u{301}\"", "\"\\xcc\\x81\""},  // combining mark: grapheme extend
  };
  for (const Case& k : cases) {
    ffi::OsStr os = ffi::OsStr::from_bytes(Bytes(k.bytes.data(), k.bytes.size()));
    EXPECT_EQ(dbg(os), k.os);
    // The unwrap holds because no case contains a zero byte, which new_ would reject. Keep that
    // true when adding cases.
    ffi::CString c = ffi::CString::new_(Bytes(k.bytes.data(), k.bytes.size())).unwrap();
    EXPECT_EQ(dbg(c), k.c);
    EXPECT_EQ(dbg(c.as_c_str()), k.c);
  }
  ffi::OsString owned = ffi::OsString::from(Str("a\xC3\xA9"));
  EXPECT_EQ(dbg(owned), "\"a\xC3\xA9\"");
  // 0xFF cannot occur in UTF-8. Display puts U+FFFD, encoded EF BF BD, in its place and keeps the
  // letters around it, while Debug would show the byte in hex.
  const u8 bad[] = {'o', 0xFF, 'k'};
  EXPECT_EQ(disp(ffi::OsStr::from_bytes(Bytes(bad, 3))), "o\xEF\xBF\xBDk");
}

TEST(DebugForms, CStringErrors) {
  // Used whole for the interior zero, and cut to its first byte further down to get input without
  // any terminator.
  const u8 raw[] = {'a', 0, 'b'};
  auto nul = ffi::CString::new_(Bytes(raw, 3));
  ASSERT_TRUE(nul.is_err());
  EXPECT_EQ(disp(nul.error()), "nul byte found in provided data at position: 1");
  // The error gives back the rejected input, printed as decimal byte values next to the zero-based
  // index of the zero.
  EXPECT_EQ(dbg(nul.error()), "NulError(1, [97, 0, 98])");

  // The last zero is the terminator, so the one at index 1 is what makes this input fail.
  const u8 two[] = {'a', 0, 'b', 0};
  auto interior = ffi::CStr::from_bytes_with_nul(Bytes(two, 4));
  ASSERT_TRUE(interior.is_err());
  EXPECT_EQ(disp(interior.error()), "data provided contains an interior nul byte at byte pos 1");
  EXPECT_EQ(dbg(interior.error()), "FromBytesWithNulError { kind: InteriorNul(1) }");
  auto unterminated = ffi::CStr::from_bytes_with_nul(Bytes(raw, 1));
  EXPECT_EQ(disp(unterminated.error()), "data provided is not nul terminated");
  EXPECT_EQ(dbg(unterminated.error()), "FromBytesWithNulError { kind: NotNulTerminated }");

  // The vector form differs from the slice form in its wording, "at pos" instead of "at byte pos",
  // and its Debug text also carries the bytes.
  auto vec_err = ffi::CString::from_vec_with_nul(Vec<u8>::from_slice(Bytes(two, 4)));
  ASSERT_TRUE(vec_err.is_err());
  EXPECT_EQ(disp(vec_err.error()), "data provided contains an interior nul byte at pos 1");
  EXPECT_EQ(dbg(vec_err.error()),
            "FromVecWithNulError { error_kind: InteriorNul(1), bytes: [97, 0, 98, 0] }");
  auto vec_unterminated = ffi::CString::from_vec_with_nul(Vec<u8>::from_slice(Bytes(raw, 1)));
  EXPECT_EQ(disp(vec_unterminated.error()), "data provided is not nul terminated");

  // E9 starts a three-byte UTF-8 sequence that is cut off here, so valid_up_to is 0 and error_len
  // is None, meaning that the input ended too early.
  const u8 latin[] = {0xE9};
  auto into = ffi::CString::new_(Bytes(latin, 1)).unwrap().into_string();
  ASSERT_TRUE(into.is_err());
  EXPECT_EQ(disp(into.error()), "C string contained non-utf8 bytes");
  EXPECT_EQ(dbg(into.error()),
            "IntoStringError { inner: \"\\xe9\", error: Utf8Error { valid_up_to: 0, error_len: None } }");

  // Taking the error out moves from nul, so this has to come after the checks that read it.
  Error e = Error::from(static_cast<decltype(nul)&&>(nul).unwrap_err());
  EXPECT_EQ(dbg(e), "Custom { kind: InvalidInput, error: \"data provided contains a nul byte\" }");
}

TEST(DebugForms, SmallIoTypes) {
  EXPECT_EQ(dbg(io::Initializer::zeroing()), "Initializer(true)");
  EXPECT_EQ(dbg(io::Initializer::nop()), "Initializer(false)");
  EXPECT_EQ(dbg(io::SeekFrom::from_start(3)), "Start(3)");
  EXPECT_EQ(dbg(io::SeekFrom::from_end(-2)), "End(-2)");
  EXPECT_EQ(dbg(io::SeekFrom::current(0)), "Current(0)");
  // A descriptor of -1 lets the text be checked without opening a file.
  EXPECT_EQ(dbg(tarn::std::sys::unix_::FileDesc(-1)), "FileDesc { fd: -1 }");
  std::string s = "ab";
  EXPECT_EQ(dbg(io::IoSlice(Bytes(reinterpret_cast<const u8*>(s.data()), 2))), "[97, 98]");
  EXPECT_EQ(dbg(io::empty()), "Empty { .. }");
  EXPECT_EQ(dbg(io::repeat(1)), "Repeat { .. }");
  EXPECT_EQ(dbg(io::sink()), "Sink { .. }");
  // The width covers the whole text, not just the type name: "Sink { .. }" is 11 characters, so
  // three spaces fill the 14.
  String padded = tarn::format("[{:>14?}]", io::sink());
  EXPECT_TRUE(padded == Str("[   Sink { .. }]"));
  EXPECT_EQ(dbg(io::stdout()), "Stdout { .. }");
  EXPECT_EQ(dbg(io::stderr().lock()), "StderrLock { .. }");
  EXPECT_EQ(dbg(io::stdin()), "Stdin { .. }");
}

TEST(DebugForms, Wtf8) {
  using tarn::std::sys_common::wtf8::CodePoint;
  using tarn::std::sys_common::wtf8::Wtf8Buf;
  Wtf8Buf w = Wtf8Buf::from_str("a\"");
  // D83D is a lead surrogate, which UTF-8 cannot encode. The "b" pushed next leaves it unpaired,
  // so Debug prints its number and Display puts U+FFFD there.
  w.push_code_point_unchecked(CodePoint{0xD83D});
  w.push_str("b");
  EXPECT_EQ(dbg(w), "\"a\\\"\\u{d83d}b\"");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xBD escape.
  EXPECT_EQ(disp(w), "a\"\xEF\xBF\xBD" "b");
  EXPECT_PANIC_DEATH(tarn::std::sys_common::wtf8::slice_error_fail(w, 3, 1), "assertion failed: begin <= end");
  // The surrogate takes bytes 2 to 4, so index 3 falls inside it while index 1 is a valid
  // boundary; the message names both. The .* skips over the rest of the quoted text.
  EXPECT_PANIC_DEATH(tarn::std::sys_common::wtf8::slice_error_fail(w, 1, 3),
               "index 1 and/or 3 in `a\".*` do not lie on character boundary");
}

}  // namespace
