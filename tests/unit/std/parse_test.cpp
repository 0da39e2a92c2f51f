// `str::parse<T>` reaches every type that parses, with the type's own error.
#include <gtest/gtest.h>

#include <type_traits>

#include "support/prelude.hpp"

namespace {

namespace str = tarn::str;
namespace num = tarn::core::num;

TEST(Parse, EveryParsingTypeWithItsOwnError) {
  EXPECT_EQ(str::parse<int>("-42").value(), -42);
  EXPECT_EQ(str::parse<u8>("+255").value(), 255);
  // 256 is one above the largest u8, so it is refused instead of wrapping to 0.
  EXPECT_EQ(str::parse<u8>("256").error().kind(), num::IntErrorKind::PosOverflow);
  EXPECT_EQ(str::parse<double>("2.5e3").value(), 2500.0);
  EXPECT_TRUE(str::parse<float>("x").is_err());
  EXPECT_EQ(str::parse<bool>("true").value(), true);
  EXPECT_TRUE(str::parse<bool>("yes").is_err());
  // The two bytes are the UTF-8 form of U+00E9 and count as one character, while the two bytes of
  // "ab" are two characters and fail.
  EXPECT_EQ(str::parse<Char>("\xC3\xA9").value(), U'\u00E9');
  EXPECT_EQ(str::parse<Char>("ab").error().kind, tarn::core::char_::CharErrorKind::TooManyChars);
  EXPECT_EQ(str::parse<num::NonZeroU32>("7").value().get(), 7u);
  // Zero is a valid i64, but the non-zero type has to refuse it, and it does so with a kind of its
  // own.
  EXPECT_EQ(str::parse<num::NonZeroI64>("0").error().kind(), num::IntErrorKind::Zero);
  auto v4 = str::parse<tarn::std::net::Ipv4Addr>("127.0.0.1");
  ASSERT_TRUE(v4.is_ok());
  EXPECT_TRUE(v4.value() == tarn::std::net::Ipv4Addr::new_(127, 0, 0, 1));
  EXPECT_TRUE(str::parse<tarn::std::net::SocketAddr>("[::1]:80").is_ok());
  EXPECT_TRUE(str::parse<tarn::std::net::IpAddr>("300.1.1.1").is_err());

  // These pin the exact Result types, so a parse that wrapped or replaced a type's own error would
  // stop the file from compiling.
  static_assert(std::is_same_v<decltype(str::parse<Char>("a")), Result<Char, tarn::core::char_::ParseCharError>>);
  static_assert(std::is_same_v<decltype(str::parse<num::NonZeroU8>("1")), Result<num::NonZeroU8, num::ParseIntError>>);
  static_assert(std::is_same_v<decltype(str::parse<tarn::std::net::Ipv6Addr>("::")),
                               Result<tarn::std::net::Ipv6Addr, tarn::std::net::AddrParseError>>);
}

}  // namespace
