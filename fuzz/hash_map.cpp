// Drives a HashMap<u16, u32> and a std::unordered_map with the same
// operations and checks they agree, including after iteration and clears.
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "map_differential.hpp"
#include "tarn/std.hpp"

// Reads the input as three-byte records, an operation byte and a little-endian key, and applies
// each to both maps. The lengths must agree after every record; one or two leftover bytes are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::HashMap<uint16_t, uint32_t> m;
  std::unordered_map<uint16_t, uint32_t> ref;
  for (size_t i = 0; i + 2 < size; i += 3) {
    uint8_t op = data[i] % 8;
    // Only 1000 distinct keys, so later records often hit entries already present.
    uint16_t key = static_cast<uint16_t>((data[i + 1] | (data[i + 2] << 8)) % 1000);
    switch (op) {
      case 0:
      case 1:
      case 2:
        insert_both(m, ref, key, static_cast<uint32_t>(i));
        break;
      case 3:
      case 4:
        remove_both(m, ref, key);
        break;
      case 5:
        get_both(m, ref, key);
        break;
      case 6:
        m.reserve(data[i + 1]);
        if (m.capacity() < m.len() + data[i + 1]) abort();
        break;
      case 7:
        if (data[i + 1] == 0) {
          m.clear();
          ref.clear();
        } else {
          size_t n = 0;
          for (auto [k, v] : m) {
            auto it = ref.find(k);
            if (it == ref.end() || it->second != v) abort();
            ++n;
          }
          // Every yielded pair was found in ref, so a lower count means iteration skipped an
          // entry, a higher one that it repeated some.
          if (n != ref.size()) abort();
        }
        break;
    }
    if (m.len() != ref.size()) abort();
  }
  return 0;
}
