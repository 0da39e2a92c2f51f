// `HashMap<K, V, S>`: an unordered map on the SSE2 group-probed table,
// keyed by `RandomState` (SipHash-1-3 with per-thread random keys) so that
// colliding keys cannot be chosen from outside (`FastState` as the third
// parameter trades that for speed, for keys the program itself chooses; see
// core/src/hash/fast.hpp). Keys hash with
// `core::hash::hash` and compare with `==`; lookups take anything that
// hashes and compares equal to a key (a `Str` for `String` keys). A key's
// `hash` or `==` may panic: the map is left with every element it had.
#pragma once

#include <type_traits>
#include <utility>

#include "tarn/alloc/collections/entry.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/cmp.hpp"
#include "tarn/core/hash/fast.hpp"
#include "tarn/core/hash/mod.hpp"
#include "tarn/core/hash/sip.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/std/collections/hash/table.hpp"

namespace tarn::std::collections::hash::map {

using core::hash::fast::FastHasher;
using core::hash::fast::FastState;

/// The hasher of `RandomState`: SipHash-1-3. `DefaultHasher()` has both keys
/// 0, so its digests are the same in every run.
class DefaultHasher {
 public:
  /// Both keys 0.
  constexpr DefaultHasher() : inner_(0, 0) {}
  /// Continues `h`.
  explicit constexpr DefaultHasher(core::hash::sip::SipHasher13 h) : inner_(h) {}
  /// Both keys 0.
  static constexpr DefaultHasher new_() { return DefaultHasher(); }
  /// Feeds bytes.
  void write(Slice<const u8> b) { inner_.write(b); }
  /// Feeds an integer.
  template <class I>
  void write_int(I v) {
    inner_.write_int(v);
  }
  /// The digest; the hasher is left as it was.
  u64 finish() const { return inner_.finish(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("DefaultHasher").field(inner_).finish();
  }

 private:
  core::hash::sip::SipHasher13 inner_;
};

/// The default hasher factory of `HashMap` and `HashSet`: SipHash-1-3 keyed
/// with two random words drawn once per thread from the system, so that keys
/// that collide cannot be chosen from outside. Each new state on a thread
/// varies the keys, so two maps iterate in different orders. Debug prints
/// "RandomState { .. }".
class RandomState {
 public:
  /// The next state of this thread's keys.
  RandomState() : RandomState(new_()) {}
  /// The same as `RandomState()`.
  TARN_EXPORT static RandomState new_();
  /// A fresh hasher with this state's keys.
  DefaultHasher build_hasher() const { return DefaultHasher(core::hash::sip::SipHasher13(k0_, k1_)); }
  // The keys are kept out of the debug output.
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("RandomState { .. }"); }

 private:
  RandomState(u64 k0, u64 k1) : k0_(k0), k1_(k1) {}
  u64 k0_, k1_;
};

namespace detail {
// One slot of the table. Key and value move together as a unit when the table grows or erases.
template <class K, class V>
struct Bucket {
  K key;
  V value;
};
// The key is const even when `Mut` is set: changing it in place would leave the element in a
// bucket that no longer fits its hash.
template <class K, class V, bool Mut>
using ItemOf = ::std::pair<const K&, ::std::conditional_t<Mut, V&, const V&>>;
}  // namespace detail

template <class K, class V, class S>
class HashMap;

/// The C++ iterator over a map and its `iter()`/`iter_mut()`: forward, in
/// bucket order. `*w` builds the pair of references into the bucket
/// afresh, as a `const` pair, so `auto& [k, v]` binds to it and `v` is
/// still `V&`; nothing refers into the walk itself, so copies replay the
/// same pairs and references stay valid while the map is not changed.
template <class K, class V, bool Mut = false>
class Walk {
  using Table = table::RawTable<detail::Bucket<K, V>>;

 public:
  /// The pair of references a step shows.
  using value_type = detail::ItemOf<K, V, Mut>;
  /// `*w`: a `const` pair, made afresh.
  using reference = const value_type;
  /// Steps between two walks.
  using difference_type = isize;
  /// For C++17-style algorithms.
  using iterator_category = ::std::forward_iterator_tag;
  /// What `w->first` reads through: the pair `*w` gives.
  struct Arrow {
    /// The pair.
    value_type kv;
    /// The pair's address.
    const value_type* operator->() const { return &kv; }
  };
  /// `w->`.
  using pointer = Arrow;

