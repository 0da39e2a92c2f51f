// `HashSet<T, S>`: the hash map with keys alone.
#pragma once

#include "std/src/collections/hash/map.hpp"

namespace tarn::std::collections::hash::set {

template <class T, class S = map::RandomState>
class HashSet {
  using Map = map::HashMap<T, Unit, S>;

 public:
  class Iter : public core::iter::Iterable<Iter> {
   public:
    using Item = const T&;
    explicit Iter(map::Iter<T, Unit> it) : it_(it) {}
    Option<const T&> next() {
      auto kv = it_.next();
      if (!kv) return None;
      return SomeRef(kv->first);
    }
    usize len() const { return it_.len(); }

   private:
    map::Iter<T, Unit> it_;
  };
  class IntoIter : public core::iter::Iterable<IntoIter> {
   public:
    using Item = T;
    explicit IntoIter(map::IntoIter<T, Unit> it) : it_(static_cast<map::IntoIter<T, Unit>&&>(it)) {}
    Option<T> next() {
      auto kv = it_.next();
      if (!kv) return None;
      return Some(static_cast<T&&>(kv->first));
    }

   private:
    map::IntoIter<T, Unit> it_;
  };

  HashSet() = default;
  explicit HashSet(S hasher) : map_(static_cast<S&&>(hasher)) {}
  static HashSet with_capacity(usize n) {
    HashSet s;
    s.reserve(n);
    return s;
  }
  HashSet(::std::initializer_list<T> il) {
    reserve(il.size());
    for (const T& x : il) insert(T(x));
  }

  usize len() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  usize capacity() const { return map_.capacity(); }
  // True when the value was not there yet (a present one is kept).
  bool insert(T value) {
    auto e = map_.entry(static_cast<T&&>(value));
    if (e.is_occupied()) return false;
    e.vacant().insert(Unit{});
    return true;
  }
  template <class Q>
  bool contains(const Q& v) const {
    return map_.contains_key(v);
  }
  template <class Q>
  Option<const T&> get(const Q& v) const {
    auto kv = map_.get_key_value(v);
    if (!kv) return None;
    return SomeRef(kv->first);
  }
  template <class Q>
  bool remove(const Q& v) {
    return map_.remove(v).is_some();
  }
  template <class Q>
  Option<T> take(const Q& v) {
    auto kv = map_.remove_entry(v);
    if (!kv) return None;
    return Some(static_cast<T&&>(kv->first));
  }
  void reserve(usize n) { map_.reserve(n); }
  Result<Unit, TryReserveError> try_reserve(usize n) { return map_.try_reserve(n); }
  void clear() { map_.clear(); }

  Iter iter() const { return Iter(map_.iter()); }
  IntoIter into_iter() && { return IntoIter(static_cast<Map&&>(map_).into_iter()); }
  core::iter::Cursor<Iter> begin() const { return iter().begin(); }
  core::iter::End end() const { return {}; }

  friend bool operator==(const HashSet& a, const HashSet& b) { return a.map_ == b.map_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const
    requires core::fmt::Implements<core::fmt::Debug, T>
  {
    return f.debug_set().entries(*this).finish();
  }

 private:
  Map map_;
};

}  // namespace tarn::std::collections::hash::set

namespace tarn {
using std::collections::hash::set::HashSet;
}
