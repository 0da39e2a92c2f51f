// `BTreeSet<T>`: the ordered map with keys alone.
#pragma once

#include "tarn/alloc/collections/btree/map.hpp"
#include "tarn/alloc/collections/entry.hpp"

namespace tarn::alloc::collections::btree::set {

using map::Bound;

template <class T>
class BTreeSet : public entry::SetBase<T, map::BTreeMap<T, Unit>> {
  using Map = map::BTreeMap<T, Unit>;
  using entry::SetBase<T, Map>::map_;
  using entry::SetBase<T, Map>::key_of;

 public:
  using Iter = core::iter::Keys<map::Iter<T, Unit>>;
  using Range = core::iter::Keys<map::Range<T, Unit>>;
  using IntoIter = core::iter::Keys<map::IntoIter<T, Unit>>;

  constexpr BTreeSet() = default;
  BTreeSet(::std::initializer_list<T> il) {
    for (const T& x : il) this->insert(T(x));
  }
  BTreeSet clone() const {
    BTreeSet out;
    out.map_ = map_.clone();
    return out;
  }

  Option<const T&> first() const {
    auto kv = map_.first_key_value();
    if (!kv) return None;
    return SomeRef(kv->first);
  }
  Option<const T&> last() const {
    auto kv = map_.last_key_value();
    if (!kv) return None;
    return SomeRef(kv->first);
  }
  Option<T> pop_first() { return key_of(map_.pop_first()); }
  Option<T> pop_last() { return key_of(map_.pop_last()); }

  Iter iter() const { return Iter(map_.iter()); }
  template <class Lo, class Hi>
  Range range(Bound<Lo> lo, Bound<Hi> hi, const Location& loc = Location::caller()) const {
    return Range(map_.range(lo, hi, loc));
  }
  IntoIter into_iter() && { return IntoIter(static_cast<Map&&>(map_).into_iter()); }
  /// The C++ iterator: references to the values in order, bidirectional.
  using Walk = core::iter::PartWalk<map::Walk<T, Unit>, false>;
  /// The walk from the least value.
  Walk begin() const { return Walk(map_.begin()); }
  /// The end of the walk (`std::prev(set.end())` is the greatest value).
  Walk end() const { return Walk(map_.end()); }

  friend bool operator==(const BTreeSet& a, const BTreeSet& b) { return a.map_ == b.map_; }
  friend core::cmp::Ordering operator<=>(const BTreeSet& a, const BTreeSet& b) { return a.map_ <=> b.map_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const
    requires core::fmt::Implements<core::fmt::Debug, T>
  {
    return f.debug_set().entries(*this).finish();
  }

  const Map& as_map() const { return map_; }
};

}  // namespace tarn::alloc::collections::btree::set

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
}  // namespace tarn::core::iter

namespace tarn {
using alloc::collections::btree::set::BTreeSet;
}
