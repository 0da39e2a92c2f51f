// The examples of the iterator model in the reference. A wrong result exits
// non-zero.
#include <algorithm>
#include <iterator>

#include <tarn/main.hpp>
#include <tarn/std.hpp>

namespace iter = tarn::iter;
using tarn::Option;
using tarn::u32;

//! [iter]
// An iterator of its own: `next()` is all it must have.
class Evens : public tarn::iter::Iterator<Evens> {
 public:
  explicit Evens(u32 n) : n_(n) {}
  Option<u32> next() {
    if (i_ >= n_) return tarn::None;
    u32 v = i_;
    i_ += 2;
    return tarn::Some(v);
  }
  static constexpr bool multi_pass = true;  // copies replay the items

 private:
  u32 i_ = 0, n_;
};

static int run() {
  u32 total = Evens(10).map([](u32 x) { return x * x; }).sum();  // 0+4+16+36+64
  // The same as pipes, the way C++ ranges are written.
  u32 piped = (Evens(10) | iter::map([](u32 x) { return x * x; })).sum();

  tarn::BTreeMap<int, int> ages = {{3, 30}, {1, 10}, {2, 20}};
  for (auto& [k, v] : ages) v += k;  // changes the stored values
  // The ordered map runs both ways; its items are made afresh on each step.
  auto oldest = std::prev(ages.end());
  auto keys = ages.keys();
  int last_key = *std::make_reverse_iterator(keys.end());
  //! [iter]
  if (total != 120 || piped != total) return 1;
  if ((*oldest).second != 33 || oldest->first != 3 || last_key != 3) return 2;
  if (!std::is_sorted(ages.begin(), ages.end(), [](auto a, auto b) { return a.first < b.first; })) return 3;
  return 0;
}

TARN_MAIN(run)
