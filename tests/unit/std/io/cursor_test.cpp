// A vector cursor asked to write where the vector cannot grow to: an error
// value, with the vector and the position as they were.
#include <string>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define CURSOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The check sits in its own nested #if because
// a preprocessor without that operator could not parse it on the #elif line.
#define CURSOR_TEST_ASAN 1
#endif
#endif
#ifdef CURSOR_TEST_ASAN
// AddressSanitizer's allocator reports a huge request and stops the
// process; here it must refuse it, as the C library's does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace io = tarn::std::io;
using io::ErrorKind;

namespace {

std::string text(const io::Error& e) {
  String s = tarn::format("{}", e);
  return std::string(s.as_str().data(), s.len());
}

struct Case {
  const char* what;
  // Set as the cursor position before each write; the vector under it holds just the four bytes of
  // "kept".
  u64 pos;
  std::string data;
  ErrorKind kind;
  const char* message;
};

// A vector can hold at most 2^63 - 1 bytes, and the rows sit on both sides of that limit. 2^62 is
// below it, so the failure comes from the allocator and the kind is Other. From 2^63 - 1 with two
// bytes the end would be 2^63 + 1, hence InvalidInput. From 2^64 - 1 the same sum wraps round to
// 1, which an unchecked comparison would accept.
const Case FAR_WRITES[] = {
    {"2^62: the allocator refuses", u64(1) << 62, "ab", ErrorKind::Other,
     "out of memory growing the vector to the cursor position"},
    {"2^62, nothing to write: the gap alone", u64(1) << 62, "", ErrorKind::Other,
     "out of memory growing the vector to the cursor position"},
    {"2^63: beyond the largest vector", u64(1) << 63, "ab", ErrorKind::InvalidInput,
     "cursor position exceeds maximum possible vector length"},
    {"just below 2^63, the end beyond it", (u64(1) << 63) - 1, "ab", ErrorKind::InvalidInput,
     "cursor position exceeds maximum possible vector length"},
    {"the last position: the end overflows", ~u64(0), "ab", ErrorKind::InvalidInput,
     "cursor position exceeds maximum possible vector length"},
    {"the last position, nothing to write", ~u64(0), "", ErrorKind::InvalidInput,
     "cursor position exceeds maximum possible vector length"},
};

// The vector comes in separately because the cursor may own it or point to it; either way vec must
// be the very one the cursor writes to, or the last checks prove nothing.
template <class C>
void expect_refused(C& c, const Vec<u8>& vec, const Case& k) {
  usize cap = vec.capacity();
  c.set_position(k.pos);
  Bytes data(reinterpret_cast<const u8*>(k.data.data()), k.data.size());
  auto r = c.write(data);
  ASSERT_TRUE(r.is_err()) << k.what;
  EXPECT_EQ(r.error().kind(), k.kind) << k.what;
  EXPECT_EQ(text(r.error()), k.message) << k.what;
  io::IoSlice slices[] = {io::IoSlice(data), io::IoSlice(data)};
  EXPECT_TRUE(c.write_vectored(Slice<const io::IoSlice>(slices, 2)).is_err()) << k.what;
  // Skipped for empty data, since error() is read here without first checking that the call
  // failed.
  if (!k.data.empty()) {
    EXPECT_EQ(c.write_all(data).error().kind(), k.kind) << k.what;
  }
  EXPECT_EQ(c.position(), k.pos) << k.what;
  EXPECT_EQ(std::string(vec.as_slice().begin(), vec.as_slice().end()), "kept") << k.what;
  // An equal capacity shows that none of the refused writes left a larger buffer behind.
  EXPECT_EQ(vec.capacity(), cap) << k.what;
}

TEST(Cursor, WriteFarPastTheEndIsAnErrorAndChangesNothing) {
  for (const Case& k : FAR_WRITES) {
    io::Cursor<Vec<u8>> owned(Vec<u8>::from_slice(Str("kept").as_bytes()));
    expect_refused(owned, owned.get_ref(), k);
    Vec<u8> target = Vec<u8>::from_slice(Str("kept").as_bytes());
    io::Cursor<Vec<u8>*> borrowed(&target);
    expect_refused(borrowed, target, k);
  }
}

TEST(Cursor, WritesStillGrowWhereTheyCan) {
  // The reservation made before writing must leave normal writes as they
  // were: overwrite, append, and pad a gap with zeros.
  io::Cursor<Vec<u8>> c(Vec<u8>::from_slice(Str("kept").as_bytes()));
  // Position 2 of "kept": X and Y replace "pt" and Z is appended, giving "keXYZ" with length 5.
  c.set_position(2);
  ASSERT_EQ(c.write(Str("XYZ").as_bytes()).unwrap(), 3u);
  // Length is 5, so bytes 5 to 7 become zeros and "!" lands at 8. The expected string needs its
  // explicit length of 9, or it would stop at the first zero.
  c.set_position(8);
  ASSERT_EQ(c.write(Str("!").as_bytes()).unwrap(), 1u);
  EXPECT_EQ(std::string(c.get_ref().as_slice().begin(), c.get_ref().as_slice().end()),
            std::string("keXYZ\0\0\0!", 9));
  EXPECT_EQ(c.position(), 9u);
  // From position 7, "ab" replaces the last zero and the "!", then "cd" is appended at 9 and 10,
  // so one call both overwrites and grows.
  c.set_position(7);
  io::IoSlice two[] = {io::IoSlice(Str("ab").as_bytes()), io::IoSlice(Str("cd").as_bytes())};
  EXPECT_EQ(c.write_vectored(Slice<const io::IoSlice>(two, 2)).unwrap(), 4u);
  EXPECT_EQ(std::string(c.get_ref().as_slice().begin(), c.get_ref().as_slice().end()),
            std::string("keXYZ\0\0abcd", 11));
  EXPECT_EQ(c.position(), 11u);
}

}  // namespace
