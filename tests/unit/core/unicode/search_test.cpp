// The three table walks on small hand-made tables, so that every rule of the
// encodings is exercised, including the ones the generated tables happen not
// to use (each bitset transform, a truncated run table).
#include <gtest/gtest.h>

#include "tarn/core/unicode/search.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace search = tarn::core::unicode::search;

// Members [5, 10), [300, 302) and {1000}. Region 0 ends at 300 after an
// open-ended non-member run; region 1 starts on an odd index (members first).
constexpr uint32_t kRuns[] = {(0u << 21) | 300, (3u << 21) | 1000, (5u << 21) | 0x110000};
constexpr uint8_t kOffsets[] = {5, 5, 0, 2, 0, 1, 0};

TEST(SkipSearch, RegionsAndOpenEndedRuns) {
  struct Case {
    uint32_t c;
    bool member;
  };
  const Case cases[] = {
      {0, false},    {4, false},   {5, true},      {9, true},     {10, false},
      {299, false},  {300, true},  {301, true},    {302, false},  {999, false},
      {1000, true},  {1001, false}, {0x10FFFF, false}, {0x110000, false}, {0xFFFFFFFF, false},
  };
  for (const Case& k : cases) EXPECT_EQ(search::skip_search(k.c, kRuns, kOffsets), k.member) << k.c;
}

// Members from U+0000, a block-wide member run and regions that end inside
// blocks and on block edges.
constexpr uint32_t kRuns2[] = {(0u << 21) | 0x200, (3u << 21) | 0x1234, (6u << 21) | 0x110000};
constexpr uint8_t kOffsets2[] = {0, 0x40, 0, 0x10, 0xFF, 0, 3, 0};

TEST(SkipSearch, BlockEntryPointsAgreeWithTheSearch) {
  constexpr auto blocks = search::make_run_blocks(kRuns, kOffsets);
  constexpr auto blocks2 = search::make_run_blocks(kRuns2, kOffsets2);
  for (uint32_t c = 0; c < 0x10100; ++c) {
    ASSERT_EQ(search::skip_search_fast(c, blocks, kRuns, kOffsets), search::skip_search(c, kRuns, kOffsets))
        << c;
    ASSERT_EQ(search::skip_search_fast(c, blocks2, kRuns2, kOffsets2),
              search::skip_search(c, kRuns2, kOffsets2))
        << c;
  }
  // U+0000..U+003F are members, then nothing up to U+0200.
  EXPECT_TRUE(search::skip_search_fast(0, blocks2, kRuns2, kOffsets2));
  EXPECT_FALSE(search::skip_search_fast(0x40, blocks2, kRuns2, kOffsets2));
  EXPECT_FALSE(search::skip_search_fast(0x1FF, blocks2, kRuns2, kOffsets2));
  EXPECT_TRUE(search::skip_search_fast(0x200, blocks2, kRuns2, kOffsets2));
}

TEST(BitsetSearch, CanonicalAndDerivedWords) {
  constexpr uint8_t chunks[] = {0};
  constexpr uint8_t index[][16] = {{0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  constexpr uint64_t canonical[] = {0x0F};
  constexpr uint8_t mapping[][2] = {
      {0, 0x40 | 4},   // invert, then rotate left by 4: bits 0-3 and 8-63
      {0, 0x80 | 2},   // shift right by 2: bits 0-1
      {0, 0xC0 | 60},  // invert, then shift right by 60: bits 0-3
      {0, 63},         // rotate left by 63: bits 0-2 and 63
  };
  auto member = [&](uint32_t c) { return search::bitset_search(c, chunks, index, canonical, mapping); };
  struct Case {
    uint32_t c;
    bool member;
  };
  const Case cases[] = {
      {0, true},         {3, true},        {4, false},       {63, false},
      {64 + 3, true},    {64 + 4, false},  {64 + 7, false},  {64 + 8, true},   {64 + 63, true},
      {128 + 1, true},   {128 + 2, false}, {192 + 3, true},  {192 + 4, false}, {192 + 63, false},
      {256 + 2, true},   {256 + 3, false}, {256 + 62, false}, {256 + 63, true}, {320 + 0, true},
      {1023, false},     {1024, false},    {0x10FFFF, false}, {0xFFFFFFFF, false},
  };
  for (const Case& k : cases) EXPECT_EQ(member(k.c), k.member) << k.c;
}

constexpr uint8_t kGroups[][2] = {{0x00, 2}, {0x02, 1}};
constexpr uint8_t kLows[] = {0x05, 0x07, 0x40};
// 16 printable, 256 not, the rest printable.
constexpr uint8_t kPrintRuns[] = {0x10, 0x81, 0x00};

TEST(CheckPrintable, SingletonsThenRuns) {
  struct Case {
    uint16_t x;
    bool printable;
  };
  const Case cases[] = {
      {0x00, true},   {0x05, false},  {0x06, true},   {0x07, false},  {0x0F, true},
      {0x10, false},  {0x105, false}, {0x10F, false}, {0x110, true},  {0x205, true},
      {0x240, false}, {0x241, true},  {0x140, true},  {0xFFFF, true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(search::check_printable(k.x, kGroups, kLows, kPrintRuns), k.printable) << k.x;
}

// The block entry points must give the walk's own answer everywhere: on the
// small table above and on one whose runs straddle block edges and end early.
constexpr uint8_t kGroups2[][2] = {{0x01, 1}, {0x7F, 2}, {0xFF, 1}};
constexpr uint8_t kLows2[] = {0x00, 0x10, 0xFF, 0xFE};
constexpr uint8_t kPrintRuns2[] = {0x7F, 0x01, 0x20, 0x82, 0x00, 0x85, 0x10, 0x01};

TEST(CheckPrintable, BlockEntryPointsAgreeWithTheWalk) {
  constexpr auto blocks = search::make_printable_blocks(kGroups, kLows, kPrintRuns);
  constexpr auto blocks2 = search::make_printable_blocks(kGroups2, kLows2, kPrintRuns2);
  for (uint32_t x = 0; x < 0x10000; ++x) {
    auto v = static_cast<uint16_t>(x);
    ASSERT_EQ(search::check_printable_fast(v, blocks, kGroups, kLows, kPrintRuns),
              search::check_printable(v, kGroups, kLows, kPrintRuns))
        << x;
    ASSERT_EQ(search::check_printable_fast(v, blocks2, kGroups2, kLows2, kPrintRuns2),
              search::check_printable(v, kGroups2, kLows2, kPrintRuns2))
        << x;
  }
}

constexpr uint8_t kTruncated[] = {0x10, 0x81};

TEST(CheckPrintable, ATruncatedTwoByteLengthPanics) {
  // A walk that stops before the broken length never reads it.
  EXPECT_TRUE(search::check_printable(0x03, kGroups, kLows, kTruncated));
  EXPECT_PANIC_DEATH(search::check_printable(0x20, kGroups, kLows, kTruncated),
               "called `Option::unwrap\\(\\)` on a `None` value");
}

}  // namespace