  /// The end of every walk.
  Walk() = default;
  /// The walk over the buckets `rest` has still to give.
  Walk(const Table* t, typename Table::FullBuckets rest) : t_(t), rest_(rest), left_(rest.len()) {
    if (left_ != 0) rest_.next(&cur_);
  }
  /// A walk with writable values, read only from here on.
  template <bool M>
    requires(M && !Mut)
  Walk(const Walk<K, V, M>& w) : t_(w.t_), rest_(w.rest_), cur_(w.cur_), left_(w.left_) {}
  /// The pair in the current bucket.
  const value_type operator*() const {
    auto* b = t_->slot(cur_);
    return value_type(b->key, b->value);
  }
  /// The current pair, for `w->first`.
  Arrow operator->() const { return Arrow{**this}; }
  /// On to the next full bucket.
  Walk& operator++() {
    if (--left_ != 0) rest_.next(&cur_);
    return *this;
  }
  /// On to the next full bucket; the walk as it was.
  Walk operator++(int) {
    Walk old = *this;
    ++*this;
    return old;
  }
  /// Whether two walks of one map are at the same place.
  // They are when as many pairs are left.
  friend bool operator==(const Walk& a, const Walk& b) { return a.left_ == b.left_; }

 private:
  template <class, class, bool>
  friend class Walk;
  const Table* t_ = nullptr;
  typename Table::FullBuckets rest_;
  usize cur_ = 0;
  usize left_ = 0;
};

/// An iterator over a `HashMap`'s pairs, `(const K&, const V&)` (or `V&` when
/// `Mut`), in the table's order. O(capacity) for the whole walk.
template <class K, class V, bool Mut = false>
class Iter : public core::iter::Iterator<Iter<K, V, Mut>> {
  using Table = table::RawTable<detail::Bucket<K, V>>;

 public:
  /// It can be copied and walked again.
  static constexpr bool multi_pass = true;
  /// The pair of references it yields.
  using Item = detail::ItemOf<K, V, Mut>;
  /// An empty iterator.
  Iter() = default;
  /// Over the table `t`.
  Iter(const Table* t) : t_(t), it_(t->full_buckets()) {}
  /// The next pair, or None at the end.
  Option<Item> next() {
    usize i;
    if (!it_.next(&i)) return None;
    auto* b = t_->slot(i);
    return Some(Item(b->key, b->value));
  }
  /// The pairs still to come.
  usize len() const { return it_.len(); }
  /// The C++ walk of the pairs left (`begin()`).
  Walk<K, V, Mut> walk_begin() const { return Walk<K, V, Mut>(t_, it_); }
  /// The end of that walk (`end()`).
  Walk<K, V, Mut> walk_end() const { return {}; }

 private:
  const Table* t_ = nullptr;
  typename Table::FullBuckets it_;
};

/// The keys of a `HashMap`, from `keys()`.
template <class K, class V>
using Keys = core::iter::Keys<Iter<K, V>>;
/// The values of a `HashMap`, from `values()` and `values_mut()`.
template <class K, class V, bool Mut = false>
using Values = core::iter::Values<Iter<K, V, Mut>>;

/// The map consumed, from `std::move(map).into_iter()`: pairs by value;
/// dropping it drops the pairs not taken.
template <class K, class V>
class IntoIter : public core::iter::Iterator<IntoIter<K, V>> {
  using Table = table::RawTable<detail::Bucket<K, V>>;

 public:
  /// A pair taken out of the map.
  using Item = ::std::pair<K, V>;
  /// Takes the table.
  explicit IntoIter(Table&& t) : table_(static_cast<Table&&>(t)), it_(table_.full_buckets()) {}
  /// Takes `o`'s table.
  IntoIter(IntoIter&& o) noexcept : table_(static_cast<Table&&>(o.table_)), it_(o.it_) {}
  /// Drops the pairs not taken.
  ~IntoIter() noexcept(::std::is_nothrow_destructible_v<Table>) {
    // The table drops what was not taken; taken ones are not in it.
  }
  /// The next pair, or None at the end.
  Option<Item> next() {
    usize i;
    if (!it_.next(&i)) return None;
    core::ptr::Slot<detail::Bucket<K, V>> out;
    // Erasing during the walk is sound: the cursor has already passed bucket `i`, and no other
    // element moves. From here the table no longer owns the pair, so its destructor cannot drop it
    // a second time.
    table_.erase(i, out.get());
    Option<Item> r = Some(Item(static_cast<K&&>(out.get()->key), static_cast<V&&>(out.get()->value)));
    out.get()->~Bucket();
    return r;
  }
  /// The pairs still to come.
  usize len() const { return it_.len(); }

