// `HashSet<T, S>`: the hash map with keys alone.
#pragma once

#include "tarn/std/collections/hash/map.hpp"

namespace tarn::std::collections::hash::set {

/// An unordered set: a `HashMap` of its values to nothing, with the same
/// hashing, expected O(1) operations and unspecified order. Members shared
/// with `BTreeSet` (`len`, `insert`, `contains`, `get`, `remove`, `take`, ...)
/// are those of `SetBase`.
/// @snippet collections.cpp hashset
template <class T, class S = map::RandomState>
class HashSet : public ::tarn::alloc::collections::entry::SetBase<T, map::HashMap<T, Unit, S>> {
  using Map = map::HashMap<T, Unit, S>;
  using Base = ::tarn::alloc::collections::entry::SetBase<T, Map>;
  using Base::map_;

 public:
  /// An iterator over the values.
  using Iter = core::iter::Keys<map::Iter<T, Unit>>;
  /// The values moved out.
  using IntoIter = core::iter::Keys<map::IntoIter<T, Unit>>;

  /// Empty, with no allocation.
  HashSet() = default;
  /// Empty, hashing with `hasher`.
  explicit HashSet(S hasher) { map_ = Map(static_cast<S&&>(hasher)); }
  /// Empty, with room for `n` values.
  static HashSet with_capacity(usize n) {
    HashSet s;
    s.reserve(n);
    return s;
  }
  /// The listed values, duplicates once.
  HashSet(::std::initializer_list<T> il) {
    reserve(il.size());
    // Elements are copied from the const list, and repeats collapse, so {1, 1, 2} reserves for
    // three and holds two.
    for (const T& x : il) this->insert(T(x));
  }

  /// The values that fit before the table grows.
  usize capacity() const { return map_.capacity(); }
  /// Makes room for `n` more values. Panics "capacity overflow" when the count
  /// does not fit the address space.
  void reserve(usize n) { map_.reserve(n); }
  /// Makes room for `n` more values, or returns the error.
  Result<Unit, TryReserveError> try_reserve(usize n) { return map_.try_reserve(n); }

  /// The values.
  Iter iter() const { return Iter(map_.iter()); }
  /// The values moved out; the set is left empty.
  IntoIter into_iter() && { return IntoIter(static_cast<Map&&>(map_).into_iter()); }
  /// The C++ iterator: forward, references to the values.
  using Walk = core::iter::PartWalk<map::Walk<T, Unit>, false>;
  /// The walk over the values.
  Walk begin() const { return Walk(map_.begin()); }
  /// The end of the walk.
  Walk end() const { return Walk(map_.end()); }

  /// The same values, whatever the order.
  friend bool operator==(const HashSet& a, const HashSet& b) { return a.map_ == b.map_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const
    requires core::fmt::Implements<core::fmt::Debug, T>
  {
    return f.debug_set().entries(*this).finish();
  }
};

}  // namespace tarn::std::collections::hash::set

/// @cond
namespace tarn::core::iter {
template <class T, class S>
struct FromIter<::tarn::std::collections::hash::set::HashSet<T, S>> {
  template <class It>
  static ::tarn::std::collections::hash::set::HashSet<T, S> from_iter(It&& it) {
    ::tarn::std::collections::hash::set::HashSet<T, S> s;
    for (auto x = it.next(); x.is_some(); x = it.next()) s.insert(T(forward_item(x)));
    return s;
  }
};
/// @endcond
}  // namespace tarn::core::iter

namespace tarn {
using std::collections::hash::set::HashSet;
}
