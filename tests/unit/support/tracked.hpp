// An element type that counts its lives, so container tests can assert that
// nothing is lost, duplicated or leaked.
#pragma once

struct Tracked {
  static inline int live = 0, constructed = 0, moved = 0;
  static void reset() { live = constructed = moved = 0; }

  int value;
  bool valid = true;
  explicit Tracked(int v) : value(v) { ++live, ++constructed; }
  Tracked(const Tracked& o) : value(o.value) { ++live, ++constructed; }
  Tracked(Tracked&& o) noexcept : value(o.value) {
    o.valid = false;
    ++live, ++moved;
  }
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { --live; }
  friend bool operator==(const Tracked& a, const Tracked& b) { return a.value == b.value; }
};
