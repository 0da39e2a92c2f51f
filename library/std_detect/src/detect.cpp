/*
 * Works out which x86 features the processor offers and the operating system has enabled, and
 * caches the answer as bits. The cache asks the detector for a feature set, which the detector
 * builds by reading CPUID leaves and mapping register bits to features through small rule tables.
 * CPUID and XGETBV are reached through function pointers in a `CpuSource`, so the same decoding
 * runs on the real processor or on supplied register values.
 */
#include "tarn/std_detect/detect.hpp"

#include <cpuid.h>

#include "tarn/core/panicking.hpp"

namespace tarn::std::std_detect::detect {

namespace arch {

Str to_str(Feature f) {
  static constexpr Str NAMES[] = {
      "aes", "pclmulqdq", "rdrand", "rdseed", "tsc", "mmx", "sse", "sse2", "sse3", "ssse3", "sse4.1", "sse4.2",
      "sse4a", "sha", "avx", "avx2", "avx512f", "avx512cd", "avx512er", "avx512pf", "avx512bw", "avx512dq",
      "avx512vl", "avx512ifma", "avx512vbmi", "avx512vpopcntdq", "avx512vbmi2", "avx512gfni", "avx512vaes",
      "avx512vpclmulqdq", "avx512vnni", "avx512bitalg", "avx512bf16", "avx512vp2intersect", "f16c", "fma",
      "bmi1", "bmi2", "lzcnt", "tbm", "popcnt", "fxsr", "xsave", "xsaveopt", "xsaves", "xsavec", "cmpxchg16b",
      "adx", "rtm",
  };
  // Names are looked up by enum value, so they must stay in the order of `Feature`; this checks
  // only the count.
  static_assert(sizeof NAMES / sizeof NAMES[0] == static_cast<usize>(Feature::_last));
  usize i = static_cast<usize>(f);
  if (i >= static_cast<usize>(Feature::_last)) core::panicking::panic("internal error: entered unreachable code");
  return NAMES[i];
}

}  // namespace arch

namespace cache {

constinit ::std::atomic<u64> CACHE[2] = {0, 0};

Initializer detect_and_initialize() {
  Initializer set = os::detect_features();
  CACHE[0].store(set.bits() | INITIALIZED);
  // The second word takes over at bit 63 of the set: that bit lands in bit 0 here.
  CACHE[1].store((set.bits() >> 63) | INITIALIZED);
  return set;
}

}  // namespace cache

namespace os {

namespace {

CpuidRegs real_cpuid(void*, u32 leaf, u32 subleaf) {
  CpuidRegs r{};
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

u64 real_xgetbv(void*) {
  u32 lo, hi;
  // ECX = 0 selects XCR0, the mask of register state the system has enabled; the result comes back
  // split over EDX:EAX.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (u64(hi) << 32) | lo;
}

bool bit(u32 word, u32 n) { return (word >> n) & 1; }

struct Rule {
  u8 reg_bit;
  Feature feature;
};

void take(cache::Initializer& set, u32 word, const Rule* rules, usize n) {
  for (usize i = 0; i < n; ++i)
    if (bit(word, rules[i].reg_bit)) set.set(static_cast<u32>(rules[i].feature));
}

// Deduces the table length, so callers can pass a braced list of rules.
template <usize N>
void take(cache::Initializer& set, u32 word, const Rule (&rules)[N]) {
  take(set, word, rules, N);
}

using F = Feature;

}  // namespace

cache::Initializer detect_features() { return detect_features_from(CpuSource{real_cpuid, real_xgetbv, nullptr}); }

cache::Initializer detect_features_from(const CpuSource& cpu) {
  cache::Initializer set;
  CpuidRegs l0 = cpu.cpuid(cpu.ctx, 0, 0);
  u32 max_basic = l0.eax;
  // Without leaf 1 there is nothing to decode, so the set stays empty.
  if (max_basic == 0) return set;
  char vendor[12];
  // The vendor text lies in EBX, EDX, ECX order, not in register order.
  __builtin_memcpy(vendor, &l0.ebx, 4);
  __builtin_memcpy(vendor + 4, &l0.edx, 4);
  __builtin_memcpy(vendor + 8, &l0.ecx, 4);
  Str vendor_str(vendor, 12);

  CpuidRegs l1 = cpu.cpuid(cpu.ctx, 1, 0);
  u32 ecx1 = l1.ecx, edx1 = l1.edx;
  u32 ebx7 = 0, ecx7 = 0, edx7 = 0, eax7_1 = 0;
  // Leaves above the reported maximum are not queried; their words stay zero, so their rules set
  // nothing.
  if (max_basic >= 7) {
    CpuidRegs l7 = cpu.cpuid(cpu.ctx, 7, 0);
    ebx7 = l7.ebx;
    ecx7 = l7.ecx;
    edx7 = l7.edx;
    eax7_1 = cpu.cpuid(cpu.ctx, 7, 1).eax;
  }
  u32 ecx_ext = 0;
  if (cpu.cpuid(cpu.ctx, 0x80000000u, 0).eax != 0) ecx_ext = cpu.cpuid(cpu.ctx, 0x80000001u, 0).ecx;

  take(set, ecx1, {{0, F::sse3}, {1, F::pclmulqdq}, {9, F::ssse3}, {13, F::cmpxchg16b}, {19, F::sse4_1},
                   {20, F::sse4_2}, {23, F::popcnt}, {25, F::aes}, {29, F::f16c}, {30, F::rdrand}});
  take(set, edx1, {{4, F::tsc}, {23, F::mmx}, {24, F::fxsr}, {25, F::sse}, {26, F::sse2}});
  take(set, ebx7, {{3, F::bmi1}, {8, F::bmi2}, {11, F::rtm}, {18, F::rdseed}, {19, F::adx}, {29, F::sha}});
  take(set, ecx_ext, {{5, F::lzcnt}});

  // The AVX registers count only when the operating system saves them.
  if (bit(ecx1, 26) && bit(ecx1, 27)) {
    // XGETBV faults unless the system has set OSXSAVE (bit 27), hence the test before it.
    u64 xcr0 = cpu.xgetbv(cpu.ctx);
    // Bits 1 and 2 are the SSE and AVX state; both must be enabled. An XCR0 of 0x7 passes here but
    // fails the AVX-512 test below, while 0xE7 passes both.
    if ((xcr0 & 6) == 6) {
      take(set, ecx1, {{26, F::xsave}, {12, F::fma}, {28, F::avx}});
      take(set, ebx7, {{5, F::avx2}});
      if (max_basic >= 0xD)
        take(set, cpu.cpuid(cpu.ctx, 0xD, 1).eax, {{0, F::xsaveopt}, {1, F::xsavec}, {3, F::xsaves}});
      // Bits 5 to 7 cover the mask registers and the two parts of the ZMM state; AVX-512 needs all
      // three.
      if ((xcr0 & 0xE0) == 0xE0) {
        take(set, ebx7, {{16, F::avx512f}, {17, F::avx512dq}, {21, F::avx512ifma}, {26, F::avx512pf},
                         {27, F::avx512er}, {28, F::avx512cd}, {30, F::avx512bw}, {31, F::avx512vl}});
        take(set, ecx7, {{1, F::avx512vbmi}, {6, F::avx512vbmi2}, {8, F::avx512gfni}, {9, F::avx512vaes},
                         {10, F::avx512vpclmulqdq}, {11, F::avx512vnni}, {12, F::avx512bitalg},
                         {14, F::avx512vpopcntdq}});
        take(set, edx7, {{8, F::avx512vp2intersect}});
        take(set, eax7_1, {{5, F::avx512bf16}});
      }
    }
  }
  // These two bits are read as features only for these vendors.
  if (vendor_str == Str("AuthenticAMD") || vendor_str == Str("HygonGenuine"))
    take(set, ecx_ext, {{6, F::sse4a}, {21, F::tbm}});
  return set;
}

}  // namespace os

}  // namespace tarn::std::std_detect::detect
