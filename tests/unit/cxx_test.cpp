// C++ standard types meeting the library's (include/tarn/cxx.hpp).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <span>
#include <string>
#include <string_view>

#include "tarn/cxx.hpp"

using namespace std::literals;

namespace {

// Checks that standard C++ strings, spans, durations and paths convert to the library's types and
// back without losing anything unannounced. Several tests build a table that pairs a converted
// value with the expected one, then loop over it; `fmt` and `bytes_of` copy results out by pointer
// and length so that they compare as `std::string`. Inputs that cannot be converted run inside
// `tarn::catch_unwind`, which turns the panic into an error result for the test to examine.
std::string fmt(const tarn::String& s) { return std::string(s.as_str().data(), s.len()); }

TEST(CxxInterop, EveryCStringTypeFormats) {
  std::string owned = "tab\there";
  std::string_view view = "vi\"ew";
  const char* c = "c\nstr";
  char buffer[] = "buf";
  char* mutable_c = buffer;
  const char* null = nullptr;
  // The literal is split so that the hex escape ends at ff; in one piece, the b would be read as a
  // further hex digit.
  std::string broken = "a\xff" "b";
  struct Case {
    tarn::String got;
    const char* want;
  };
  // In the padding row, "tab" gets three spaces on its left to reach 6, "vi" gets three dashes
  // after it to reach 5, and "str" (c + 2 skips the c and the newline) gets two spaces on each
  // side to reach 7.
  const Case cases[] = {
      {tarn::format("{}|{:?}", owned, owned), "tab\there|\"tab\\there\""},
      {tarn::format("{}|{:?}", view, view), "vi\"ew|\"vi\\\"ew\""},
      {tarn::format("{}|{:?}", c, c), "c\nstr|\"c\\nstr\""},
      {tarn::format("{}|{:?}", mutable_c, mutable_c), "buf|\"buf\""},
      {tarn::format("{}|{:?}", buffer, buffer), "buf|\"buf\""},
      {tarn::format("{}|{:?}", "lit", "lit"), "lit|\"lit\""},
      {tarn::format("[{:>6}] [{:-<5}] [{:^7}]", owned.substr(0, 3), view.substr(0, 2), c + 2),
       "[   tab] [vi---] [  str  ]"},
      {tarn::format("{}|{:?}", null, null), "(null)|\"(null)\""},
      // Bytes that are not UTF-8 show as U+FFFD rather than breaking the text.
      {tarn::format("{}", broken), "a\xEF\xBF\xBD" "b"},
      {tarn::format("{}", ""s), ""},
  };
  // `fmt` yields a `std::string`, so comparing it with `want` compares characters, not pointers.
  for (const Case& k : cases) EXPECT_EQ(fmt(k.got), k.want);
}

TEST(CxxInterop, StrAndStringConvert) {
  std::string_view sv = "grüße";
  tarn::Str s{sv};
  // Both lengths count bytes, not characters: in UTF-8 "grüße" is 7, as ü and ß take two bytes
  // each.
  EXPECT_EQ(s.len(), sv.size());
  EXPECT_TRUE(s == sv);
  EXPECT_TRUE(sv == s);
  std::string_view back = s;
  // The same pointer comes back, so neither conversion copied: the views last only as long as the
  // characters behind `sv`.
  EXPECT_EQ(back.data(), sv.data());
  EXPECT_EQ(tarn::to_std_string(s), "grüße");

  tarn::String t = "abc";
  t += "-";
  t += sv;
  t += std::string("!");
  t += tarn::Char(U'é');
  t += tarn::Str("x");
  EXPECT_TRUE(t == "abc-grüße!éx");
  EXPECT_TRUE(t == "abc-grüße!éx"sv);
  EXPECT_FALSE(t == "abc");
  std::string_view tv = t;
  EXPECT_EQ(tv, "abc-grüße!éx");
  EXPECT_EQ(std::string(t), "abc-grüße!éx");
  tarn::String from_view{"view"sv};
  EXPECT_TRUE(from_view == "view");

  // A char buffer counts up to its first NUL.
  char buf[16] = "short";
  EXPECT_EQ(tarn::String(buf).len(), 5u);

  EXPECT_TRUE(tarn::to_str("ok"sv).is_ok());
  // 0xC3 opens a two-byte sequence that never gets its second byte, so only the "a" before it is
  // valid and `valid_up_to` is 1.
  auto bad = tarn::to_str("a\xc3"sv);
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error().valid_up_to(), 1u);
}

