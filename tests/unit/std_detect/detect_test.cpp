/*
 * Tests how processor features are derived from CPUID and the XCR0 register, first on described
 * processors and then on the real one. A `FakeCpu` hands its register values to
 * `detect_features_from` through the callbacks of a `CpuSource`, and the resulting bit set is
 * queried with `has`. The tests on the real machine go through `is_detected` instead and compare
 * its answers with /proc/cpuinfo, with CPUID read directly and with the words of the cache.
 */
#include <cpuid.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace detect = tarn::std::std_detect::detect;
using detect::Feature;
using detect::os::CpuidRegs;

namespace {

// A described processor: CPUID answers by (leaf, sub-leaf), the rest zero.
struct FakeCpu {
  // Keyed by leaf and sub-leaf together, so {0xD, 1} is a different entry from {0xD, 0}, which no
  // test fills in and which therefore reads as zero.
  std::map<std::pair<u32, u32>, CpuidRegs> leaves;
  u64 xcr0 = 0;
  detect::cache::Initializer detect() {
    // The callbacks capture nothing and get this object back through the `void*` context, so `src`
    // is good only while the `FakeCpu` lives; here it is used up before the function returns.
    detect::os::CpuSource src{[](void* c, u32 leaf, u32 sub) {
                                auto& m = static_cast<FakeCpu*>(c)->leaves;
                                auto it = m.find({leaf, sub});
                                return it == m.end() ? CpuidRegs{0, 0, 0, 0} : it->second;
                              },
                              [](void* c) { return static_cast<FakeCpu*>(c)->xcr0; }, this};
    return detect::os::detect_features_from(src);
  }
};

// Turns bit positions into a register value: bits({0, 1, 3}) is 1 + 2 + 8 = 11. Positions must
// stay within 0 to 31, and the unsigned 1 keeps a shift by 31 well defined.
constexpr u32 bits(std::initializer_list<int> ns) {
  u32 w = 0;
  for (int n : ns) w |= u32(1) << n;
  return w;
}

// Vendor registers in CPUID order EBX, EDX, ECX.
CpuidRegs vendor(const char* v, u32 max_basic) {
  // The fields run EAX, EBX, ECX, EDX, with the highest basic leaf in EAX. `v` must hold at least
  // 12 characters: "GenuineIntel" becomes "Genu" in EBX, "ineI" in EDX and "ntel" in ECX.
  CpuidRegs r{max_basic, 0, 0, 0};
  memcpy(&r.ebx, v, 4);
  memcpy(&r.edx, v + 4, 4);
  memcpy(&r.ecx, v + 8, 4);
  return r;
}

// Everything on: leaf 1 with XSAVE/OSXSAVE, AVX, FMA, SSE4.2, POPCNT; leaf 7
// with AVX2, BMI, AVX-512F, and the extended leaf with LZCNT, SSE4A, TBM.
FakeCpu full_cpu(const char* v, u32 max_basic, u64 xcr0) {
  FakeCpu c;
  c.leaves[{0, 0}] = vendor(v, max_basic);
  // ECX bit 26 says the processor has XSAVE, and bit 27 (OSXSAVE) that the operating system has
  // turned it on; detection needs the second before XCR0 means anything.
  c.leaves[{1, 0}] = {0, 0, bits({0, 12, 20, 23, 26, 27, 28}), bits({25, 26})};
  c.leaves[{7, 0}] = {0, bits({3, 5, 8, 16, 29}), bits({1}), 0};
  c.leaves[{0xD, 1}] = {bits({0, 1, 3}), 0, 0, 0};
  // EAX holds the highest extended leaf, which must reach 0x80000001 for the next entry to count.
  c.leaves[{0x80000000u, 0}] = {0x80000008u, 0, 0, 0};
  c.leaves[{0x80000001u, 0}] = {0, 0, bits({5, 6, 21}), 0};
  c.xcr0 = xcr0;
  return c;
}

std::string sv(Str s) { return std::string(s.data(), s.len()); }

bool has(detect::cache::Initializer s, Feature f) { return s.test(static_cast<u32>(f)); }

TEST(CpuFeatures, OperatingSystemStateGatesAvx) {
  struct Case {
    const char* what;
    // `full_cpu` fills in the same leaves whatever this is, so a low value checks that detection
    // respects the limit: with 0x6, leaf 7 still has its bits set but must not be used.
    u32 max_basic;
    // A mask of the register state the system saves. 0xE7 has bits 0, 1, 2, 5, 6 and 7 set; 0x7
    // drops the three AVX-512 bits, and 0x3 drops the AVX bit 2 as well.
    u64 xcr0;
    std::set<Feature> present, absent;
  } cases[] = {
      {"all state enabled", 0xD, 0xE7,
       {Feature::avx, Feature::avx2, Feature::fma, Feature::xsave, Feature::xsaveopt, Feature::xsavec,
        Feature::xsaves, Feature::avx512f, Feature::avx512vbmi, Feature::sse4_2, Feature::popcnt},
       {}},
      {"AVX state off", 0xD, 0x3,
       {Feature::sse4_2, Feature::popcnt, Feature::sse3, Feature::bmi1, Feature::sha},
       {Feature::avx, Feature::avx2, Feature::fma, Feature::xsave, Feature::xsaveopt, Feature::avx512f,
        Feature::avx512vbmi}},
      {"no AVX-512 state", 0xD, 0x7, {Feature::avx, Feature::avx2}, {Feature::avx512f, Feature::avx512vbmi}},
      {"no leaf 0xD", 0x7, 0xE7, {Feature::avx, Feature::avx512f}, {Feature::xsaveopt, Feature::xsaves}},
      {"no leaf 7", 0x6, 0xE7, {Feature::avx, Feature::sse4_2, Feature::lzcnt},
       {Feature::bmi1, Feature::bmi2, Feature::avx2, Feature::sha, Feature::avx512f}},
  };
  for (const Case& c : cases) {
    FakeCpu cpu = full_cpu("GenuineIntel", c.max_basic, c.xcr0);
    auto s = cpu.detect();
    for (Feature f : c.present) EXPECT_TRUE(has(s, f)) << c.what << ": " << sv(detect::arch::to_str(f));
    for (Feature f : c.absent) EXPECT_FALSE(has(s, f)) << c.what << ": " << sv(detect::arch::to_str(f));
  }
}

TEST(CpuFeatures, OsxsaveOffSkipsXgetbv) {
  FakeCpu cpu = full_cpu("GenuineIntel", 0xD, 0xE7);
  // XCR0 still claims every state and the AVX bit stays set, so only the cleared OSXSAVE bit can
  // turn these features off.
  cpu.leaves[{1, 0}].ecx &= ~bits({27});
  auto s = cpu.detect();
  EXPECT_FALSE(has(s, Feature::avx));
  EXPECT_FALSE(has(s, Feature::xsave));
  EXPECT_TRUE(has(s, Feature::sse4_2));
}

TEST(CpuFeatures, VendorSpecificBits) {
  for (const char* v : {"AuthenticAMD", "HygonGenuine", "GenuineIntel", "CentaurHauls"}) {
    // The four processors differ in nothing but the vendor string. HygonGenuine is expected to
    // behave like AMD, and LZCNT must not depend on the vendor.
    bool amd = std::string(v) != "GenuineIntel" && std::string(v) != "CentaurHauls";
    auto s = full_cpu(v, 0xD, 0xE7).detect();
    EXPECT_EQ(has(s, Feature::sse4a), amd) << v;
    EXPECT_EQ(has(s, Feature::tbm), amd) << v;
    EXPECT_TRUE(has(s, Feature::lzcnt)) << v;
  }
}

TEST(CpuFeatures, EmptyBasicLeafAndNoExtendedLeaf) {
  // The higher leaves are still filled in, extended ones included, yet a highest basic leaf of 0
  // must give an empty set.
  FakeCpu zero = full_cpu("GenuineIntel", 0, 0xE7);
  EXPECT_EQ(zero.detect().bits(), 0u);
  FakeCpu no_ext = full_cpu("AuthenticAMD", 0xD, 0xE7);
  // Leaf 0x80000001 keeps its bits; only the reported maximum now says that it does not exist.
  no_ext.leaves[{0x80000000u, 0}] = {0, 0, 0, 0};
  auto s = no_ext.detect();
  EXPECT_FALSE(has(s, Feature::lzcnt));
  EXPECT_FALSE(has(s, Feature::sse4a));
}

TEST(CpuFeatures, NamesInBitOrder) {
  std::vector<std::string> names;
  for (Feature f : detect::features()) names.push_back(std::string(sv(detect::arch::to_str(f))));
  // The count, both ends and two names in the middle pin the order, so a feature inserted or moved
  // shows up here. The set below proves that no name occurs twice.
  ASSERT_EQ(names.size(), 49u);
  EXPECT_EQ(names.front(), "aes");
  EXPECT_EQ(names.back(), "rtm");
  EXPECT_EQ(names[10], "sse4.1");
  EXPECT_EQ(names[33], "avx512vp2intersect");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 49u);
  EXPECT_EQ(support::panic_message([] { (void)detect::arch::to_str(Feature::_last); }),
            "internal error: entered unreachable code");
}