 private:
  Table table_;
  typename Table::FullBuckets it_;
};

/// An entry whose key is not in the map; it holds the key until `insert`.
template <class K, class V, class S>
class VacantEntry {
 public:
  /// The key.
  const K& key() const { return key_.get(); }
  /// Takes the key back without inserting.
  K into_key() { return key_.into_key(); }
  /// Inserts the key with `value`; the value's place in the map.
  V& insert(V value) {
    // Room is made first, while the entry still owns the key, because growth rehashes the stored
    // keys and may panic. `insert_no_grow` relies on this free slot.
    map_->reserve(1);
    core::ptr::Slot<detail::Bucket<K, V>> b;
    ::new (&b.get()->value) V(static_cast<V&&>(value));
    // The key is released last, so a panic while moving the value leaves it with the entry.
    core::ptr::relocate(&b.get()->key, key_.release());
    usize i = map_->table_.insert_no_grow(hash_, b.get());
    return map_->table_.slot(i)->value;
  }

 private:
  friend class HashMap<K, V, S>;
  VacantEntry(K&& key, u64 hash, HashMap<K, V, S>* map) : key_(static_cast<K&&>(key)), hash_(hash), map_(map) {}
  ::tarn::alloc::collections::entry::HeldKey<K> key_;
  u64 hash_;
  HashMap<K, V, S>* map_;
};

/// An entry whose key is in the map.
template <class K, class V, class S>
class OccupiedEntry {
 public:
  /// The stored key.
  const K& key() const { return map_->table_.slot(idx_)->key; }
  /// The value.
  const V& get() const { return map_->table_.slot(idx_)->value; }
  /// The value, changeable.
  V& get() { return get_mut(); }
  /// The value, changeable.
  V& get_mut() { return map_->table_.slot(idx_)->value; }
  /// Replaces the value; the old one.
  V insert(V value) { return ::tarn::alloc::collections::entry::replace(&get_mut(), static_cast<V&&>(value)); }
  /// Removes the pair and returns it.
  ::std::pair<K, V> remove_entry() { return map_->take_bucket(idx_); }
  /// Removes the pair; its value.
  V remove() { return static_cast<::std::pair<K, V>&&>(remove_entry()).second; }

 private:
  friend class HashMap<K, V, S>;
  OccupiedEntry(usize idx, HashMap<K, V, S>* map) : idx_(idx), map_(map) {}
  usize idx_;
  HashMap<K, V, S>* map_;
};

/// The place of a key in a `HashMap`, vacant or occupied (`HashMap::entry`).
template <class K, class V, class S>
using Entry = ::tarn::alloc::collections::entry::Entry<V, VacantEntry<K, V, S>, OccupiedEntry<K, V, S>>;

/// An unordered map from `K` to `V`: an open-addressing table probed a group
/// of 16 control bytes at a time, with lookups, insertions and removals in
/// expected O(1). Keys hash with `core::hash::hash` and compare with `==`;
/// lookups take anything that hashes and compares like a key (a `Str` or a
/// literal for `String` keys). The hasher factory `S` is `RandomState` (keyed
/// against chosen collisions); `FastState` is faster for keys the program
/// itself chooses. Iteration order is unspecified and differs between maps.
/// Move-only. A key's `hash` or `==` that panics leaves the map with every
/// pair it had. Growth beyond the address space panics "capacity overflow";
/// an allocation failure goes to the allocation-error handler.
/// @snippet collections.cpp hashmap
template <class K, class V, class S = RandomState>
class HashMap {
  using B = detail::Bucket<K, V>;
  using Table = table::RawTable<B>;

 public:
  /// The key type.
  using key_type = K;
  /// The value type.
  using mapped_type = V;

