// Drives a BTreeMap<u16, u32> and a std::map with the same operations,
// running the structural checker after each one and comparing ranges.
#include <cstdint>
#include <cstdlib>
#include <map>

#include "../tests/unit/support/btree_check.hpp"
#include "map_differential.hpp"
#include "tarn/alloc.hpp"

// Decodes the input three bytes at a time into an operation and a key, applies it to both maps,
// and aborts at the first difference in results, length or structure. One or two bytes left at the
// end are ignored. Once the input is used up, a full walk compares the two maps entry by entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::BTreeMap<uint16_t, uint32_t> m;
  std::map<uint16_t, uint32_t> ref;
  for (size_t i = 0; i + 2 < size; i += 3) {
    uint8_t op = data[i] % 8;
    // Keys bunch into a few hundred values so removals hit.
    uint16_t key = static_cast<uint16_t>((data[i + 1] | (data[i + 2] << 8)) % 700);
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
      case 5: {
        // The low bit of the same byte picks the end to pop in both maps. `ref` still holds its
        // old contents here, so an empty map must give none.
        auto got = data[i + 1] & 1 ? m.pop_first() : m.pop_last();
        if (got.is_some() != !ref.empty()) abort();
        if (got) {
          auto it = data[i + 1] & 1 ? ref.begin() : std::prev(ref.end());
          if (got->first != it->first || got->second != it->second) abort();
          ref.erase(it);
        }
        break;
      }
      case 6: {
        // At most 699 + 63 = 762, so the cast cannot wrap. An offset of 0 makes `hi` equal `key`,
        // and the range must be empty.
        uint16_t hi = static_cast<uint16_t>(key + data[i + 2] % 64);
        auto r = m.range(tarn::Included(key), tarn::Excluded(hi));
        auto it = ref.lower_bound(key), end = ref.lower_bound(hi);
        while (auto kv = r.next()) {
          if (it == end || kv->first != it->first || kv->second != it->second) abort();
          ++it;
        }
        if (it != end) abort();
        break;
      }
      case 7:
        get_both(m, ref, key);
        break;
    }
    if (m.len() != ref.size() || !support::check_btree(m).empty()) abort();
  }
  auto it = ref.begin();
  for (auto [k, v] : m) {
    if (k != it->first || v != it->second) abort();
    ++it;
  }
  return 0;
}
