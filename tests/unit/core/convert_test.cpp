// Error conversions on the way out of `TARN_TRY`: the library's own (UTF-8
// errors into io::Error) and both ways for a user type to add its own.
#include <string>

#include <gtest/gtest.h>

#include "tarn/std.hpp"

namespace {

std::string shown(const tarn::io::Error& e) {
  tarn::String s = tarn::format("{}", e);
  return std::string(s.as_str().data(), s.as_str().len());
}

tarn::io::Result<tarn::usize> text_len(tarn::Bytes b) {
  tarn::Str s = TARN_TRY(tarn::core::str::from_utf8(b));
  return tarn::Ok(s.len());
}

tarn::io::Result<tarn::String> owned_text(tarn::Vec<tarn::u8> v) {
  tarn::String s = TARN_TRY(tarn::String::from_utf8(static_cast<tarn::Vec<tarn::u8>&&>(v)));
  return tarn::Ok(static_cast<tarn::String&&>(s));
}

TEST(Convert, Utf8ErrorsBecomeInvalidData) {
  const tarn::u8 good[] = {'o', 'k'}, bad[] = {'a', 0xFF};
  EXPECT_EQ(text_len(tarn::Bytes(good, 2)).unwrap(), 2u);
  auto e = text_len(tarn::Bytes(bad, 2));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), tarn::io::ErrorKind::InvalidData);
  EXPECT_EQ(shown(e.error()), "invalid utf-8 sequence of 1 bytes from index 1");
  auto o = owned_text(tarn::Vec<tarn::u8>::from_slice(tarn::Bytes(bad, 2)));
  ASSERT_TRUE(o.is_err());
  EXPECT_EQ(o.error().kind(), tarn::io::ErrorKind::InvalidData);
  EXPECT_EQ(shown(o.error()), "invalid utf-8 sequence of 1 bytes from index 1");
}

// A user error type that cannot be changed gets a specialisation.
struct AppError {
  std::string what;
};

// One that owns its conversion says so with a static `from`.
struct ToolError {
  int code;
  static ToolError from(tarn::io::Error&& e) { return ToolError{e.raw_os_error().unwrap_or(-1)}; }
};

}  // namespace

template <>
struct tarn::convert::From<AppError, tarn::io::Error> {
  static AppError from(tarn::io::Error&& e) { return AppError{"io: " + shown(e)}; }
};

namespace {

tarn::Result<tarn::u64, AppError> app_size(tarn::Path p) {
  tarn::fs::Metadata m = TARN_TRY(tarn::fs::metadata(p));
  return tarn::Ok(m.len());
}

tarn::Result<tarn::u64, ToolError> tool_size(tarn::Path p) {
  tarn::fs::Metadata m = TARN_TRY(tarn::fs::metadata(p));
  return tarn::Ok(m.len());
}

TEST(Convert, UserTypesAddTheirOwn) {
  auto a = app_size("/nonexistent/x");
  ASSERT_TRUE(a.is_err());
  EXPECT_EQ(a.error().what, "io: No such file or directory (os error 2)");
  EXPECT_TRUE(app_size("/").is_ok());
  auto t = tool_size("/nonexistent/x");
  ASSERT_TRUE(t.is_err());
  EXPECT_EQ(t.error().code, 2);
}

}  // namespace
