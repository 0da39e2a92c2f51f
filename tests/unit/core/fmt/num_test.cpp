// Integer and pointer formatting.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "support/prelude.hpp"

namespace fmt = tarn::core::fmt;
using tarn::i128;
using tarn::i16;
using tarn::i8;
using tarn::u128;

namespace {

std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }

}  // namespace

TEST(Integers, DecimalBoundaries) {
  struct Case {
    String got;
    const char* want;
  };
  const Case cases[] = {
      {tarn::format("{}", u8{0}), "0"},
      {tarn::format("{}", u8{255}), "255"},
      {tarn::format("{}", i8{-128}), "-128"},
      {tarn::format("{}", i16{-32768}), "-32768"},
      {tarn::format("{}", std::numeric_limits<u32>::max()), "4294967295"},
      {tarn::format("{}", std::numeric_limits<i32>::min()), "-2147483648"},
      {tarn::format("{}", std::numeric_limits<i64>::min()), "-9223372036854775808"},
      {tarn::format("{}", std::numeric_limits<u64>::max()), "18446744073709551615"},
      {tarn::format("{}", 9999), "9999"},
      {tarn::format("{}", 10000), "10000"},
      {tarn::format("{}", ~u128{0}), "340282366920938463463374607431768211455"},
      {tarn::format("{}", u128{10000000000000000000ull}), "10000000000000000000"},
      {tarn::format("{}", u128{10000000000000000000ull} * 10000000000000000000ull),
       "100000000000000000000000000000000000000"},
      {tarn::format("{}", static_cast<i128>(u128{1} << 127)), "-170141183460469231731687303715884105728"},
      {tarn::format("{}", i128{-1}), "-1"},
      {tarn::format("{:08}|{:08}", 42, -42), "00000042|-0000042"},
      {tarn::format("{:+}", u128{0}), "+0"},
      {tarn::format("{}", 1ull), "1"},
      {tarn::format("{}", static_cast<long long>(-7)), "-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}
