// The substring-search prefilter at every vector level this processor has,
// and the scalar one, on the same inputs: the candidate scan alone against
// a plain loop, and whole forward searches against memmem, including
// dense candidates (where the filter switches off) and matches at every
// position near the scan's block edges and the end of the haystack.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/str/pattern.hpp"
#include "support/prelude.hpp"

namespace {

namespace arch = tarn::core::arch;
using arch::SimdLevel;
using tarn::core::str::pattern::Prefilter;
using tarn::core::str::pattern::TwoWaySearcher;

std::vector<SimdLevel> levels() {
  std::vector<SimdLevel> out{SimdLevel::Scalar};
  for (SimdLevel l : {SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512})
    if (u8(l) <= u8(arch::simd_level())) out.push_back(l);
  return out;
}

Bytes bytes(const std::string& s) { return Bytes(reinterpret_cast<const u8*>(s.data()), s.size()); }

// Every match start of `needle` in `hay` through Two-Way with the prefilter
// at `level`.
std::vector<size_t> two_way_all(const std::string& hay, const std::string& needle, SimdLevel level) {
  Prefilter pf = Prefilter::for_needle(bytes(needle));
  pf.level = level;
  TwoWaySearcher tw = TwoWaySearcher::new_(bytes(needle), hay.size());
  std::vector<size_t> out;
  for (;;) {
    auto m = tw.next(bytes(hay), bytes(needle), &pf);
    if (m.is_none()) return out;
    out.push_back(m->start);
  }
}

// Non-overlapping match starts, leftmost first, as the searcher reports them.
std::vector<size_t> memmem_all(const std::string& hay, const std::string& needle) {
  std::vector<size_t> out;
  size_t at = 0;
  while (at + needle.size() <= hay.size()) {
    const void* r = memmem(hay.data() + at, hay.size() - at, needle.data(), needle.size());
    if (!r) break;
    size_t pos = size_t(static_cast<const char*>(r) - hay.data());
    out.push_back(pos);
    at = pos + needle.size();
  }
  return out;
}

void check(const std::string& hay, const std::string& needle) {
  std::vector<size_t> want = memmem_all(hay, needle);
  for (SimdLevel l : levels())
    ASSERT_EQ(two_way_all(hay, needle, l), want)
        << "level " << int(l) << " needle '" << needle << "' hay size " << hay.size();
}

TEST(PairScan, EveryLevelFindsTheFirstMatch) {
  std::mt19937 rng(3);
  for (int round = 0; round < 3000; ++round) {
    std::string h(1 + rng() % 300, 'a');
    for (char& c : h) c = char('a' + rng() % 3);
    std::string needle(1 + rng() % 6, 'a');
    for (char& c : needle) c = char('a' + rng() % 3);
    if (needle.size() > h.size()) continue;
    Prefilter pf;
    pf.offset1 = rng() % needle.size();
    pf.offset2 = rng() % needle.size();
    pf.byte1 = u8(needle[pf.offset1]);
    pf.byte2 = u8(needle[pf.offset2]);
    pf.scanned = size_t(1) << 40;  // never dense: every level scans to the end
    size_t last = h.size() - needle.size();
    size_t from = rng() % (last + 1);
    size_t want = h.find(needle, from);
    for (SimdLevel l : levels()) {
      pf.level = l;
      auto r = pf.find(reinterpret_cast<const u8*>(h.data()), from, last, bytes(needle));
      if (want == std::string::npos) {
        ASSERT_FALSE(r.found) << int(l);
        ASSERT_EQ(r.pos, last + 1) << int(l);
      } else {
        ASSERT_TRUE(r.found) << int(l) << " " << h << " " << needle;
        ASSERT_EQ(r.pos, want) << int(l);
      }
    }
  }
}

TEST(PairScan, SearchesAgreeWithMemmem) {
  // A match at every position around the 16/32/64-byte edges and the end.
  std::string filler(300, '.');
  for (const char* nd : {"needle", "zq", "xyzzy plugh", "the needle appears"}) {
    std::string needle = nd;
    for (size_t at = 0; at + needle.size() <= filler.size(); ++at) {
      std::string hay = filler;
      hay.replace(at, needle.size(), needle);
      check(hay, needle);
    }
  }
  // English-like text with near misses, and dense candidates (periodic
  // text) where the filter hands over to plain Two-Way.
  std::mt19937 rng(5);
  const char* words[] = {"the ", "needle ", "need ", "le ", "appears ", "app ", "here "};
  for (int round = 0; round < 300; ++round) {
    std::string hay;
    size_t len = 50 + rng() % 2000;
    while (hay.size() < len) hay += words[rng() % 7];
    check(hay, "needle appears");
    check(hay, "needle");
    check(hay, "e ");
  }
  check(std::string(5000, 'a'), std::string(20, 'a') + "b");
  check(std::string(5000, 'a') + "b", std::string(20, 'a') + "b");
  std::string abab;
  while (abab.size() < 4000) abab += "ab";
  check(abab, "abababababc");
  check(abab + "c", "abababababc");
}

// Whether the filter hands over to plain Two-Way: it must when candidates
// come densely (else the worst case is no longer linear) and must not when
// they are sparse or absent, as in runs of a's one shorter than the
// needle's, where the rare byte never lines up with the common one.
TEST(PairScan, SwitchesOffOnlyWhenCandidatesAreDense) {
  // "zq" (the needle's two rarest bytes) every `gap` bytes, the needle once at the end.
  auto spaced = [](size_t gap) {
    std::string hay;
    while (hay.size() < 4000) hay += "zq" + std::string(gap - 2, '.');
    return hay + "zqk";
  };
  auto near_periodic = [](size_t n) {
    std::string hay, unit = std::string(n - 2, 'a') + "b";
    while (hay.size() < 20000) hay += unit;
    return hay;
  };
  struct Case {
    std::string hay, needle;
    bool stays_on;
  };
  const Case cases[] = {
      {spaced(4), "zqk", false},
      {spaced(8), "zqk", false},
      {spaced(64), "zqk", true},
      {spaced(200), "zqk", true},
      {near_periodic(16), std::string(15, 'a') + "b", true},
      {near_periodic(256), std::string(255, 'a') + "b", true},
      {near_periodic(4096), std::string(4095, 'a') + "b", true},
  };
  for (const Case& c : cases) {
    std::vector<size_t> want = memmem_all(c.hay, c.needle);
    for (SimdLevel l : levels()) {
      Prefilter pf = Prefilter::for_needle(bytes(c.needle));
      pf.level = l;
      TwoWaySearcher tw = TwoWaySearcher::new_(bytes(c.needle), c.hay.size());
      std::vector<size_t> got;
      for (auto m = tw.next(bytes(c.hay), bytes(c.needle), &pf); m.is_some();
           m = tw.next(bytes(c.hay), bytes(c.needle), &pf))
        got.push_back(m->start);
      EXPECT_EQ(got, want) << "level " << int(l) << " needle size " << c.needle.size();
      EXPECT_EQ(pf.enabled, c.stays_on) << "level " << int(l) << " needle size " << c.needle.size()
                                        << " candidates " << pf.candidates << " scanned " << pf.scanned;
    }
  }
}

}  // namespace