  /// Empty, with no allocation.
  HashMap() : hash_builder_() {}
  /// Empty, hashing with `hasher`.
  explicit HashMap(S hasher) : hash_builder_(static_cast<S&&>(hasher)) {}
  /// Empty, with room for `n` pairs.
  static HashMap with_capacity(usize n) {
    HashMap m;
    m.reserve(n);
    return m;
  }
  /// Empty, hashing with `hasher`.
  static HashMap with_hasher(S hasher) { return HashMap(static_cast<S&&>(hasher)); }
  /// Empty, with room for `n` pairs, hashing with `hasher`.
  static HashMap with_capacity_and_hasher(usize n, S hasher) {
    HashMap m(static_cast<S&&>(hasher));
    m.reserve(n);
    return m;
  }
  /// The listed pairs: `HashMap<int, int> m = {{1, 2}, {3, 4}};`; a later pair
  /// for the same key replaces the value.
  HashMap(::std::initializer_list<::std::pair<K, V>> il) : HashMap() {
    reserve(il.size());
    for (const auto& kv : il) insert(K(kv.first), V(kv.second));
  }
  /// Move-only: build a copy from its pairs.
  HashMap(const HashMap&) = delete;  // move-only: build a copy from its pairs
  /// Takes `o`'s table.
  HashMap(HashMap&&) = default;
  /// Takes `o`'s table, dropping the old pairs.
  HashMap& operator=(HashMap&&) = default;

  /// The number of pairs.
  usize len() const { return table_.len(); }
  /// No pairs.
  bool is_empty() const { return table_.len() == 0; }
  /// The pairs that fit before the table grows.
  usize capacity() const { return table_.capacity(); }
  /// The hasher factory.
  const S& hasher() const { return hash_builder_; }

  /// The value for `key`, or None. Expected O(1).
  template <class Q>
  Option<const V&> get(const Q& key) const {
    usize i;
    if (!find(key, &i)) return None;
    return SomeRef(static_cast<const V&>(table_.slot(i)->value));
  }
  /// The value for `key`, changeable, or None.
  template <class Q>
  Option<V&> get_mut(const Q& key) {
    usize i;
    if (!find(key, &i)) return None;
    return SomeRef(table_.slot(i)->value);
  }
  /// The stored key and its value, or None.
  template <class Q>
  Option<::std::pair<const K&, const V&>> get_key_value(const Q& key) const {
    usize i;
    if (!find(key, &i)) return None;
    return Some(::std::pair<const K&, const V&>(table_.slot(i)->key, table_.slot(i)->value));
  }
  /// Whether `key` is in the map.
  template <class Q>
  bool contains_key(const Q& key) const {
    usize i;
    return find(key, &i);
  }

  /// Inserts the pair; the old value when the key was there (the stored key
  /// stays). Expected amortized O(1).
  Replaced<V> insert(K key, V value) {
    Entry<K, V, S> e = entry(static_cast<K&&>(key));
    if (e.is_occupied()) return Some(e.occupied().insert(static_cast<V&&>(value)));
    e.vacant().insert(static_cast<V&&>(value));
    return None;
  }
  /// The place of `key`, for inserting or changing in one lookup:
  /// `m.entry(k).or_insert(0) += 1`.
  Entry<K, V, S> entry(K key) {
    u64 h = core::hash::hash_one(hash_builder_, key);
    usize i;
    // An empty table is not probed (as in `find`): its shared group matches
    // nothing, but a compiler that folds a constant key cannot see that.
    if (table_.len() != 0 && table_.template find<EARLY_SLOT>(h, [&](const B& b) { return b.key == key; }, &i))
      return OccupiedEntry<K, V, S>(i, this);
    return VacantEntry<K, V, S>(static_cast<K&&>(key), h, this);
  }
  /// Removes `key`; its value, or None.
  template <class Q>
  Option<V> remove(const Q& key) {
    auto kv = remove_entry(key);
    if (!kv) return None;
    return Some(static_cast<V&&>(kv->second));
  }
  /// Removes `key`; the stored pair, or None.
  template <class Q>
  Option<::std::pair<K, V>> remove_entry(const Q& key) {
    usize i;
    if (!find(key, &i)) return None;
    return Some(take_bucket(i));
  }

  /// Makes room for `additional` more pairs. Panics "capacity overflow" when
  /// the count does not fit the address space.
  void reserve(usize additional) { table_.reserve(additional, rehasher()); }
  /// Makes room for `additional` more pairs, or returns the error:
  /// `TryReserveError::capacity_overflow()` or an allocation failure.
  Result<Unit, TryReserveError> try_reserve(usize additional) { return table_.try_reserve(additional, rehasher()); }
  /// Drops every pair; the capacity stays.
  void clear() { table_.clear(); }
  /// Keeps the pairs for which `keep(key, value)` is true; O(capacity).
  template <class F>
  void retain(F&& keep) {
    auto it = table_.full_buckets();
    usize i;
    while (it.next(&i)) {
      B* b = table_.slot(i);
      // Taking the bucket out disturbs neither the cursor nor other elements. The returned pair is
      // dropped at once.
      if (!keep(static_cast<const K&>(b->key), b->value)) (void)take_bucket(i);
    }
  }

