// What the maps share above their storage: the entry API (a key held until
// it is inserted; `Entry`, either vacant or occupied, with the usual
// shortcuts) and the set made of a map's keys.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/core/option.hpp"
#include "tarn/core/ptr.hpp"

namespace tarn::alloc::collections::entry {

/// A key moved in and either handed to the map or dropped with the entry.
template <class K>
class HeldKey {
 public:
  /// Holds `k`.
  explicit HeldKey(K&& k) : has_(true) { ::new (slot_.get()) K(static_cast<K&&>(k)); }
  /// Takes `o`'s key.
  HeldKey(HeldKey&& o) noexcept : has_(o.has_) {
    if (has_) core::ptr::relocate(slot_.get(), o.slot_.get());
    o.has_ = false;
  }
  /// Not assignable.
  HeldKey& operator=(HeldKey&&) = delete;
  /// Drops the key unless it was released.
  ~HeldKey() {
    if (has_) slot_.get()->~K();
  }
  /// The key.
  const K& get() const { return const_cast<HeldKey*>(this)->slot_.value; }
  /// The key moved out.
  K into_key() { return K(static_cast<K&&>(*slot_.get())); }
  /// The slot to relocate the key out of; it is the map's from here on.
  K* release() {
    has_ = false;
    return slot_.get();
  }

 private:
  core::ptr::Slot<K> slot_;
  bool has_;
};

/// Puts `v` where `*p` was and gives the old value.
template <class V>
V replace(V* p, V&& v) {
  V old(static_cast<V&&>(*p));
  p->~V();
  ::new (p) V(static_cast<V&&>(v));
  return old;
}

/// The place of a key in a map (`map.entry(key)`): vacant (the key is not
/// there; the entry holds it) or occupied. One lookup serves both the test
/// and the insertion or change.
/// @snippet collections.cpp entry
template <class V, class Vacant, class Occupied>
class Entry {
 public:
  /// A vacant entry.
  Entry(Vacant&& v) : occupied_(false) { ::new (&vacant_) Vacant(static_cast<Vacant&&>(v)); }
  /// An occupied entry.
  Entry(Occupied o) : occupied_(true) { ::new (&occ_) Occupied(o); }
  /// Takes `o`'s state.
  Entry(Entry&& o) noexcept : occupied_(o.occupied_) {
    if (occupied_)
      ::new (&occ_) Occupied(o.occ_);
    else
      ::new (&vacant_) Vacant(static_cast<Vacant&&>(o.vacant_));
  }
  /// Drops a held key that was not inserted.
  ~Entry() {
    if (!occupied_) vacant_.~Vacant();
  }

  /// Whether the key is in the map.
  bool is_occupied() const { return occupied_; }
  /// The occupied entry; only when `is_occupied()`.
  Occupied& occupied() { return occ_; }
  /// The vacant entry; only when not `is_occupied()`.
  Vacant& vacant() { return vacant_; }
  /// The key.
  decltype(auto) key() const { return occupied_ ? occ_.key() : vacant_.key(); }

  /// The value, after inserting `dflt` when the key was not there.
  V& or_insert(V dflt) { return occupied_ ? occ_.get() : vacant_.insert(static_cast<V&&>(dflt)); }
  /// The value, after inserting `f()` when the key was not there (`f` runs only
  /// then).
  template <class F>
  V& or_insert_with(F&& f) {
    return occupied_ ? occ_.get() : vacant_.insert(f());
  }
  /// The value, after inserting `V()` when the key was not there.
  V& or_default() { return occupied_ ? occ_.get() : vacant_.insert(V()); }
  /// Runs `f(value)` when the key is there; the entry, for a following
  /// `or_insert`.
  template <class F>
  Entry&& and_modify(F&& f) && {
    if (occupied_) f(occ_.get());
    return static_cast<Entry&&>(*this);
  }

 private:
  union {
    Vacant vacant_;
    Occupied occ_;
  };
  bool occupied_;
};

/// The operations every set has, over a map from its values to `Unit`
/// (`HashSet`, `BTreeSet`).
template <class T, class Map>
class SetBase {
 public:
  /// The number of values.
  usize len() const { return map_.len(); }
  /// No values.
  bool is_empty() const { return map_.is_empty(); }
  /// Drops every value.
  void clear() { map_.clear(); }
  /// Adds `value`; true when it was not there yet (a present one is kept and
  /// `value` dropped).
  bool insert(T value) {
    auto e = map_.entry(static_cast<T&&>(value));
    if (e.is_occupied()) return false;
    e.vacant().insert(Unit{});
    return true;
  }
  /// Whether `v` is in the set.
  template <class Q>
  bool contains(const Q& v) const {
    return map_.contains_key(v);
  }
  /// The stored value equal to `v`, or None.
  template <class Q>
  Option<const T&> get(const Q& v) const {
    auto kv = map_.get_key_value(v);
    if (!kv) return None;
    return SomeRef(kv->first);
  }
  /// Removes `v`; whether it was there.
  template <class Q>
  bool remove(const Q& v) {
    return map_.remove(v).is_some();
  }
  /// Removes `v`; the stored value, or None.
  template <class Q>
  Option<T> take(const Q& v) {
    return key_of(map_.remove_entry(v));
  }

 protected:
  /// The key of a removed pair.
  template <class P>
  static Option<T> key_of(Option<P>&& kv) {
    if (!kv) return None;
    return Some(static_cast<T&&>(kv->first));
  }
  /// The map underneath.
  Map map_;
};

}  // namespace tarn::alloc::collections::entry