// Names /proc/cpuinfo writes the same way (with "_" for "."); the rest of the
// table is named differently there (sse3 is "pni", lzcnt "abm", ...) or
// means something else (gfni without AVX-512).
TEST(CpuFeatures, AgreesWithProcCpuinfo) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string w; words >> w;) flags.insert(w);
    // Only the first processor's flags are read.
    break;
  }
  if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";
  const std::set<std::string> shared = {
      "aes",      "pclmulqdq", "rdrand",   "rdseed",   "tsc",      "mmx",        "sse",        "sse2",
      "ssse3",    "sse4_1",    "sse4_2",   "sse4a",    "avx",      "avx2",       "avx512f",    "avx512cd",
      "avx512er", "avx512pf",  "avx512bw", "avx512dq", "avx512vl", "avx512ifma", "avx512vbmi", "f16c",
      "fma",      "bmi1",      "bmi2",     "tbm",      "popcnt",   "fxsr",       "xsave",      "xsaveopt",
      "xsaves",   "xsavec",    "adx",      "rtm"};
  // Flags the kernel removes from /proc/cpuinfo while CPUID still reports
  // them; here only "in CPUID, not in cpuinfo" is accepted, never the reverse.
  const std::map<std::string, const char*> kernel_clears = {
      {"rdseed", "AMD family 0x1A: \"RDSEED32 is broken. Disabling the corresponding CPUID bit.\""},
      {"rdrand", "AMD families 0x15/0x16 whose RDRAND fails after resume"},
      {"rtm", "TSX disabled, or RTM always aborting, without the CPUID bit being hidden"},
  };
  int compared = 0;
  for (Feature f : detect::features()) {
    std::string name(sv(detect::arch::to_str(f)));
    // "sse4.1" becomes "sse4_1", the kernel's spelling.
    for (char& c : name)
      if (c == '.') c = '_';
    if (!shared.count(name)) continue;
    ++compared;
    bool listed = flags.count(name) == 1;
    if (detect::is_detected(f) && !listed && kernel_clears.count(name)) continue;
    EXPECT_EQ(detect::is_detected(f), listed) << name;
  }
  // This is the size of `shared`. Names that are not in it are skipped silently, so without this
  // count a renamed feature would drop out of the comparison unnoticed.
  EXPECT_EQ(compared, 36);
}

