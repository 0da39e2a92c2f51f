#include "core/src/arch/x86.hpp"

#include <atomic>

namespace tarn::core::arch {

namespace {

struct Regs {
  u32 eax, ebx, ecx, edx;
};

Regs cpuid(u32 leaf, u32 sub) {
  Regs r;
  asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(sub));
  return r;
}

u64 xgetbv0() {
  u32 lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (u64(hi) << 32) | lo;
}

constexpr bool bit(u32 word, unsigned n) { return (word >> n) & 1; }

// 0 = not asked yet; otherwise the level plus one.
::std::atomic<u8> CACHE{0};

}  // namespace

SimdLevel detect_simd_level() {
  u32 max_leaf = cpuid(0, 0).eax;
  if (max_leaf < 1) return SimdLevel::Scalar;
  Regs l1 = cpuid(1, 0);
  if (!bit(l1.ecx, 9) || !bit(l1.ecx, 19)) return SimdLevel::Scalar;  // SSSE3, SSE4.1
  // Wider registers count only when the kernel saves them (OSXSAVE, then
  // the XMM/YMM and opmask/ZMM state bits of XCR0).
  if (!bit(l1.ecx, 27) || !bit(l1.ecx, 28) || max_leaf < 7) return SimdLevel::Sse41;
  u64 xcr0 = xgetbv0();
  if ((xcr0 & 0x6) != 0x6) return SimdLevel::Sse41;
  Regs l7 = cpuid(7, 0);
  if (!bit(l7.ebx, 5)) return SimdLevel::Sse41;  // AVX2
  bool avx512 = bit(l7.ebx, 16) && bit(l7.ebx, 30) && (xcr0 & 0xE0) == 0xE0;  // F, BW
  return avx512 ? SimdLevel::Avx512 : SimdLevel::Avx2;
}

SimdLevel simd_level() {
  u8 c = CACHE.load(::std::memory_order_relaxed);
  if (c == 0) [[unlikely]] {
    c = u8(u8(detect_simd_level()) + 1);
    CACHE.store(c, ::std::memory_order_relaxed);
  }
  return SimdLevel(c - 1);
}

}  // namespace tarn::core::arch
