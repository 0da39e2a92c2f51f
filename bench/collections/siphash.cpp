// SipHash-1-3 throughput on 8-byte, 64-byte and 4 KiB inputs: Tarn's
// SipHasher13 against a reference implementation written here from the
// paper (Aumasson and Bernstein, "SipHash: a fast short-input PRF"), in the
// plain style of its C reference: load words, run the rounds, fold the tail.
// The digests of both sides are recorded as counters and must agree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tarn/core.hpp"

namespace {

// Hashes 256 slices of one random buffer per pass with each implementation and folds the results
// by XOR into a digest. Both sides take the same slices and keys, with the slice index as the
// second key word. The reference keeps its state in four local words, which the round macro
// changes by name, so that macro works only where v0 to v3 are in scope.
#define ROTL(x, b) (uint64_t)(((x) << (b)) | ((x) >> (64 - (b))))
#define SIPROUND           \
  do {                     \
    v0 += v1;              \
    v1 = ROTL(v1, 13);     \
    v1 ^= v0;              \
    v0 = ROTL(v0, 32);     \
    v2 += v3;              \
    v3 = ROTL(v3, 16);     \
    v3 ^= v2;              \
    v0 += v3;              \
    v3 = ROTL(v3, 21);     \
    v3 ^= v0;              \
    v2 += v1;              \
    v1 = ROTL(v1, 17);     \
    v1 ^= v2;              \
    v2 = ROTL(v2, 32);     \
  } while (0)

uint64_t u8to64_le(const uint8_t* p) {
  // memcpy allows a pointer of any alignment. The bytes keep the host's order, so this is the
  // little-endian word on a little-endian host.
  uint64_t x;
  memcpy(&x, p, 8);
  return x;
}

// SipHash-c-d with c = 1, d = 3.
uint64_t reference_siphash13(const uint8_t* in, size_t inlen, uint64_t k0, uint64_t k1) {
  uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
  uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
  uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
  uint64_t v3 = 0x7465646279746573ULL ^ k1;
  // End of the whole 8-byte words: for 13 bytes, in + 8, which leaves 5 for the switch.
  const uint8_t* end = in + inlen - (inlen % 8);
  // The top byte of the last word holds the length modulo 256: 8 gives 0x08, and 4096 gives 0.
  uint64_t b = ((uint64_t)inlen) << 56;
  for (; in != end; in += 8) {
    uint64_t m = u8to64_le(in);
    // Each word enters v3 before the round and v0 after it; the last word b follows the same
    // pattern.
    v3 ^= m;
    SIPROUND;
    v0 ^= m;
  }
  // The loop has moved in to the tail. With 5 bytes left, case 5 falls through to case 1 and fills
  // the low 40 bits of b. A tail of 0 leaves only the length.
  switch (inlen & 7) {
    case 7: b |= ((uint64_t)in[6]) << 48; [[fallthrough]];
    case 6: b |= ((uint64_t)in[5]) << 40; [[fallthrough]];
    case 5: b |= ((uint64_t)in[4]) << 32; [[fallthrough]];
    case 4: b |= ((uint64_t)in[3]) << 24; [[fallthrough]];
    case 3: b |= ((uint64_t)in[2]) << 16; [[fallthrough]];
    case 2: b |= ((uint64_t)in[1]) << 8; [[fallthrough]];
    case 1: b |= ((uint64_t)in[0]); break;
    case 0: break;
  }
  v3 ^= b;
  SIPROUND;
  v0 ^= b;
  // Separates finalization from the message rounds; the three rounds that follow are the d of the
  // name.
  v2 ^= 0xff;
  SIPROUND;
  SIPROUND;
  SIPROUND;
  return v0 ^ v1 ^ v2 ^ v3;
}

constexpr size_t kInputs = 256;

const std::vector<uint8_t>& data() {
  static std::vector<uint8_t> buf = [] {
    std::mt19937_64 rng(8);
    std::vector<uint8_t> out(kInputs * 4096 + 8);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
  }();
  return buf;
}

void Tarn_SipHash13(benchmark::State& st) {
  size_t len = static_cast<size_t>(st.range(0));
  const auto& d = data();
  uint64_t acc = 0;
  for (auto _ : st) {
    acc = 0;
    for (size_t i = 0; i < kInputs; ++i) {
      tarn::SipHasher13 h(0x0706050403020100ULL, i);
      // For the registered lengths the offset never wraps: at 4096 the last slice starts at 255 *
      // 4096 and ends at 256 * 4096, inside the buffer.
      h.write(tarn::Bytes(d.data() + i * len % (kInputs * 4096), len));
      acc ^= h.finish();
    }
    benchmark::DoNotOptimize(acc);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kInputs * len));
  // Dropping 12 bits leaves 52, which a double holds exactly, so equal digests print equally.
  st.counters["digest"] = static_cast<double>(acc >> 12);
}
void SipRef_SipHash13(benchmark::State& st) {
  size_t len = static_cast<size_t>(st.range(0));
  const auto& d = data();
  uint64_t acc = 0;
  for (auto _ : st) {
    acc = 0;
    for (size_t i = 0; i < kInputs; ++i) 
      acc ^= reference_siphash13(d.data() + i * len % (kInputs * 4096), len, 0x0706050403020100ULL, i);
    benchmark::DoNotOptimize(acc);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kInputs * len));
  st.counters["digest"] = static_cast<double>(acc >> 12);
}

BENCHMARK(Tarn_SipHash13)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK(SipRef_SipHash13)->Arg(8)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
