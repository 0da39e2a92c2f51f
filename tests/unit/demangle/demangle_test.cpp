/*
 * Feeds mangled symbols to the demangler and compares the printed text in two forms, the full one
 * from "{}" and the shorter one from "{:#}". Work happens in two stages: parsing accepts or
 * rejects a symbol, and printing then walks it, where it can still fail or hit an output limit. A
 * rejected symbol prints unchanged, while a failure during printing shows as '?'. The small
 * helpers convert between standard and library strings, and the tables run through one shared
 * check.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace dm = tarn::tarnc_demangle;

namespace {

std::string str(const tarn::String& s) { return std::string(s.as_str().data(), s.len()); }
// The Str points into s without copying, so s must outlive whatever is built from it. The callers
// below finish printing within a single expression.
Str S(const std::string& s) { return Str(s.data(), s.size()); }
std::string plain(const std::string& sym) { return str(tarn::format("{}", dm::demangle(S(sym)))); }
// As the tables show, this form leaves out the trailing hash, the number in brackets after a
// package name and the types of constants.
std::string alt(const std::string& sym) { return str(tarn::format("{:#}", dm::demangle(S(sym)))); }

struct Case {
  const char* sym;
  const char* plain;
  const char* alt;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(plain(c.sym), c.plain) << c.sym;
    EXPECT_EQ(alt(c.sym), c.alt) << c.sym;
  }
}

// Each element is a length followed by that many bytes, between _ZN and E. A ".." prints as "::"
// and known $...$ escapes become their character, while unknown ones stay as written. An .llvm.
// suffix is dropped when digits and capital A to F follow it: 1A2B goes, 1A2b stays. A suffix with
// a space in it makes the whole symbol unrecognised.
TEST(Demangle, Legacy) {
  check({
      {"_ZN3foo3barE", "foo::bar", "foo::bar"},
      {"ZN3foo3barE", "foo::bar", "foo::bar"},
      {"__ZN3foo3barE", "foo::bar", "foo::bar"},
      {"_ZN3foo3bar17h05af221e174051e9E", "foo::bar::h05af221e174051e9", "foo::bar"},
      {"_ZN3foo17h05AF221E174051E9E", "foo::h05AF221E174051E9", "foo"},
      // Only the last element can be the hash, and only "h" and hex digits.
      {"_ZN5hcafe3barE", "hcafe::bar", "hcafe::bar"},
      {"_ZN3foo5hcafgE", "foo::hcafg", "foo::hcafg"},
      {"_ZN13_$LT$impl$GT$3fooE", "<impl>::foo", "<impl>::foo"},
      {"_ZN8foo..bar3bazE", "foo::bar::baz", "foo::bar::baz"},
      {"_ZN7foo.bar3bazE", "foo.bar::baz", "foo.bar::baz"},
      {"_ZN8foo$u7b$E", "foo{", "foo{"},
      {"_ZN8foo$u1f$E", "foo$u1f$", "foo$u1f$"},
      {"_ZN38$SP$$BP$$RF$$LT$$GT$$LP$$RP$$C$$u20ac$E", "@*&<>(),\xe2\x82\xac", "@*&<>(),\xe2\x82\xac"},
      {"_ZN10a$XX$b$LT$E", "a$XX$b$LT$", "a$XX$b$LT$"},
      {"_ZN6a$LT$bE", "a<b", "a<b"},
      {"_ZN4a$LTE", "a$LT", "a$LT"},
      {"_ZN3foo3barE.llvm.1A2B", "foo::bar", "foo::bar"},
      {"_ZN3foo3barE.llvm.1A2b", "foo::bar.llvm.1A2b", "foo::bar.llvm.1A2b"},
      {"_ZN3foo3bar17h05af221e174051e9E.cold", "foo::bar::h05af221e174051e9.cold", "foo::bar.cold"},
      {"_ZN3foo3barE.a b", "_ZN3foo3barE.a b", "_ZN3foo3barE.a b"},
      {"_ZN3foo3barEv", "_ZN3foo3barEv", "_ZN3foo3barEv"},
  });
}

TEST(Demangle, Rejected) {
  // Among these are lengths that run past the end (3fo), a length too big for an integer, and
  // back-references that do not point backwards. In _YNvB1_3foo the B sits at position 2 after _Y,
  // and B1_ means position 2, which is itself.
  for (const char* s : {"", "_ZN", "_ZNE", "_ZN3fooE\xc3\xa9", "_ZN3fo", "_ZN3foo", "_ZNxE",
                        "_ZN99999999999999999999999foo3barE", "main", "_Z3foov", "_Y", "_Ya", "_YNvB1_3foo",
                        "_YNvB2_3foo", "_YC", "_YC3fo", "_YNvC1au"}) {
    EXPECT_TRUE(dm::try_demangle(Str::from_c(s)).is_err()) << s;
    // demangle() does not fail on such input; it prints the symbol as it came.
    EXPECT_EQ(plain(s), s);
  }
  EXPECT_EQ(str(tarn::format("{:?}", dm::try_demangle("main").error())), "TryDemangleError { _priv: () }");
}

// Numbers end in '_' and are shifted by one: "_" is 0, "0_" is 1, "1_" is 2. So s_ gives [1], and
// s0_ gives closure#2. Constants are in hex after their type letter, with n for minus, and one too
// wide for 64 bits stays in hex. In _YINvC1a1fB0_E, B0_ means position 1 after _Y, the start of
// NvC1a1f, so a::f is printed again.
TEST(Demangle, Structured) {
  check({
      {"_YC5mylib", "mylib[0]", "mylib"},
      {"_YCs_5mylib", "mylib[1]", "mylib"},
      {"YNvC5mylib3foo", "mylib[0]::foo", "mylib::foo"},
      {"__YNvC5mylib3foo", "mylib[0]::foo", "mylib::foo"},
      {"_YNCNvC5mylib3foo0", "mylib[0]::foo::{closure#0}", "mylib::foo::{closure#0}"},
      {"_YNCNvC5mylib3foos0_0", "mylib[0]::foo::{closure#2}", "mylib::foo::{closure#2}"},
      {"_YNSNvC1a1f4shim", "a[0]::f::{shim:shim#0}", "a::f::{shim:shim#0}"},
      {"_YNXNvC1a1f1g", "a[0]::f::{X:g#0}", "a::f::{X:g#0}"},
      {"_YINvC5mylib3fooKh5_E", "mylib[0]::foo::<5: u8>", "mylib::foo::<5>"},
      {"_YINvC1a1fKan5_E", "a[0]::f::<-5: i8>", "a::f::<-5>"},
      {"_YINvC1a1fKb1_Kb0_Kc41_KpE", "a[0]::f::<true: bool, false: bool, 'A': char, _>",
       "a::f::<true, false, 'A', _>"},
      {"_YINvC1a1fKj123456789abcdef01_E", "a[0]::f::<0x123456789abcdef01: usize>",
       "a::f::<0x123456789abcdef01>"},
      {"_YINvC1a1fThEE", "a[0]::f::<(u8,)>", "a::f::<(u8,)>"},
      {"_YINvC1a1fTEE", "a[0]::f::<()>", "a::f::<()>"},
      {"_YINvC1a1fTlmEE", "a[0]::f::<(i32, u32)>", "a::f::<(i32, u32)>"},
      {"_YINvC1a1fRhQtPmOySsAhj3_E", "a[0]::f::<&u8, &mut u16, *const u32, *mut u64, [i16], [u8; 3: usize]>",
       "a::f::<&u8, &mut u16, *const u32, *mut u64, [i16], [u8; 3]>"},
      {"_YINvC1a1fFKCaEuE", "a[0]::f::<extern \"C\" fn(i8)>", "a::f::<extern \"C\" fn(i8)>"},
      {"_YINvC1a1fFUK8sys_callEzE", "a[0]::f::<unsafe extern \"sys-call\" fn() -> !>",
       "a::f::<unsafe extern \"sys-call\" fn() -> !>"},
      {"_YINvC1a1fFG_RL0_hEuE", "a[0]::f::<for<'a> fn(&'a u8)>", "a::f::<for<'a> fn(&'a u8)>"},
      {"_YINvC1a1fDNvC1b1TEL_E", "a[0]::f::<dyn b[0]::T>", "a::f::<dyn b::T>"},
      {"_YINvC1a1fDINvC1b1ThEp4ItemhEL_E", "a[0]::f::<dyn b[0]::T<u8, Item = u8>>",
       "a::f::<dyn b::T<u8, Item = u8>>"},
      {"_YINvC1a1fDNvC1b1Tp4ItemhEL_E", "a[0]::f::<dyn b[0]::T<Item = u8>>", "a::f::<dyn b::T<Item = u8>>"},
      {"_YINvC1a1fDG_NvC1b1TEL_E", "a[0]::f::<dyn for<'a> b[0]::T>", "a::f::<dyn for<'a> b::T>"},
      {"_YINvC1a1fFG_DNvC1b1TEL0_EuE", "a[0]::f::<for<'a> fn(dyn b[0]::T + 'a)>",
       "a::f::<for<'a> fn(dyn b::T + 'a)>"},
      {"_YNvMNvC1a1SNvB4_1T1g", "<a[0]::T>::g", "<a::T>::g"},
      {"_YNvXNvC1a1SNvC1a1TNvC1b2Tr1g", "<a[0]::T as b[0]::Tr>::g", "<a::T as b::Tr>::g"},
      {"_YNvYhNvC1b2Tr1g", "<u8 as b[0]::Tr>::g", "<u8 as b::Tr>::g"},
      {"_YINvC1a1fRL_hE", "a[0]::f::<&u8>", "a::f::<&u8>"},
      // The instantiating package is validated, not printed; suffixes as in the legacy scheme.
      {"_YNvC1a1fC1b", "a[0]::f", "a::f"},
      {"_YNvC1a1f.cold", "a[0]::f.cold", "a::f.cold"},
      // A back-reference prints its target again.
      {"_YINvC1a1fB0_E", "a[0]::f::<a[0]::f>", "a::f::<a::f>"},
      {"_YINvC1a1fTB0_B0_EE", "a[0]::f::<(a[0]::f, a[0]::f)>", "a::f::<(a::f, a::f)>"},
  });
}

// These symbols parse, so the original text is not used as a fallback; printing stops at the bad
// part and the closing '>' never appears. A bool constant must be 0 or 1, a char must not exceed
// 10FFFF, and a lifetime needs a binder around it.
TEST(Demangle, PrintErrorsShowAsQuestionMark) {
  check({
      {"_YINvC1a1fKb2_E", "a[0]::f::<?", "a::f::<?"},
      {"_YINvC1a1fKc110000_E", "a[0]::f::<?", "a::f::<?"},
      {"_YINvC1a1fRL1_hE", "a[0]::f::<&'?", "a::f::<&'?"},
      // A failing back-reference target is "?" only inside the reference.
      {"_YINvC1a1fKb2_KB6_hE", "a[0]::f::<?", "a::f::<?"},
  });
}

TEST(Demangle, Punycode) {
  check({
      {"_YNvC1au10Mnchen_3ya", "a[0]::M\xc3\xbc" "nchen", "a::M\xc3\xbc" "nchen"},
      {"_YNvC1au1z", "a[0]::punycode{z}", "a::punycode{z}"},
  });
  // More than 128 characters stays in the raw form.
  std::string ascii(130, 'x');
  // The length covers the letters and the three bytes of "_ba". The encoded tail adds one
  // character, so 130 letters would decode to 131.
  std::string sym = "_YNvC1au" + std::to_string(ascii.size() + 3) + ascii + "_ba";
  EXPECT_EQ(alt(sym), "a::punycode{" + ascii + "-ba}");
  // 128 exactly decodes.
  std::string ok(127, 'x');
  std::string sym2 = "_YNvC1au" + std::to_string(ok.size() + 3) + ok + "_ba";
  // 127 letters plus one decoded character make 128. The added 1 is there because that character
  // takes two bytes in UTF-8.
  EXPECT_EQ(alt(sym2).size(), std::string("a::").size() + 128 + 1);
}

// Writes a number the way back-references expect it: 0 is "_", any other v is v - 1 in base 62
// followed by "_". So 8 gives "7_" and 63 gives "10_".
std::string base62(unsigned long v) {
  if (v == 0) return "_";
  v -= 1;
  std::string d;
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  do {
    d.insert(d.begin(), digits[v % 62]);
    v /= 62;
  } while (v);
  return d + "_";
}

bool valid_utf8(const std::string& s) {
  return tarn::core::str::from_utf8(Bytes(reinterpret_cast<const u8*>(s.data()), s.size())).is_ok();
}

TEST(Demangle, BoundsOnHostileSymbols) {
  // Each tuple holds the previous one twice: 2^40 names if printed in full.
  std::string inner = "INvC1a1fTuuE";
  // Offsets count from just after "_Y": in INvC1a1fTuuE the T is at index 8.
  size_t prev = 8;  // the first tuple
  for (int i = 0; i < 40; ++i) {
    // The tuple about to be appended starts at the current end, so its offset is taken before the
    // text grows and becomes the next round's target.
    size_t here = inner.size();
    inner += "TB" + base62(prev) + "B" + base62(prev) + "E";
    prev = here;
  }
  inner += "E";
  std::string sym = "_Y" + inner;
  ASSERT_TRUE(dm::try_demangle(S(sym)).is_ok());
  std::string out = plain(sym);
  // The extra byte is the '?' that marks where printing stopped.
  EXPECT_LE(out.size(), tarn::tarnc_demangle::v0::MAX_OUTPUT + 1);
  EXPECT_EQ(out.back(), '?');
  EXPECT_TRUE(valid_utf8(out));

  // A reference back to the start of its own path never ends by itself.
  EXPECT_EQ(alt("_YNvB_3foo").substr(0, 5), "?::fo");

  // Nesting deeper than the bound is rejected before any printing...
  std::string deep = "_Y";
  // Apart from its depth this symbol is well formed, with one name for each Nv, so only the
  // nesting limit can reject it.
  for (int i = 0; i < 5000; ++i) deep += "Nv";
  deep += "C1a";
  for (int i = 0; i < 5000; ++i) deep += "1b";
  EXPECT_TRUE(dm::try_demangle(S(deep)).is_err());
  // One more E than T, as the last one closes the argument list opened by I.
  std::string tuple = "_YINvC1a1f" + std::string(100000, 'T') + std::string(100001, 'E');
  EXPECT_TRUE(dm::try_demangle(S(tuple)).is_err());
  // ...and a little below it prints in full.
  std::string ok = "_Y";
  for (int i = 0; i < 150; ++i) ok += "Nv";
  ok += "C1a";
  for (int i = 0; i < 150; ++i) ok += "1b";
  std::string want = "a";
  for (int i = 0; i < 150; ++i) want += "::b";
  EXPECT_EQ(alt(ok), want);
}

TEST(Demangle, AsStrAndDebug) {
  auto d = dm::demangle("_ZN3foo3barE.llvm.99");
  // as_str() gives the symbol without the .llvm. suffix, still mangled.
  EXPECT_EQ(std::string(d.as_str().data(), d.as_str().len()), "_ZN3foo3barE");
  EXPECT_EQ(str(tarn::format("{:?}", d)), "foo::bar");
}

}  // namespace
