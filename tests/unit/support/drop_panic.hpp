// An element whose k-th drop panics, so container tests can show that a
// panicking destructor neither stops the other elements from being destroyed
// nor destroys any twice.
#pragma once

#include <vector>

#include "tarn/std.hpp"

struct DropBomb {
  static inline int drops = 0;     // values destroyed so far
  static inline int panic_at = 0;  // the drop (counting from 1) that panics; 0: none
  static inline bool every = false;  // every drop panics
  static inline std::vector<int> times_dropped;  // by value

  // Values 0 .. values-1 will be made; the k-th drop panics.
  static void arm(int k, int values) {
    drops = 0;
    panic_at = k;
    every = false;
    times_dropped.assign(static_cast<std::size_t>(values), 0);
  }
  static bool each_dropped_once() {
    for (int n : times_dropped)
      if (n != 1) return false;
    return true;
  }

  int value;
  bool owned = true;
  explicit DropBomb(int v) : value(v) {}
  DropBomb(DropBomb&& o) noexcept : value(o.value) { o.owned = false; }
  DropBomb& operator=(DropBomb&&) = delete;
  ~DropBomb() noexcept(false) {
    if (!owned) return;
    ++times_dropped.at(static_cast<std::size_t>(value));
    if (++drops == panic_at || every) tarn::panic("drop {} panics", drops);
  }
};
