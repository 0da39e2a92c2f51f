// io::Error: representations, kinds, the errno table and the call wrappers.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/os.hpp"

using tarn::std::io::Error;
using tarn::std::io::ErrorKind;
namespace io = tarn::std::io;
namespace unix_ = tarn::std::sys::unix_;

namespace {

// Copies by length, so a text with a zero byte inside would compare whole.
std::string s(Str x) { return std::string(x.data(), x.len()); }

// The size is pinned at two pointers, 16 bytes on a 64-bit target, so a new field or a wider
// representation fails here.
TEST(IoError, IsTwoWords) { EXPECT_EQ(sizeof(Error), 2 * sizeof(void*)); }

// Codes with a kind of their own come first. ENOSPC, 0, -1 and 9999 show the fallback: the kind is
// Other, yet the raw number is still returned unchanged.
TEST(IoError, ErrnoTable) {
  struct Case {
    int code;
    ErrorKind kind;
  } cases[] = {
      {EPERM, ErrorKind::PermissionDenied}, {EACCES, ErrorKind::PermissionDenied},
      {ENOENT, ErrorKind::NotFound},        {EINTR, ErrorKind::Interrupted},
      {EAGAIN, ErrorKind::WouldBlock},      {EEXIST, ErrorKind::AlreadyExists},
      {EINVAL, ErrorKind::InvalidInput},    {EPIPE, ErrorKind::BrokenPipe},
      {EADDRINUSE, ErrorKind::AddrInUse},   {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable},
      {ECONNABORTED, ErrorKind::ConnectionAborted},
      {ECONNRESET, ErrorKind::ConnectionReset},
      {ENOTCONN, ErrorKind::NotConnected},  {ETIMEDOUT, ErrorKind::TimedOut},
      {ECONNREFUSED, ErrorKind::ConnectionRefused},
      {ENOSPC, ErrorKind::Other},           {0, ErrorKind::Other},
      {-1, ErrorKind::Other},               {9999, ErrorKind::Other},
  };
  for (const Case& c : cases) {
    Error e = Error::from_raw_os_error(c.code);
    EXPECT_EQ(e.kind(), c.kind) << c.code;
    ASSERT_TRUE(e.raw_os_error().is_some());
    EXPECT_EQ(*e.raw_os_error(), c.code);
    // An error made from a code has no boxed value to lend out.
    EXPECT_TRUE(e.get_ref().is_none());
  }
}

TEST(IoError, KindTexts) {
  struct Case {
    ErrorKind k;
    const char* name;
    const char* text;
  } cases[] = {
      {ErrorKind::NotFound, "NotFound", "entity not found"},
      {ErrorKind::AlreadyExists, "AlreadyExists", "entity already exists"},
      {ErrorKind::InvalidInput, "InvalidInput", "invalid input parameter"},
      {ErrorKind::Other, "Other", "other os error"},
      {ErrorKind::UnexpectedEof, "UnexpectedEof", "unexpected end of file"},
      {ErrorKind::WriteZero, "WriteZero", "write zero"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s(io::error::kind_name(c.k)), c.name);
    EXPECT_EQ(s(io::error::kind_as_str(c.k)), c.text);
    // Built from a kind alone, the error has neither an OS code nor a boxed value, and its
    // description is the kind's fixed text.
    Error e(c.k);
    EXPECT_EQ(e.kind(), c.k);
    EXPECT_EQ(s(e.description()), c.text);
    EXPECT_TRUE(e.raw_os_error().is_none());
    EXPECT_TRUE(e.get_ref().is_none());
    // into_inner consumes the error, so it has to be the last use of e in the loop.
    EXPECT_TRUE(static_cast<Error&&>(e).into_inner().is_none());
  }
  // These numbers depend on the order of the enumerators; inserting or moving one before them
  // changes the values.
  EXPECT_EQ(static_cast<int>(ErrorKind::UnexpectedEof), 17);
  EXPECT_EQ(static_cast<int>(ErrorKind::Interrupted), 15);
}

// description() gives the text of the kind, not the C library's message for the code. Code 28
// therefore reads "other os error" here, while formatting the same error prints the strerror text.
TEST(IoError, OsDescriptionIsTheKindText) {
  EXPECT_EQ(s(Error::from_raw_os_error(2).description()), "entity not found");
  EXPECT_EQ(s(Error::from_raw_os_error(28).description()), "other os error");
}

TEST(IoError, CustomHoldsTheBoxedText) {
  Error e = Error::new_(ErrorKind::Other, "oh no");
  EXPECT_EQ(e.kind(), ErrorKind::Other);
  EXPECT_TRUE(e.raw_os_error().is_none());
  ASSERT_TRUE(e.get_ref().is_some());
  EXPECT_EQ(s(e.get_ref()->description()), "oh no");
  EXPECT_EQ(s(e.description()), "oh no");
  // The boxed text is itself the error and has no cause below it, so the chain ends here.
  EXPECT_TRUE(e.source().is_none());
  // Ownership of the box moves out to inner; e must not be read after this.
  auto inner = static_cast<Error&&>(e).into_inner();
  ASSERT_TRUE(inner.is_some());
  EXPECT_EQ(s((*inner)->description()), "oh no");
  Error from_string = Error::new_(ErrorKind::InvalidData, String::from("owned"));
  EXPECT_EQ(s(from_string.description()), "owned");
  EXPECT_EQ(from_string.kind(), ErrorKind::InvalidData);
}

TEST(IoError, NulErrorBecomesInvalidInput) {
  // The zero sits in the middle, so the length is passed explicitly: a C string would end after
  // "a".
  const u8 raw[] = {'a', 0, 'b'};
  auto bad = tarn::std::ffi::CString::new_(Bytes(raw, 3));
  ASSERT_TRUE(bad.is_err());
  // unwrap_err is called on an rvalue, which gives up the error held in bad; the conversion then
  // picks the kind and the fixed text.
  Error e = Error::from(static_cast<decltype(bad)&&>(bad).unwrap_err());
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(s(e.description()), "data provided contains a nul byte");
}

// Both sides ask the same C library, so the test holds whatever wording the platform uses,
// including for 9999, which names no error.
TEST(IoError, ErrorStringIsTheCLibraryText) {
  struct Case {
    int code;
  } cases[] = {{2}, {28}, {32}, {9999}, {0}};
  for (const Case& c : cases) {
    String m = unix_::os::error_string(c.code);
    EXPECT_EQ(s(m.as_str()), std::string(strerror(c.code)));
  }
}

TEST(IoError, LastOsErrorReadsErrno) {
  // Set directly before the call, because another library call in between could overwrite errno.
  errno = EEXIST;
  Error e = Error::last_os_error();
  EXPECT_EQ(*e.raw_os_error(), EEXIST);
}

// Just -1 means failure, in whatever signed type the call returned. Other values pass through,
// negative ones too: i64(-2) comes back as -2, while an i8 holding -1 is an error.
TEST(Cvt, MinusOneIsTheLastError) {
  errno = ENOENT;
  auto r = unix_::cvt(-1);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().raw_os_error(), ENOENT);
  EXPECT_EQ(unix_::cvt(isize(7)).unwrap(), 7);
  EXPECT_EQ(unix_::cvt(i64(-2)).unwrap(), -2);
  EXPECT_TRUE(unix_::cvt(tarn::i8(-1)).is_err());
}

