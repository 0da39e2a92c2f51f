// Run-time detection of x86-64 instruction-set extensions: CPUID and XGETBV
// are read once per process into a two-word bit cache; every later query is
// one relaxed load and a bit test, compiled into the caller.
//   if (tarn::std::std_detect::detect::is_detected(Feature::avx2)) ...
#pragma once

#include <atomic>

#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::std_detect::detect {

namespace arch {

// The value is the feature's bit in the cache.
enum class Feature : u8 {
  aes, pclmulqdq, rdrand, rdseed, tsc, mmx, sse, sse2, sse3, ssse3, sse4_1, sse4_2, sse4a, sha, avx, avx2,
  avx512f, avx512cd, avx512er, avx512pf, avx512bw, avx512dq, avx512vl, avx512ifma, avx512vbmi,
  avx512vpopcntdq, avx512vbmi2, avx512gfni, avx512vaes, avx512vpclmulqdq, avx512vnni, avx512bitalg,
  avx512bf16, avx512vp2intersect, f16c, fma, bmi1, bmi2, lzcnt, tbm, popcnt, fxsr, xsave, xsaveopt,
  xsaves, xsavec, cmpxchg16b, adx, rtm,
  _last,
};

// The feature's name ("sse4.1"); `_last` is not a feature and panics.
TARN_EXPORT Str to_str(Feature f);

}  // namespace arch

using arch::Feature;

namespace cache {

// A set of detected features: bit n is feature n.
class Initializer {
 public:
  constexpr Initializer() = default;
  constexpr explicit Initializer(u64 bits) : bits_(bits) {}
  constexpr bool test(u32 bit) const { return bit < 64 && (bits_ >> bit) & 1; }
  constexpr void set(u32 bit) { bits_ |= u64(1) << bit; }
  constexpr u64 bits() const { return bits_; }
  friend constexpr bool operator==(Initializer, Initializer) = default;

 private:
  u64 bits_ = 0;
};

// Bit 63 of a filled word marks it initialised; zero means not yet detected.
inline constexpr u64 INITIALIZED = u64(1) << 63;
TARN_EXPORT extern ::std::atomic<u64> CACHE[2];

// Detects, fills both words and returns the set.
TARN_EXPORT Initializer detect_and_initialize();

}  // namespace cache

namespace os {

// The processor interface the detection reads; a test can describe any
// processor with it.
struct CpuidRegs {
  u32 eax, ebx, ecx, edx;
};
struct CpuSource {
  CpuidRegs (*cpuid)(void* ctx, u32 leaf, u32 subleaf);
  u64 (*xgetbv)(void* ctx);  // XCR0
  void* ctx;
};

TARN_EXPORT cache::Initializer detect_features();
TARN_EXPORT cache::Initializer detect_features_from(const CpuSource& cpu);

}  // namespace os

// The query: one load once the cache is filled.
inline bool is_detected(Feature f) {
  u32 bit = static_cast<u32>(f);
  u64 word = cache::CACHE[0].load(::std::memory_order_relaxed);
  if (word == 0) return cache::detect_and_initialize().test(bit);
  return (word >> bit) & 1;
}

// All features in bit order, for (name, detected) listings.
struct Features {
  struct Iter {
    u8 bit;
    Feature operator*() const { return static_cast<Feature>(bit); }
    Iter& operator++() {
      ++bit;
      return *this;
    }
    friend bool operator==(Iter, Iter) = default;
  };
  Iter begin() const { return {0}; }
  Iter end() const { return {static_cast<u8>(Feature::_last)}; }
  usize len() const { return static_cast<usize>(Feature::_last); }
};
inline Features features() { return {}; }

}  // namespace tarn::std::std_detect::detect