TEST(CxxInterop, NonUtf8IsAPanicAtTheCaller) {
  // 0xE2 0x82 are the first two bytes of a three-byte sequence. It begins after "ok", which is the
  // index 2 in the message.
  std::string bad = "ok\xe2\x82";
  // Unlike `to_str`, which returns an error, the direct conversions and `+=` have no result to
  // report through, so bad bytes panic.
  auto r = tarn::catch_unwind([&] { return tarn::Str{bad}; });
  ASSERT_TRUE(r.is_err());
  const tarn::String* msg = r.error().downcast_ref<tarn::String>();
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(fmt(*msg), "a C++ string is not UTF-8: incomplete utf-8 byte sequence from index 2");
  EXPECT_TRUE(tarn::catch_unwind([&] { return tarn::String(bad); }).is_err());
  EXPECT_TRUE(tarn::catch_unwind([&] { tarn::String t; t += bad; }).is_err());
}

TEST(CxxInterop, VecViewsAsSpanAndBuildsFromAList) {
  tarn::Vec<int> v = {3, 1, 4, 1, 5};
  std::span<int> sp = v;
  std::span<const int> csp = v.as_slice();
  EXPECT_EQ(sp.size(), 5u);
  // The span shares the vector's storage instead of copying it, which is why the write through
  // `sp[0]` below shows up in `v[0]`.
  EXPECT_EQ(sp.data(), v.as_ptr());
  EXPECT_EQ(csp[2], 4);
  sp[0] = 9;
  EXPECT_EQ(v[0], 9);
  tarn::Vec<tarn::String> names = {"a", "b"};
  EXPECT_TRUE(names[1] == "b");
}

