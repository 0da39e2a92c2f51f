// Drives a HashMap<u16, u32> and a std::unordered_map with the same
// operations and checks they agree, including after iteration and clears.
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "tarn/std.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::HashMap<uint16_t, uint32_t> m;
  std::unordered_map<uint16_t, uint32_t> ref;
  for (size_t i = 0; i + 2 < size; i += 3) {
    uint8_t op = data[i] % 8;
    uint16_t key = static_cast<uint16_t>((data[i + 1] | (data[i + 2] << 8)) % 1000);
    switch (op) {
      case 0:
      case 1:
      case 2: {
        auto old = m.insert(key, static_cast<uint32_t>(i));
        auto it = ref.find(key);
        if (old.is_some() != (it != ref.end()) || (old && *old != it->second)) abort();
        ref[key] = static_cast<uint32_t>(i);
        break;
      }
      case 3:
      case 4: {
        auto got = m.remove(key);
        auto it = ref.find(key);
        if (got.is_some() != (it != ref.end()) || (got && *got != it->second)) abort();
        if (got) ref.erase(it);
        break;
      }
      case 5: {
        auto got = m.get(key);
        auto it = ref.find(key);
        if (got.is_some() != (it != ref.end()) || (got && *got != it->second)) abort();
        break;
      }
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
          if (n != ref.size()) abort();
        }
        break;
    }
    if (m.len() != ref.size()) abort();
  }
  return 0;
}