// Where the kernel and CPUID disagree, the answer is CPUID's.
TEST(CpuFeatures, FollowsCpuidWhereTheKernelOverrides) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(__get_cpuid(0, &a, &b, &c, &d));
  unsigned max_basic = a;
  ASSERT_TRUE(__get_cpuid(1, &a, &b, &c, &d));
  EXPECT_EQ(detect::is_detected(Feature::rdrand), ((c >> 30) & 1) == 1);
  unsigned ebx7 = 0;
  // Leaf 7 is read only if the processor has it; otherwise `ebx7` stays 0 and both features below
  // are expected to be absent.
  if (max_basic >= 7) __cpuid_count(7, 0, a, ebx7, c, d);
  EXPECT_EQ(detect::is_detected(Feature::rdseed), ((ebx7 >> 18) & 1) == 1);
  EXPECT_EQ(detect::is_detected(Feature::rtm), ((ebx7 >> 11) & 1) == 1);
}

TEST(CpuFeatures, CacheFilledOnceWithMarker) {
  (void)detect::is_detected(Feature::sse2);
  // The call above has filled the cache, so both words can be read directly. Each carries the
  // marker, which tells "no features" from "not yet filled". The 49 features all fit in the first
  // word, leaving the second with the marker alone.
  u64 w0 = detect::cache::CACHE[0].load();
  u64 w1 = detect::cache::CACHE[1].load();
  EXPECT_EQ(w0 >> 63, 1u);
  EXPECT_EQ(w1, detect::cache::INITIALIZED);
  EXPECT_EQ(w0 & ~detect::cache::INITIALIZED, detect::os::detect_features().bits());
  EXPECT_TRUE(detect::is_detected(Feature::sse2));  // every x86-64 has it
}

}  // namespace