// cvt_r takes a callable because it may have to repeat the call. The first lambda fails twice with
// EINTR and then returns 42, so three calls are counted.
TEST(Cvt, RetriesOnlyInterruptions) {
  int calls = 0;
  auto r = unix_::cvt_r([&]() -> int {
    if (++calls <= 2) {
      errno = EINTR;
      return -1;
    }
    return 42;
  });
  EXPECT_EQ(r.unwrap(), 42);
  EXPECT_EQ(calls, 3);

  // EAGAIN is handed back after one call. This lambda can't succeed, so a retry on it would loop
  // for ever instead of failing an expectation.
  calls = 0;
  auto w = unix_::cvt_r([&]() -> int {
    ++calls;
    errno = EAGAIN;
    return -1;
  });
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.error().kind(), ErrorKind::WouldBlock);
  EXPECT_EQ(calls, 1);
}

// Here the returned value is itself the error number, with 0 for success, so errno is not set up
// beforehand as it is for cvt.
TEST(Cvt, NonZeroIsTheErrorNumber) {
  EXPECT_TRUE(unix_::cvt_nz(0).is_ok());
  auto r = unix_::cvt_nz(22);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().raw_os_error(), 22);
  EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
}

}  // namespace

namespace {

std::string display(const Error& e) {
  String out = tarn::format("{}", e);
  return std::string(out.as_str().data(), out.len());
}

// An OS error prints the C library's message and then its number, for instance "No such file or
// directory (os error 2)" with glibc; a negative code keeps its sign. A bare kind prints its fixed
// text, and a custom error prints the boxed text without its kind.
TEST(IoErrorDisplay, Forms) {
  struct Case {
    int code;
  } os_cases[] = {{2}, {28}, {32}, {9999}, {0}, {-3}};
  for (const Case& c : os_cases) {
    EXPECT_EQ(display(Error::from_raw_os_error(c.code)),
              std::string(strerror(c.code)) + " (os error " + std::to_string(c.code) + ")");
  }
  EXPECT_EQ(display(Error(ErrorKind::UnexpectedEof)), "unexpected end of file");
  EXPECT_EQ(display(Error::new_(ErrorKind::Other, "just this")), "just this");
  EXPECT_EQ(display(Error::new_(ErrorKind::InvalidData, String::from("kind not shown"))),
            "kind not shown");
}

// A writer that fails every call with the given errno.
struct Failing : io::Write<Failing> {
  // Has no initializer of its own: create the writer with braces, which zero it, and set the code
  // before writing.
  int err;
  io::Result<usize> write(Bytes) { return Err(Error::from_raw_os_error(err)); }
  io::Result<tarn::Unit> flush() { return Ok(); }
};

// A value whose formatting fails by itself.
struct Broken {
  // Fails without touching the formatter, so the writer underneath has seen no error.
  tarn::core::fmt::Result fmt_display(tarn::core::fmt::Formatter&) const {
    return tarn::core::fmt::ERR;
  }
};

// A formatter result can't say which I/O error stopped it, so write_fmt has to tell two failures
// apart: the writer's own error must come back intact, and a value that fails to format must yield
// a general one.
TEST(WriteFmt, StoredErrorOrFormatterError) {
  Vec<u8> v;
  // The cursor borrows v, so what it wrote can be read from v directly.
  io::Cursor<Vec<u8>*> c(&v);
  // {:>4} right-aligns "ab" in four columns, which puts two spaces after the dash.
  ASSERT_TRUE(c.write_fmt(tarn::format_args("{}-{:>4}", 12, "ab")).is_ok());
  EXPECT_EQ(std::string(v.begin(), v.end()), "12-  ab");

  Failing f{};
  f.err = EPIPE;
  // EPIPE must survive the trip through the formatting code with its raw number.
  auto r = f.write_fmt(tarn::format_args("x{}", 1));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().raw_os_error(), EPIPE);

