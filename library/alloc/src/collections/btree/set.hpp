// `BTreeSet<T>`: the ordered map with keys alone.
#pragma once

#include "tarn/alloc/collections/btree/map.hpp"
#include "tarn/alloc/collections/entry.hpp"

namespace tarn::alloc::collections::btree::set {

using map::Bound;

/// An ordered set: a `BTreeMap` of its values to nothing, with O(log n)
/// operations and iteration in order. Members shared with `HashSet` (`len`,
/// `insert`, `contains`, `get`, `remove`, `take`, ...) are those of `SetBase`.
/// Move-only: `clone()` copies.
/// @snippet collections.cpp btreeset
template <class T>
class BTreeSet : public entry::SetBase<T, map::BTreeMap<T, Unit>> {
  using Map = map::BTreeMap<T, Unit>;
  using entry::SetBase<T, Map>::map_;
  using entry::SetBase<T, Map>::key_of;

 public:
  /// The values in order.
  using Iter = core::iter::Keys<map::Iter<T, Unit>>;
  /// The values between two bounds.
  using Range = core::iter::Keys<map::Range<T, Unit>>;
  /// The values moved out in order.
  using IntoIter = core::iter::Keys<map::IntoIter<T, Unit>>;

  /// Empty, with no allocation.
  constexpr BTreeSet() = default;
  /// The listed values, duplicates once.
  BTreeSet(::std::initializer_list<T> il) {
    for (const T& x : il) this->insert(T(x));
  }
  /// A copy, O(n).
  BTreeSet clone() const {
    BTreeSet out;
    out.map_ = map_.clone();
    return out;
  }

  /// The least value, or None when empty.
  Option<const T&> first() const {
    auto kv = map_.first_key_value();
    if (!kv) return None;
    return SomeRef(kv->first);
  }
  /// The greatest value, or None when empty.
  Option<const T&> last() const {
    auto kv = map_.last_key_value();
    if (!kv) return None;
    return SomeRef(kv->first);
  }
  /// Removes the least value; None when empty.
  Option<T> pop_first() { return key_of(map_.pop_first()); }
  /// Removes the greatest value; None when empty.
  Option<T> pop_last() { return key_of(map_.pop_last()); }

  /// The values in order.
  Iter iter() const { return Iter(map_.iter()); }
  /// The values between two bounds, in order. Panics "range start is greater
  /// than range end in BTreeMap" or "range start and end are equal and excluded
  /// in BTreeMap" at the caller's line.
  template <class Lo, class Hi>
  Range range(Bound<Lo> lo, Bound<Hi> hi, const Location& loc = Location::caller()) const {
    return Range(map_.range(lo, hi, loc));
  }
  /// The values moved out in order; the set is left empty.
  IntoIter into_iter() && { return IntoIter(static_cast<Map&&>(map_).into_iter()); }
  /// The C++ iterator: references to the values in order, bidirectional.
  using Walk = core::iter::PartWalk<map::Walk<T, Unit>, false>;
  /// The walk from the least value.
  Walk begin() const { return Walk(map_.begin()); }
  /// The end of the walk (`std::prev(set.end())` is the greatest value).
  Walk end() const { return Walk(map_.end()); }

  /// The same values.
  friend bool operator==(const BTreeSet& a, const BTreeSet& b) { return a.map_ == b.map_; }
  /// Lexicographic over the values in order.
  friend core::cmp::Ordering operator<=>(const BTreeSet& a, const BTreeSet& b) { return a.map_ <=> b.map_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const
    requires core::fmt::Implements<core::fmt::Debug, T>
  {
    return f.debug_set().entries(*this).finish();
  }

  /// The map underneath.
  const Map& as_map() const { return map_; }
};

}  // namespace tarn::alloc::collections::btree::set

/// @cond
namespace tarn::core::iter {
template <class T>
struct FromIter<::tarn::alloc::collections::btree::set::BTreeSet<T>> {
  template <class It>
  static ::tarn::alloc::collections::btree::set::BTreeSet<T> from_iter(It&& it) {
    ::tarn::alloc::collections::btree::set::BTreeSet<T> s;
    for (auto x = it.next(); x.is_some(); x = it.next()) s.insert(T(forward_item(x)));
    return s;
  }
};
/// @endcond
}  // namespace tarn::core::iter

namespace tarn {
using alloc::collections::btree::set::BTreeSet;
}
