// The steps the map fuzz targets share: one operation on a Tarn map and on
// its std:: reference, aborting when their answers differ.
#pragma once

#include <cstdint>
#include <cstdlib>

template <class M, class R>
void insert_both(M& m, R& ref, uint16_t key, uint32_t val) {
  auto old = m.insert(key, val);
  auto it = ref.find(key);
  if (old.is_some() != (it != ref.end()) || (old && *old != it->second)) abort();
  ref[key] = val;
}

template <class M, class R>
void remove_both(M& m, R& ref, uint16_t key) {
  auto got = m.remove(key);
  auto it = ref.find(key);
  if (got.is_some() != (it != ref.end()) || (got && *got != it->second)) abort();
  if (got) ref.erase(it);
}

template <class M, class R>
void get_both(const M& m, const R& ref, uint16_t key) {
  auto got = m.get(key);
  auto it = ref.find(key);
  if (got.is_some() != (it != ref.end()) || (got && *got != it->second)) abort();
}
