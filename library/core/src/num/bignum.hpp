// Internal: big integers for exact float printing and parsing.
// Fixed-capacity unsigned big integers for exact float <-> decimal conversion.
// No heap: the digits live inline, and exceeding the capacity is a panic.
#pragma once

#include <compare>
#include <type_traits>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::num::bignum {

// Out-of-line panics shared by every digit width (kept cold and small).
[[noreturn]] TARN_EXPORT TARN_COLD void panic_divide_by_zero(const Location& loc = Location::caller());
[[noreturn]] TARN_EXPORT TARN_COLD void panic_noborrow(const Location& loc = Location::caller());
[[noreturn]] TARN_EXPORT TARN_COLD void panic_digits_limit(usize cap,
                                                           const Location& loc = Location::caller());
[[noreturn]] TARN_EXPORT TARN_COLD void panic_other_positive(const Location& loc = Location::caller());
[[noreturn]] TARN_EXPORT TARN_COLD void panic_divisor_zero(const Location& loc = Location::caller());
[[noreturn]] TARN_EXPORT TARN_COLD void panic_slice_end(usize end, usize len,
                                                        const Location& loc = Location::caller());
[[noreturn]] TARN_EXPORT TARN_COLD void panic_index(usize index, usize len,
                                                    const Location& loc = Location::caller());

template <class T>
struct AddResult {
  bool carry;
  T value;
};
// The double-width result is high * 2^BITS + low; `high` is what the caller carries into the next
// digit.
template <class T>
struct WideResult {
  T high;
  T low;
};
template <class T>
struct DivRemResult {
  T quot;
  T rem;
};

template <class T>
struct WiderOf;
template <>
struct WiderOf<u8> {
  using type = u16;
};
template <>
struct WiderOf<u16> {
  using type = u32;
};
template <>
struct WiderOf<u32> {
  using type = u64;
};

// Restricts digits to the types with a `WiderOf` entry, as `FullOps` computes in twice the width.
// There is none for `u64`, so `Big<u64, N>` does not compile.
template <class T>
concept BigDigit = requires { typename WiderOf<T>::type; };

// Digit-level arithmetic, each step done in the next wider type.
template <BigDigit T>
struct FullOps {
  using W = typename WiderOf<T>::type;
  static constexpr unsigned BITS = sizeof(T) * 8;

  static constexpr AddResult<T> full_add(T a, T b, bool carry) {
    W s = W(a) + W(b) + W(carry ? 1 : 0);
    return {(s >> BITS) != 0, T(s)};
  }
  static constexpr WideResult<T> full_mul(T a, T b, T carry) {
    W p = W(a) * W(b) + W(carry);
    return {T(p >> BITS), T(p)};
  }
  // Cannot overflow W: with B = 2^BITS the largest sum is (B-1)^2 + 2(B-1) = B^2 - 1. For `u8`
  // that is 255 * 255 + 255 + 255 = 65535, exactly the top of `u16`.
  static constexpr WideResult<T> full_mul_add(T a, T b, T c, T carry) {
    W p = W(a) * W(b) + W(c) + W(carry);
    return {T(p >> BITS), T(p)};
  }
  // `borrow` is the remainder from the digit above and must be less than `divisor`, or the
  // quotient would not fit in T. For `u8`, a = 44, borrow = 1 and divisor = 7 give 300 / 7:
  // quotient 42, remainder 6.
  static DivRemResult<T> full_div_rem(T a, T divisor, T borrow) {
    if (divisor == 0) [[unlikely]]
      panic_divide_by_zero();
    W lhs = (W(borrow) << BITS) | W(a);
    return {T(lhs / W(divisor)), T(lhs % W(divisor))};
  }
};

// The largest power of five that fits in one digit, as (value, exponent).
template <class T>
struct LargestPow5;
template <>
struct LargestPow5<u8> {
  static constexpr u8 value = 125;
  static constexpr usize exp = 3;
};
template <>
struct LargestPow5<u16> {
  static constexpr u16 value = 15625;
  static constexpr usize exp = 6;
};
template <>
struct LargestPow5<u32> {
  static constexpr u32 value = 1220703125;
  static constexpr usize exp = 13;
};

