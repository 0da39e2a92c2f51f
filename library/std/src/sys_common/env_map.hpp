// The ordered map from environment key to value that commands keep their
// changes in. Keys are platform strings in bytewise order.
#pragma once

#include "alloc/src/vec.hpp"
#include "core/src/option.hpp"
#include "std/src/ffi/os_str.hpp"

namespace tarn::std::sys_common::env_map {

using ffi::OsStr;
using ffi::OsString;

// Slots are kept sorted by key without duplicates. Lookups are binary searches, while inserting or
// removing shifts the slots behind the position.
template <class V>
class EnvMap {
  struct Slot {
    OsString key;
    V value;
  };

 public:
  // Refers into the map's slot, so it must not be used after the map changes.
  struct Entry {
    const OsString& key;
    const V& value;
  };
  // Walks the half-open range from front_ to back_. Both ends share it, so mixing next and
  // next_back yields each entry once.
  class Iter {
   public:
    Option<Entry> next() {
      if (front_ == back_) return None;
      const Slot& s = base_[front_++];
      return Some(Entry{s.key, s.value});
    }
    Option<Entry> next_back() {
      if (front_ == back_) return None;
      const Slot& s = base_[--back_];
      return Some(Entry{s.key, s.value});
    }
    usize len() const { return back_ - front_; }

   private:
    friend class EnvMap;
    Iter(const Slot* b, usize n) : base_(b), front_(0), back_(n) {}
    const Slot* base_;
    usize front_, back_;
  };

  EnvMap() = default;
  EnvMap(EnvMap&&) = default;
  EnvMap& operator=(EnvMap&&) = default;

  usize len() const { return slots_.len(); }
  bool is_empty() const { return slots_.is_empty(); }
  Iter iter() const { return Iter(slots_.as_ptr(), slots_.len()); }
  void clear() { slots_.clear(); }
  // Replaces the value of an existing key.
  void insert(OsString key, V value) {
    usize i = lower_bound(key.as_os_str());
    // The bound check comes first because a key greater than all others gives i == len. On a match
    // the stored key stays and only the value changes.
    if (i < slots_.len() && slots_[i].key.as_os_str() == key.as_os_str()) {
      slots_[i].value = static_cast<V&&>(value);
      return;
    }
    slots_.insert(i, Slot{static_cast<OsString&&>(key), static_cast<V&&>(value)});
  }
  void remove(OsStr key) {
    usize i = lower_bound(key);
    // An absent key is ignored.
    if (i < slots_.len() && slots_[i].key.as_os_str() == key) (void)slots_.remove(i);
  }

 private:
  // Finds the first slot whose key is not less than `key`. With A, C, E and key D: mid 1 (C) moves
  // lo to 2, mid 2 (E) moves hi to 2, and 2 is returned.
  usize lower_bound(OsStr key) const {
    usize lo = 0, hi = slots_.len();
    while (lo < hi) {
      usize mid = lo + (hi - lo) / 2;
      if (slots_[mid].key.as_os_str() < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  Vec<Slot> slots_;
};

}  // namespace tarn::std::sys_common::env_map
