// C variadic lists read in C++: each promoted type comes back as passed,
// copies read independently, and a list handed to vsnprintf prints what
// snprintf prints for the same arguments.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/prelude.hpp"

namespace {

// Reads its arguments as the letters of `kinds` say, into text.
extern "C" void read_all(std::string* out, const char* kinds, ...) {
  TARN_VA_START(args, kinds);
  for (const char* k = kinds; *k; ++k) {
    switch (*k) {
      case 'i': *out += std::to_string(args.arg<int>()); break;
      case 'u': *out += std::to_string(args.arg<unsigned>()); break;
      case 'l': *out += std::to_string(args.arg<long>()); break;
      case 'U': *out += std::to_string(args.arg<unsigned long long>()); break;
      case 'd': *out += std::to_string(args.arg<double>()); break;
      case 's': *out += args.arg<const char*>(); break;
    }
    *out += ',';
  }
}

TEST(VaList, ReadsEachPromotedType) {
  std::string got;
  char c = 'A';
  short s = -3;
  float f = 1.5f;
  read_all(&got, "iiuldUs", c, s, 4000000000u, -5000000000l, f, 18446744073709551615ull, "text");
  EXPECT_EQ(got, "65,-3,4000000000,-5000000000,1.500000,18446744073709551615,text,");
}

// Formats through the list, and with a copy taken first, so both see the
// same arguments.
extern "C" int twice(char* a, char* b, usize n, const char* fmt, ...) {
  TARN_VA_START(args, fmt);
  tarn::ffi::VaList again = args.copy();
  int r = vsnprintf(a, n, fmt, args.raw());
  int q = vsnprintf(b, n, fmt, again.raw());
  return r == q ? r : -1;
}

// A list passed down as a platform va_list, the way C libraries do.
int down(char* out, usize n, const char* fmt, va_list ap) {
  tarn::ffi::VaList mine(ap);
  return vsnprintf(out, n, fmt, mine.raw());
}
extern "C" int via_va_list(char* out, usize n, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = down(out, n, fmt, ap);
  va_end(ap);
  return r;
}

TEST(VaList, PassesOnToVsnprintf) {
  char want[128], a[128], b[128], c[128];
  const char* fmt = "%d|%5.2f|%s|%llx|%c|%p";
  int x = 0;
  int n = snprintf(want, sizeof want, fmt, -42, 3.14159, "str", 0xdeadbeefull, 'z', static_cast<void*>(&x));
  EXPECT_EQ(twice(a, b, sizeof a, fmt, -42, 3.14159, "str", 0xdeadbeefull, 'z', static_cast<void*>(&x)), n);
  EXPECT_STREQ(a, want);
  EXPECT_STREQ(b, want);
  EXPECT_EQ(via_va_list(c, sizeof c, fmt, -42, 3.14159, "str", 0xdeadbeefull, 'z', static_cast<void*>(&x)), n);
  EXPECT_STREQ(c, want);
}

}  // namespace