// Digits are stored lowest first: in `Big8x3`, 300 is {0x2C, 0x01, 0x00}. The arithmetic reads
// digits past the shorter operand's `size` instead of testing for them, so every method must leave
// those at zero.
template <BigDigit D, usize N>
struct Big {
  using Ops = FullOps<D>;
  static constexpr usize DIGIT_BITS = sizeof(D) * 8;
  static constexpr usize CAPACITY = N;

  // Digits at `size` and above are zero; those below may be zero too.
  usize size;
  D base[N];

  // The size is 1 even for v = 0, while `from_u64(0)` has size 0; both compare equal and both
  // count as zero.
  static constexpr Big from_small(D v) {
    Big b{};
    b.base[0] = v;
    b.size = 1;
    return b;
  }

  // Peels off the low digit until nothing is left, so the top digit in use is not zero. v must fit
  // in N digits.
  static constexpr Big from_u64(u64 v) {
    Big b{};
    usize sz = 0;
    while (v > 0) {
      b.base[sz] = D(v);
      // A shift by the full 64 bits would be undefined, hence the separate branch.
      if constexpr (DIGIT_BITS < 64) v >>= DIGIT_BITS;
      else v = 0;
      ++sz;
    }
    b.size = sz;
    return b;
  }

  Slice<const D> digits() const {
    if (size > N) [[unlikely]]
      panic_slice_end(size, N);
    return Slice<const D>(base, size);
  }

  // Checked against the capacity, not `size`: a bit above the digits in use reads as 0.
  u8 get_bit(usize i) const {
    usize d = i / DIGIT_BITS;
    if (d >= N) [[unlikely]]
      panic_index(d, N);
    return u8((base[d] >> (i % DIGIT_BITS)) & 1);
  }

  bool is_zero() const {
    for (D d : digits())
      if (d != 0) return false;
    return true;
  }

  // Zero digits at the top are skipped first, since `size` may count them. 300 in `Big8x3` has top
  // digit 1 at index 1, giving 1 * 8 + 1 = 9; zero gives 0.
  usize bit_length() const {
    Slice<const D> ds = digits();
    usize n = ds.len();
    while (n > 0 && ds.get_unchecked(n - 1) == 0) --n;
    if (n == 0) return 0;
    D top = ds.get_unchecked(n - 1);
    usize i = DIGIT_BITS;
    while (i > 0 && ((top >> (i - 1)) & 1) == 0) --i;
    return (n - 1) * DIGIT_BITS + i;
  }

  Big& add(const Big& other) {
    usize sz = size > other.size ? size : other.size;
    if (sz > N) [[unlikely]]
      panic_slice_end(sz, N);
    bool carry = false;
    for (usize i = 0; i < sz; ++i) {
      AddResult<D> r = Ops::full_add(base[i], other.base[i], carry);
      base[i] = r.value;
      carry = r.carry;
    }
    // A carry out of the top needs a new digit; `store` panics if the capacity is used up.
    if (carry) {
      store(sz, 1);
      ++sz;
    }
    size = sz;
    return *this;
  }

  // Stops as soon as the carry dies out. In `Big8x3`, 0xFFFF + 1 clears two digits and sets the
  // third, so i ends at 3 and becomes the size.
  Big& add_small(D v) {
    AddResult<D> r = Ops::full_add(base[0], v, false);
    base[0] = r.value;
    usize i = 1;
    while (r.carry) {
      if (i >= N) [[unlikely]]
        panic_index(i, N);
      r = Ops::full_add(base[i], 0, true);
      base[i] = r.value;
      ++i;
    }
    // i is at least 1 here, so a number of size 0 gets its digit 0 counted.
    if (i > size) size = i;
    return *this;
  }

  // Requires other <= *this, which is known only after the last digit, when `base` is already
  // overwritten. 300 - 45 in `Big8x3`: 0x2C + 0xD2 + 1 = 0xFF without a carry, then 0x01 + 0xFF =
  // 0x100 with one, leaving {0xFF, 0x00}. The size stays 2.
  Big& sub(const Big& other) {
    usize sz = size > other.size ? size : other.size;
    if (sz > N) [[unlikely]]
      panic_slice_end(sz, N);
    // Two's complement: a + ~b + 1; a final carry of 0 means a < b.
    bool noborrow = true;
    for (usize i = 0; i < sz; ++i) {
      // For narrow digits `~` works on a promoted `int`; the cast cuts it back to one digit.
      AddResult<D> r = Ops::full_add(base[i], D(~other.base[i]), noborrow);
      base[i] = r.value;
      noborrow = r.carry;
    }
    if (!noborrow) [[unlikely]]
      panic_noborrow();
    size = sz;
    return *this;
  }

