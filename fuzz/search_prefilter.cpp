// Forward Two-Way search with the candidate prefilter at every vector level
// this processor has, and the scalar one, against plain Two-Way without a
// prefilter: the same non-overlapping matches.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/str/pattern.hpp"

namespace {

using tarn::core::arch::SimdLevel;
namespace pattern = tarn::core::str::pattern;

tarn::Bytes bytes(const std::string& s) { return tarn::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

std::vector<size_t> all(const std::string& hay, const std::string& needle, pattern::Prefilter* pf) {
  pattern::TwoWaySearcher tw = pattern::TwoWaySearcher::new_(bytes(needle), hay.size());
  std::vector<size_t> out;
  for (auto m = tw.next(bytes(hay), bytes(needle), pf); m.is_some(); m = tw.next(bytes(hay), bytes(needle), pf))
    out.push_back(m->start);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t split = 1 + data[0] % 24;
  unsigned alphabet = 2 + data[1] % 6;
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  for (char& c : rest) c = static_cast<char>('a' + (static_cast<unsigned char>(c) % alphabet));
  if (split >= rest.size()) return 0;
  std::string needle = rest.substr(0, split), hay = rest.substr(split);
  // Long haystacks from short inputs: repeat with a varying tail.
  while (hay.size() < 300) hay += hay + char('a' + hay.size() % alphabet);
  std::vector<size_t> want = all(hay, needle, nullptr);
  for (SimdLevel l : {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512}) {
    if (uint8_t(l) > uint8_t(tarn::core::arch::simd_level())) break;
    pattern::Prefilter pf = pattern::Prefilter::for_needle(bytes(needle));
    pf.level = l;
    if (all(hay, needle, &pf) != want) abort();
  }
  return 0;
}