  // The cursor can still accept bytes, so there is no I/O error to report and the result falls
  // back to Other with "formatter error".
  auto b = c.write_fmt(tarn::format_args("{}", Broken{}));
  ASSERT_TRUE(b.is_err());
  EXPECT_EQ(b.error().kind(), ErrorKind::Other);
  EXPECT_EQ(display(b.error()), "formatter error");
}

}  // namespace

namespace {

// An error value with a lower-level cause, boxed inside an io::Error.
struct Inner final : tarn::std::error::Error {
  // Display, debug and description each give a different text, so an expectation shows which of
  // them was called.
  tarn::core::fmt::Result fmt_display(tarn::core::fmt::Formatter& f) const override {
    return f.write_str("inner");
  }
  tarn::core::fmt::Result fmt_debug(tarn::core::fmt::Formatter& f) const override {
    return f.write_str("Inner");
  }
  Str description() const override { return "inner description"; }
};
struct Outer final : tarn::std::error::Error {
  // Held by value, so the reference returned by source() stays valid as long as the Outer that
  // contains it.
  Inner inner;
  tarn::core::fmt::Result fmt_display(tarn::core::fmt::Formatter& f) const override {
    return f.write_str("outer");
  }
  tarn::core::fmt::Result fmt_debug(tarn::core::fmt::Formatter& f) const override {
    return f.write_str("Outer");
  }
  Option<const tarn::std::error::Error&> source() const override { return tarn::SomeRef(inner); }
};

TEST(IoError, CustomErrorValuesKeepTheirChain) {
  // The temporary Outer is moved into the error's box, and its overrides must still be reached
  // through the base type from there.
  Error e = Error::new_(ErrorKind::ConnectionReset, Outer{});
  EXPECT_EQ(e.kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(display(e), "outer");
  // Debug output names the representation and the kind and uses the boxed value's debug text,
  // "Outer", where display gave "outer".
  String d = tarn::format("{:?}", e);
  EXPECT_TRUE(d == Str("Custom { kind: ConnectionReset, error: Outer }"));
  // source and cause are the inner error's, not the inner error itself.
  ASSERT_TRUE(e.source().is_some());
  EXPECT_EQ(s(e.source()->description()), "inner description");
  ASSERT_TRUE(e.cause().is_some());
  EXPECT_EQ(s(e.cause()->description()), "inner description");
  // An error holding just an OS code has nothing below it, so its chain is empty.
  EXPECT_TRUE(Error::from_raw_os_error(5).source().is_none());
}

}  // namespace