TEST(CxxInterop, DurationFromChrono) {
  struct Case {
    tarn::Duration got;
    tarn::u64 secs;
    tarn::u32 nanos;
  };
  // Each value splits into whole seconds and the nanoseconds left over: 1'000'000'007 ns gives 1
  // and 7. Parts finer than a nanosecond are dropped, so 1'500 ps, or 1.5 ns, gives 1.
  const Case cases[] = {
      {250ms, 0, 250'000'000},
      {3s, 3, 0},
      {std::chrono::minutes(2), 120, 0},
      {std::chrono::nanoseconds(1'000'000'007), 1, 7},
      {std::chrono::microseconds(1), 0, 1000},
      {std::chrono::duration<long long, std::pico>(1'500), 0, 1},
      {std::chrono::duration<double>(1.5), 1, 500'000'000},
      {std::chrono::hours(0), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.as_secs(), c.secs);
    EXPECT_EQ(c.got.subsec_nanos(), c.nanos);
  }
  // Seconds are held unsigned, so a negative duration has no counterpart and must panic instead of
  // wrapping to a huge one.
  auto neg = tarn::catch_unwind([] { return tarn::Duration(-1ms); });
  ASSERT_TRUE(neg.is_err());
  auto big = tarn::catch_unwind([] {
    // About 9.2e18 units of 1e18 seconds each is far beyond what a 64-bit count of seconds can
    // hold.
    return tarn::Duration(std::chrono::duration<long long, std::exa>(std::numeric_limits<long long>::max()));
  });
  EXPECT_TRUE(big.is_err());
}

TEST(CxxInterop, DurationToChrono) {
  const tarn::Duration d = tarn::Duration::new_(90, 1'234'567);
  // Lossless targets convert implicitly.
  std::chrono::nanoseconds ns = d;
  // 90 s is 90'000'000'000 ns, and the extra 1'234'567 ns are added to it.
  EXPECT_EQ(ns.count(), 90'001'234'567);
  std::chrono::duration<long long, std::pico> ps = d;
  EXPECT_EQ(ps.count(), 90'001'234'567'000);
  std::chrono::duration<double> fs = d;
  EXPECT_DOUBLE_EQ(fs.count(), 90.001234567);
  static_assert(std::is_convertible_v<tarn::Duration, std::chrono::nanoseconds>);
  // Coarser ones only explicitly, truncating as duration_cast does.
  static_assert(!std::is_convertible_v<tarn::Duration, std::chrono::milliseconds>);
  EXPECT_EQ(std::chrono::milliseconds(d).count(), 90'001);
  EXPECT_EQ(std::chrono::minutes(d).count(), 1);
  using Sevens = std::chrono::duration<int, std::ratio<7>>;
  // 90 s holds twelve whole periods of 7 s (84 s); the remaining 6 s are cut off, not rounded up.
  EXPECT_EQ(Sevens(d).count(), 12);
  // The round trip keeps every nanosecond.
  EXPECT_EQ(tarn::Duration(std::chrono::nanoseconds(d)), d);
  std::this_thread::sleep_for(std::chrono::nanoseconds(tarn::Duration::from_nanos(1)));

  // The explicit conversions check the range of the target's count type and panic when it is
  // exceeded: an `i8` count of seconds takes 127 but not 200.
  auto big = tarn::catch_unwind([] { return std::chrono::nanoseconds(tarn::Duration::max()).count(); });
  EXPECT_TRUE(big.is_err());
  auto small_rep = tarn::catch_unwind(
      [] { return std::chrono::duration<tarn::i8>(tarn::Duration::from_secs(200)).count(); });
  EXPECT_TRUE(small_rep.is_err());
  EXPECT_EQ(std::chrono::duration<tarn::i8>(tarn::Duration::from_secs(127)).count(), 127);
}

}  // namespace

namespace {

// Copies by pointer and length with no UTF-8 check, so a path holding 0xFF can be compared byte
// for byte.
std::string bytes_of(tarn::Path p) { return std::string(reinterpret_cast<const char*>(p.as_bytes().ptr), p.as_bytes().len()); }

TEST(CxxInterop, PathsConvertBothWays) {
  std::string owned = "dir/a\xff.txt";  // a path need not be UTF-8
  std::string_view view = "dir/b.txt";
  std::filesystem::path fp = "/usr/lib";
  struct Case {
    tarn::Path got;
    std::string want;
  } cases[] = {
      {owned, owned},
      {view, "dir/b.txt"},
      {fp, "/usr/lib"},
      {tarn::Path::new_(owned), owned},
      {tarn::Path::new_(fp), "/usr/lib"},
  };
  for (auto& c : cases) EXPECT_EQ(bytes_of(c.got), c.want);

  // Owned copies, which outlive what they came from.
  tarn::PathBuf from_std = tarn::PathBuf::from(std::string("x/y"));
  tarn::PathBuf from_view = tarn::PathBuf::from(view);
  tarn::PathBuf from_fs = tarn::PathBuf::from(std::filesystem::path("/etc"));
  tarn::PathBuf copied(from_fs.as_path());
  EXPECT_EQ(bytes_of(from_std), "x/y");
  EXPECT_EQ(bytes_of(from_view), "dir/b.txt");
  EXPECT_EQ(bytes_of(copied), "/etc");
  // `join` puts in the separator itself: "/etc" and "hosts" make "/etc/hosts".
  EXPECT_EQ(copied.join("hosts").as_path(), tarn::Path("/etc/hosts"));

  // And back.
  std::string_view back = copied;
  std::string_view back_ref = copied.as_path();
  EXPECT_EQ(back, "/etc");
  EXPECT_EQ(back_ref, "/etc");
  EXPECT_EQ(tarn::to_std_path(from_std.join("z")), std::filesystem::path("x/y/z"));
  EXPECT_EQ(tarn::to_std_path(tarn::Path(owned)).native(), owned);
}

TEST(CxxInterop, ExplicitCopiesAndCowFormat) {
  tarn::Str borrowed = "text";
  tarn::String copy(borrowed);
  EXPECT_EQ(copy.as_str(), borrowed);
  // Equal text at a different address proves that the explicit constructor made a copy.
  EXPECT_NE(copy.as_str().data(), borrowed.data());
  const tarn::u8 bad[] = {'a', 0xFF, 'b'};
  // The lossy conversion makes new text only when it has to replace something. All three bytes
  // include 0xFF, so the result is owned; the first byte alone is valid, so `kept` still borrows
  // from `bad`.
  tarn::Cow<tarn::Str> owned = tarn::String::from_utf8_lossy(tarn::Bytes(bad, 3));
  tarn::Cow<tarn::Str> kept = tarn::String::from_utf8_lossy(tarn::Bytes(bad, 1));
  EXPECT_TRUE(owned.is_owned());
  EXPECT_TRUE(kept.is_borrowed());
  EXPECT_EQ(fmt(tarn::format("[{}] [{:>3}] {:?}", owned, kept, owned)), "[a\xEF\xBF\xBD" "b] [  a] \"a\xEF\xBF\xBD" "b\"");
}

}  // namespace