  /// The pairs, `(const K&, const V&)`.
  Iter<K, V> iter() const { return Iter<K, V>(&table_); }
  /// The pairs with changeable values.
  Iter<K, V, true> iter_mut() { return Iter<K, V, true>(&table_); }
  /// The keys.
  Keys<K, V> keys() const { return Keys<K, V>(iter()); }
  /// The values.
  Values<K, V> values() const { return Values<K, V>(iter()); }
  /// The values, changeable.
  Values<K, V, true> values_mut() { return Values<K, V, true>(iter_mut()); }
  /// The pairs moved out; the map is left empty.
  IntoIter<K, V> into_iter() && { return IntoIter<K, V>(static_cast<Table&&>(table_)); }
  /// The C++ walk of the pairs, forward.
  Walk<K, V> begin() const { return iter().walk_begin(); }
  /// The same with the values writable: `for (auto& [k, v] : map)` may
  /// change them in place.
  Walk<K, V, true> begin() { return iter_mut().walk_begin(); }
  /// The end of the walk.
  Walk<K, V> end() const { return {}; }
  /// The end of the writable walk.
  Walk<K, V, true> end() { return {}; }

  /// The same pairs, whatever the order.
  friend bool operator==(const HashMap& a, const HashMap& b) {
    // Keys are unique within a map, so with equal lengths it is enough to find each pair of `a` in
    // `b`. The lookup uses the hasher of `b`, so differing random keys do not matter.
    if (a.len() != b.len()) return false;
    for (auto [k, v] : a) {
      auto w = b.get(k);
      if (!w || !(*w == v)) return false;
    }
    return true;
  }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const
    requires core::fmt::Implements<core::fmt::Debug, K> && core::fmt::Implements<core::fmt::Debug, V>
  {
    return f.debug_map().entries(*this).finish();
  }

 private:
  friend class VacantEntry<K, V, S>;
  friend class OccupiedEntry<K, V, S>;

  // Whether lookups request the slot before the control bytes arrive; not
  // behind a hasher that says its hash is cheap (see `RawTable::find`).
  static constexpr bool EARLY_SLOT = !requires { requires S::CHEAP_HASH; };

  auto rehasher() const {
    return [this](const B& b) { return core::hash::hash_one(hash_builder_, b.key); };
  }
  template <class Q>
  bool find(const Q& key, usize* out) const {
    // A literal looks up a text key as the text it holds.
    if constexpr (core::cmp::CharArray<Q>) {
      Slice<const u8> b = core::cmp::char_array_bytes(key);
      return find(Str(reinterpret_cast<const char*>(b.ptr), b.len()), out);
    } else {
      if (table_.len() == 0) return false;
      u64 h = core::hash::hash_one(hash_builder_, key);
      return table_.template find<EARLY_SLOT>(h, [&](const B& b) { return b.key == key; }, out);
    }
  }
  ::std::pair<K, V> take_bucket(usize i) {
    core::ptr::Slot<B> out;
    table_.erase(i, out.get());
    ::std::pair<K, V> r(static_cast<K&&>(out.get()->key), static_cast<V&&>(out.get()->value));
    out.get()->~B();
    return r;
  }

  Table table_;
  // Bucket positions depend on this state, so it must not change while the table has elements;
  // `hasher` lends it const for that reason.
  S hash_builder_;
};

}  // namespace tarn::std::collections::hash::map

/// @cond
namespace tarn::core::iter {
// From pairs: a later value for the same key replaces the earlier one.
template <class K, class V, class S>
struct FromIter<::tarn::std::collections::hash::map::HashMap<K, V, S>> {
  template <class It>
  static ::tarn::std::collections::hash::map::HashMap<K, V, S> from_iter(It&& it) {
    ::tarn::std::collections::hash::map::HashMap<K, V, S> m;
    for (auto x = it.next(); x.is_some(); x = it.next()) {
      auto&& kv = forward_item(x);
      m.insert(K(static_cast<decltype(kv)&&>(kv).first), V(static_cast<decltype(kv)&&>(kv).second));
    }
    return m;
  }
};
/// @endcond
}  // namespace tarn::core::iter

namespace tarn {
using std::collections::hash::map::DefaultHasher;
using std::collections::hash::map::HashMap;
using std::collections::hash::map::RandomState;
}  // namespace tarn