  Big& mul_small(D v) {
    usize sz = digits().len();
    D carry = 0;
    for (usize i = 0; i < sz; ++i) {
      WideResult<D> r = Ops::full_mul(base[i], v, carry);
      base[i] = r.low;
      carry = r.high;
    }
    if (carry > 0) {
      store(sz, carry);
      ++sz;
    }
    size = sz;
    return *this;
  }

  // Moves whole digits first, then shifts the remaining bits. In `Big8x3`, 0x81 times 2^9 has nd =
  // 1 and rest = 1: 0x81 moves to index 1, its top bit overflows into index 2, and the digits
  // become {0x00, 0x02, 0x01}.
  Big& mul_pow2(usize bits) {
    usize nd = bits / DIGIT_BITS;
    usize rest = bits % DIGIT_BITS;
    if (!(nd < N)) [[unlikely]]
      panic_digits_limit(N);
    usize old = digits().len();
    // From the top down, so that no digit is overwritten before it has been moved.
    for (usize i = old; i-- > 0;) store(i + nd, base[i]);
    for (usize i = 0; i < nd; ++i) base[i] = 0;
    usize sz = old + nd;
    // A zero of size 0 has no top digit to shift out of.
    if (rest > 0 && sz > 0) {
      usize last = sz;
      // Taken before the shift below, which would lose these bits.
      D overflow = D(base[last - 1] >> (DIGIT_BITS - rest));
      if (overflow > 0) {
        store(last, overflow);
        ++sz;
      }
      // Also from the top down: `base[i - 1]` must still hold its unshifted bits.
      for (usize i = last - 1; i > nd; --i)
        base[i] = D((base[i] << rest) | (base[i - 1] >> (DIGIT_BITS - rest)));
      base[nd] = D(base[nd] << rest);
    }
    size = sz;
    return *this;
  }

  // Multiplies by the largest one-digit power while it fits, then by what is left. With 32-bit
  // digits, e = 15 takes one step of 5^13 and one of 5^2 = 25. `rest` stays below the table value,
  // so it cannot overflow a digit.
  Big& mul_pow5(usize e) {
    while (e >= LargestPow5<D>::exp) {
      mul_small(LargestPow5<D>::value);
      e -= LargestPow5<D>::exp;
    }
    D rest = 1;
    for (usize i = 0; i < e; ++i) rest = D(rest * 5);
    mul_small(rest);
    return *this;
  }

  // The product builds up in `ret` because `mine` views `base`, which must stay intact until the
  // end. The shorter number drives the outer loop, for fewer passes.
  Big& mul_digits(Slice<const D> other) {
    D ret[N] = {};
    Slice<const D> mine = digits();
    usize retsz = mine.len() < other.len() ? mul_inner(ret, mine, other) : mul_inner(ret, other, mine);
    for (usize i = 0; i < N; ++i) base[i] = ret[i];
    size = retsz;
    return *this;
  }

  // Quotient in place; returns the remainder.
  D div_rem_small(D v) {
    if (!(v > 0)) [[unlikely]]
      panic_other_positive();
    usize sz = digits().len();
    D r = 0;
    // Schoolbook division from the top digit; r stays below v, as `full_div_rem` needs. `size` is
    // not reduced, so the quotient may have zero digits on top.
    for (usize i = sz; i-- > 0;) {
      DivRemResult<D> qr = Ops::full_div_rem(base[i], v, r);
      base[i] = qr.quot;
      r = qr.rem;
    }
    return r;
  }

  // Binary long division, one bit per step; only the exact slow paths use it.
  void div_rem(const Big& d, Big& q, Big& r) const {
    if (d.is_zero()) [[unlikely]]
      panic_divisor_zero();
    // Cleared before the dividend and divisor are read, so `q` and `r` must be distinct from each
    // other, from *this and from `d`.
    for (usize i = 0; i < N; ++i) {
      q.base[i] = 0;
      r.base[i] = 0;
    }
    // `d` is not zero, so this is at least 1 and the bit put into `base[0]` below lies within the
    // size.
    r.size = d.size;
    q.size = 1;
    bool q_is_zero = true;
    for (usize i = bit_length(); i-- > 0;) {
      r.mul_pow2(1);
      r.base[0] = D(r.base[0] | get_bit(i));
      if (r >= d) {
        r.sub(d);
        usize digit = i / DIGIT_BITS;
        q.base[digit] = D(q.base[digit] | (D(1) << (i % DIGIT_BITS)));
        // Quotient bits come highest first, so the first one set fixes the size.
        if (q_is_zero) {
          q.size = digit + 1;
          q_is_zero = false;
        }
      }
    }
  }

