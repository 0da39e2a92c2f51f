#include "tarn/core/num/dec2flt/parse.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::core::num::dec2flt::parse {

SignAndRest extract_sign(Str s, const Location& loc) {
  if (s.is_empty()) panicking::panic_bounds_check(0, 0, loc);
  const char* p = s.data();
  if (p[0] == '+') return {Sign::Positive, Str(p + 1, s.len() - 1)};
  if (p[0] == '-') return {Sign::Negative, Str(p + 1, s.len() - 1)};
  return {Sign::Positive, s};
}

namespace {

using Kind = ParseResult::Kind;

// Whether all eight bytes of the little-endian word are ASCII digits.
inline bool all_digits8(u64 v) {
  // The first test wants a high nibble of 3, which still admits 0x3A to 0x3F. Adding 6 pushes
  // those to 0x40 and above, so ':' (0x3A + 6 = 0x40) fails the second.
  return ((v & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull) &&
         (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull);
}

usize eat_digits(const u8* p, usize n) {
  usize i = 0;
  while (n - i >= 8) {
    u64 v;
    __builtin_memcpy(&v, p + i, 8);
    // The byte loop below finds where in this block the run ends.
    if (!all_digits8(v)) break;
    i += 8;
  }
  while (i < n && static_cast<u32>(p[i]) - u32{'0'} < 10u) ++i;
  return i;
}

ParseResult parse_exp(Bytes integral, Bytes fractional, const u8* p, usize n) {
  ParseResult invalid{Kind::Invalid, Decimal{integral, fractional, 0}};
  if (n == 0) return invalid;
  bool negative = false;
  if (p[0] == '-' || p[0] == '+') {
    negative = p[0] == '-';
    ++p;
    --n;
  }
  usize digits = eat_digits(p, n);
  // The exponent must use up the rest of the literal, so "1e", "1e+" and "1e5x" are all invalid.
  if (digits == 0 || digits != n) return invalid;
  // Leading zeros go first so that the length test counts significant digits only: twenty zeros
  // and a 5 still mean 5.
  while (n > 0 && p[0] == '0') {
    ++p;
    --n;
  }
  if (n >= 18) {
    // Beyond any exponent that matters; saves reading a number that may not
    // fit in 64 bits.
    return ParseResult{negative ? Kind::ShortcutToZero : Kind::ShortcutToInf,
                       Decimal{integral, fractional, 0}};
  }
  // At most 17 digits are left, so e stays below 10^17 and cannot overflow. An all-zero exponent
  // leaves no digits and gives 0.
  i64 e = 0;
  for (usize i = 0; i < n; ++i) e = e * 10 + (p[i] - '0');
  return ParseResult{Kind::Valid, Decimal{integral, fractional, negative ? -e : e}};
}

}  // namespace

ParseResult parse_decimal(Str s) {
  const u8* p = s.as_ptr();
  usize n = s.len();
  ParseResult invalid{Kind::Invalid, Decimal{Bytes(), Bytes(), 0}};
  if (n == 0) return invalid;
  usize ni = eat_digits(p, n);
  Bytes integral(p, ni);
  p += ni;
  n -= ni;
  if (n == 0) return ParseResult{Kind::Valid, Decimal{integral, Bytes(), 0}};
  if (p[0] == 'e' || p[0] == 'E') {
    if (integral.is_empty()) return invalid;
    return parse_exp(integral, Bytes(), p + 1, n - 1);
  }
  if (p[0] == '.') {
    ++p;
    --n;
    usize nf = eat_digits(p, n);
    Bytes fractional(p, nf);
    p += nf;
    n -= nf;
    // One side of the point may be empty: "5." and ".5" pass, a lone "." does not.
    if (integral.is_empty() && fractional.is_empty()) return invalid;
    if (n == 0) return ParseResult{Kind::Valid, Decimal{integral, fractional, 0}};
    if (p[0] == 'e' || p[0] == 'E') return parse_exp(integral, fractional, p + 1, n - 1);
    return invalid;
  }
  return invalid;
}

}  // namespace tarn::core::num::dec2flt::parse

#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::num::dec2flt::parse {

fmt::Result Decimal::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Decimal")
      .field("integral", integral)
      .field("fractional", fractional)
      .field("exp", exp)
      .finish();
}

fmt::Result ParseResult::fmt_debug(fmt::Formatter& f) const {
  switch (kind) {
    case Kind::Valid: return f.debug_tuple("Valid").field(decimal).finish();
    case Kind::ShortcutToInf: return f.write_str("ShortcutToInf");
    case Kind::ShortcutToZero: return f.write_str("ShortcutToZero");
    default: return f.write_str("Invalid");
  }
}

}  // namespace tarn::core::num::dec2flt::parse

namespace tarn::core::fmt {

Result Debug<core::num::dec2flt::parse::Sign>::fmt(const core::num::dec2flt::parse::Sign& s, Formatter& f) {
  return f.write_str(s == core::num::dec2flt::parse::Sign::Positive ? Str("Positive") : Str("Negative"));
}

}  // namespace tarn::core::fmt
