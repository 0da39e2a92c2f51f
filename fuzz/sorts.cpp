// Both sorts on the input bytes: the result is ordered, a permutation of the
// input, and for the stable sort equal keys keep their input order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarn/alloc.hpp"

namespace {
struct Keyed {
  uint8_t key;
  uint32_t index;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> want(data, data + size);
  std::sort(want.begin(), want.end());

  std::vector<uint8_t> unstable(data, data + size);
  tarn::sort_unstable(tarn::Slice<uint8_t>(unstable.data(), size));
  if (unstable != want) abort();

  // Keys mod 8 make many equal keys; the index shows their order.
  std::vector<Keyed> keyed(size);
  for (size_t i = 0; i < size; ++i) keyed[i] = {static_cast<uint8_t>(data[i] % 8), static_cast<uint32_t>(i)};
  auto by_key = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
  std::vector<Keyed> stable = keyed;
  tarn::sort_by(tarn::Slice<Keyed>(stable.data(), size), by_key);
  std::vector<Keyed> ref = keyed;
  std::stable_sort(ref.begin(), ref.end(), by_key);
  for (size_t i = 0; i < size; ++i)
    if (stable[i].key != ref[i].key || stable[i].index != ref[i].index) abort();

  std::vector<Keyed> quick = keyed;
  tarn::sort_unstable_by(tarn::Slice<Keyed>(quick.data(), size), by_key);
  std::vector<bool> seen(size);
  for (size_t i = 0; i < size; ++i) {
    if (i > 0 && quick[i].key < quick[i - 1].key) abort();
    if (seen[quick[i].index]) abort();
    seen[quick[i].index] = true;
  }
  return 0;
}