  // Equality looks at every digit: the sizes may differ for equal values.
  friend bool operator==(const Big& a, const Big& b) {
    for (usize i = 0; i < N; ++i)
      if (a.base[i] != b.base[i]) return false;
    return true;
  }
  // Scans from the top digit of the larger size down; the first difference decides. A shorter
  // number supplies its zero digits, so unequal sizes alone do not make values differ.
  friend ::std::strong_ordering operator<=>(const Big& a, const Big& b) {
    usize sz = a.size > b.size ? a.size : b.size;
    if (sz > N) [[unlikely]]
      panic_slice_end(sz, N);
    for (usize i = sz; i-- > 0;) {
      if (a.base[i] != b.base[i]) return a.base[i] < b.base[i] ? ::std::strong_ordering::less
                                                               : ::std::strong_ordering::greater;
    }
    return ::std::strong_ordering::equal;
  }

  // The top digit in use as "0x..." hex, then "_" and every lower digit
  // zero-padded to its full width: 2^32 is "0x1_00000000".
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    const usize HEX = DIGIT_BITS / 4;
    const char* const XDIGITS = "0123456789abcdef";
    // At least one digit, so that zero prints as "0x0".
    usize sz = size > 1 ? size : 1;
    if (sz > N) [[unlikely]]
      panic_slice_end(sz, N);
    char buf[2 + N * (HEX + 1)];
    usize n = 0;
    buf[n++] = '0';
    buf[n++] = 'x';
    D top = base[sz - 1];
    // Drops the leading zeros of the top digit but keeps one character; the bound on `width` also
    // keeps the shift below the digit's width. 300 in `Big8x3` prints as "0x1_2c".
    usize width = 1;
    while (width < HEX && (top >> (4 * width)) != 0) ++width;
    for (usize j = width; j-- > 0;) buf[n++] = XDIGITS[(top >> (4 * j)) & 0xF];
    for (usize i = sz - 1; i-- > 0;) {
      buf[n++] = '_';
      for (usize j = HEX; j-- > 0;) buf[n++] = XDIGITS[(base[i] >> (4 * j)) & 0xF];
    }
    return f.write_str(Str(buf, n));
  }

 private:
  // Every digit that may lie past the old size is written through here by the in-place operations,
  // so outgrowing the capacity panics.
  void store(usize i, D v) {
    if (i >= N) [[unlikely]]
      panic_index(i, N);
    base[i] = v;
  }

  // Adds one shifted row per outer digit; `ret` must start as zeros. Returns the digits touched,
  // not counting rows skipped for a zero digit.
  static usize mul_inner(D (&ret)[N], Slice<const D> outer, Slice<const D> inner) {
    usize retsz = 0;
    for (usize i = 0; i < outer.len(); ++i) {
      D a = outer.get_unchecked(i);
      if (a == 0) continue;
      usize sz = inner.len();
      D carry = 0;
      for (usize j = 0; j < inner.len(); ++j) {
        if (i + j >= N) [[unlikely]]
          panic_index(i + j, N);
        WideResult<D> r = Ops::full_mul_add(a, inner.get_unchecked(j), ret[i + j], carry);
        ret[i + j] = r.low;
        carry = r.high;
      }
      if (carry > 0) {
        if (i + sz >= N) [[unlikely]]
          panic_index(i + sz, N);
        // Assigned, not added: earlier rows end at least one digit lower, so this one is still
        // zero.
        ret[i + sz] = carry;
        ++sz;
      }
      if (retsz < i + sz) retsz = i + sz;
    }
    return retsz;
  }
};

// The working type of the exact float algorithms: 40 digits of 32 bits.
using Big32x40 = Big<u32, 40>;

// Three 8-bit digits: the same code on numbers small enough to reason about.
using Big8x3 = Big<u8, 3>;

}  // namespace tarn::core::num::bignum
