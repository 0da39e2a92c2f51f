// What the maps share above their storage: the entry API (a key held until
// it is inserted; `Entry`, either vacant or occupied, with the usual
// shortcuts) and the set made of a map's keys.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/core/option.hpp"
#include "tarn/core/ptr.hpp"

namespace tarn::alloc::collections::entry {

// A key moved in and either handed to the map or dropped with the entry.
template <class K>
class HeldKey {
 public:
  explicit HeldKey(K&& k) : has_(true) { ::new (slot_.get()) K(static_cast<K&&>(k)); }
  HeldKey(HeldKey&& o) noexcept : has_(o.has_) {
    if (has_) core::ptr::relocate(slot_.get(), o.slot_.get());
    o.has_ = false;
  }
  HeldKey& operator=(HeldKey&&) = delete;
  ~HeldKey() {
    if (has_) slot_.get()->~K();
  }
  const K& get() const { return const_cast<HeldKey*>(this)->slot_.value; }
  K into_key() { return K(static_cast<K&&>(*slot_.get())); }
  // The slot to relocate the key out of; it is the map's from here on.
  K* release() {
    has_ = false;
    return slot_.get();
  }

 private:
  core::ptr::Slot<K> slot_;
  bool has_;
};

// Puts `v` where `*p` was and gives the old value.
template <class V>
V replace(V* p, V&& v) {
  V old(static_cast<V&&>(*p));
  p->~V();
  ::new (p) V(static_cast<V&&>(v));
  return old;
}

template <class V, class Vacant, class Occupied>
class Entry {
 public:
  Entry(Vacant&& v) : occupied_(false) { ::new (&vacant_) Vacant(static_cast<Vacant&&>(v)); }
  Entry(Occupied o) : occupied_(true) { ::new (&occ_) Occupied(o); }
  Entry(Entry&& o) noexcept : occupied_(o.occupied_) {
    if (occupied_)
      ::new (&occ_) Occupied(o.occ_);
    else
      ::new (&vacant_) Vacant(static_cast<Vacant&&>(o.vacant_));
  }
  ~Entry() {
    if (!occupied_) vacant_.~Vacant();
  }

  bool is_occupied() const { return occupied_; }
  Occupied& occupied() { return occ_; }
  Vacant& vacant() { return vacant_; }
  decltype(auto) key() const { return occupied_ ? occ_.key() : vacant_.key(); }

  V& or_insert(V dflt) { return occupied_ ? occ_.get() : vacant_.insert(static_cast<V&&>(dflt)); }
  template <class F>
  V& or_insert_with(F&& f) {
    return occupied_ ? occ_.get() : vacant_.insert(f());
  }
  V& or_default() { return occupied_ ? occ_.get() : vacant_.insert(V()); }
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

// A set over a map from its values to `Unit`: the operations every set has.
template <class T, class Map>
class SetBase {
 public:
  usize len() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  void clear() { map_.clear(); }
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
    return key_of(map_.remove_entry(v));
  }

 protected:
  template <class P>
  static Option<T> key_of(Option<P>&& kv) {
    if (!kv) return None;
    return Some(static_cast<T&&>(kv->first));
  }
  Map map_;
};

}  // namespace tarn::alloc::collections::entry
