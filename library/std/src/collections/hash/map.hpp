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

// SipHash-1-3; `DefaultHasher()` has both keys 0.
class DefaultHasher {
 public:
  constexpr DefaultHasher() : inner_(0, 0) {}
  explicit constexpr DefaultHasher(core::hash::sip::SipHasher13 h) : inner_(h) {}
  static constexpr DefaultHasher new_() { return DefaultHasher(); }
  void write(Slice<const u8> b) { inner_.write(b); }
  template <class I>
  void write_int(I v) {
    inner_.write_int(v);
  }
  u64 finish() const { return inner_.finish(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("DefaultHasher").field(inner_).finish();
  }

 private:
  core::hash::sip::SipHasher13 inner_;
};

// Two keys taken from this thread's random pair (each new state varies it).
class RandomState {
 public:
  RandomState() : RandomState(new_()) {}
  TARN_EXPORT static RandomState new_();
  DefaultHasher build_hasher() const { return DefaultHasher(core::hash::sip::SipHasher13(k0_, k1_)); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("RandomState { .. }"); }

 private:
  RandomState(u64 k0, u64 k1) : k0_(k0), k1_(k1) {}
  u64 k0_, k1_;
};

namespace detail {
template <class K, class V>
struct Bucket {
  K key;
  V value;
};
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

template <class K, class V, bool Mut = false>
class Iter : public core::iter::Iterator<Iter<K, V, Mut>> {
  using Table = table::RawTable<detail::Bucket<K, V>>;

 public:
  static constexpr bool multi_pass = true;
  using Item = detail::ItemOf<K, V, Mut>;
  Iter() = default;
  Iter(const Table* t) : t_(t), it_(t->full_buckets()) {}
  Option<Item> next() {
    usize i;
    if (!it_.next(&i)) return None;
    auto* b = t_->slot(i);
    return Some(Item(b->key, b->value));
  }
  usize len() const { return it_.len(); }
  /// The C++ walk of the pairs left (`begin()`).
  Walk<K, V, Mut> walk_begin() const { return Walk<K, V, Mut>(t_, it_); }
  /// The end of that walk (`end()`).
  Walk<K, V, Mut> walk_end() const { return {}; }

 private:
  const Table* t_ = nullptr;
  typename Table::FullBuckets it_;
};

template <class K, class V>
using Keys = core::iter::Keys<Iter<K, V>>;
template <class K, class V, bool Mut = false>
using Values = core::iter::Values<Iter<K, V, Mut>>;

// The map consumed: pairs by value; dropping it drops the rest.
template <class K, class V>
class IntoIter : public core::iter::Iterator<IntoIter<K, V>> {
  using Table = table::RawTable<detail::Bucket<K, V>>;

 public:
  using Item = ::std::pair<K, V>;
  explicit IntoIter(Table&& t) : table_(static_cast<Table&&>(t)), it_(table_.full_buckets()) {}
  IntoIter(IntoIter&& o) noexcept : table_(static_cast<Table&&>(o.table_)), it_(o.it_) {}
  ~IntoIter() noexcept(::std::is_nothrow_destructible_v<Table>) {
    // The table drops what was not taken; taken ones are not in it.
  }
  Option<Item> next() {
    usize i;
    if (!it_.next(&i)) return None;
    core::ptr::Slot<detail::Bucket<K, V>> out;
    table_.erase(i, out.get());
    Option<Item> r = Some(Item(static_cast<K&&>(out.get()->key), static_cast<V&&>(out.get()->value)));
    out.get()->~Bucket();
    return r;
  }
  usize len() const { return it_.len(); }

 private:
  Table table_;
  typename Table::FullBuckets it_;
};

template <class K, class V, class S>
class VacantEntry {
 public:
  const K& key() const { return key_.get(); }
  K into_key() { return key_.into_key(); }
  V& insert(V value) {
    map_->reserve(1);
    core::ptr::Slot<detail::Bucket<K, V>> b;
    ::new (&b.get()->value) V(static_cast<V&&>(value));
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

template <class K, class V, class S>
class OccupiedEntry {
 public:
  const K& key() const { return map_->table_.slot(idx_)->key; }
  const V& get() const { return map_->table_.slot(idx_)->value; }
  V& get() { return get_mut(); }
  V& get_mut() { return map_->table_.slot(idx_)->value; }
  V insert(V value) { return ::tarn::alloc::collections::entry::replace(&get_mut(), static_cast<V&&>(value)); }
  ::std::pair<K, V> remove_entry() { return map_->take_bucket(idx_); }
  V remove() { return static_cast<::std::pair<K, V>&&>(remove_entry()).second; }

 private:
  friend class HashMap<K, V, S>;
  OccupiedEntry(usize idx, HashMap<K, V, S>* map) : idx_(idx), map_(map) {}
  usize idx_;
  HashMap<K, V, S>* map_;
};

template <class K, class V, class S>
using Entry = ::tarn::alloc::collections::entry::Entry<V, VacantEntry<K, V, S>, OccupiedEntry<K, V, S>>;

template <class K, class V, class S = RandomState>
class HashMap {
  using B = detail::Bucket<K, V>;
  using Table = table::RawTable<B>;

 public:
  using key_type = K;
  using mapped_type = V;

  HashMap() : hash_builder_() {}
  explicit HashMap(S hasher) : hash_builder_(static_cast<S&&>(hasher)) {}
  static HashMap with_capacity(usize n) {
    HashMap m;
    m.reserve(n);
    return m;
  }
  static HashMap with_hasher(S hasher) { return HashMap(static_cast<S&&>(hasher)); }
  static HashMap with_capacity_and_hasher(usize n, S hasher) {
    HashMap m(static_cast<S&&>(hasher));
    m.reserve(n);
    return m;
  }
  HashMap(::std::initializer_list<::std::pair<K, V>> il) : HashMap() {
    reserve(il.size());
    for (const auto& kv : il) insert(K(kv.first), V(kv.second));
  }
  HashMap(const HashMap&) = delete;  // move-only: build a copy from its pairs
  HashMap(HashMap&&) = default;
  HashMap& operator=(HashMap&&) = default;

  usize len() const { return table_.len(); }
  bool is_empty() const { return table_.len() == 0; }
  usize capacity() const { return table_.capacity(); }
  const S& hasher() const { return hash_builder_; }

  template <class Q>
  Option<const V&> get(const Q& key) const {
    usize i;
    if (!find(key, &i)) return None;
    return SomeRef(static_cast<const V&>(table_.slot(i)->value));
  }
  template <class Q>
  Option<V&> get_mut(const Q& key) {
    usize i;
    if (!find(key, &i)) return None;
    return SomeRef(table_.slot(i)->value);
  }
  template <class Q>
  Option<::std::pair<const K&, const V&>> get_key_value(const Q& key) const {
    usize i;
    if (!find(key, &i)) return None;
    return Some(::std::pair<const K&, const V&>(table_.slot(i)->key, table_.slot(i)->value));
  }
  template <class Q>
  bool contains_key(const Q& key) const {
    usize i;
    return find(key, &i);
  }

  // The old value when the key was there (the stored key stays).
  Replaced<V> insert(K key, V value) {
    Entry<K, V, S> e = entry(static_cast<K&&>(key));
    if (e.is_occupied()) return Some(e.occupied().insert(static_cast<V&&>(value)));
    e.vacant().insert(static_cast<V&&>(value));
    return None;
  }
  Entry<K, V, S> entry(K key) {
    u64 h = core::hash::hash_one(hash_builder_, key);
    usize i;
    // An empty table is not probed (as in `find`): its shared group matches
    // nothing, but a compiler that folds a constant key cannot see that.
    if (table_.len() != 0 && table_.template find<EARLY_SLOT>(h, [&](const B& b) { return b.key == key; }, &i))
      return OccupiedEntry<K, V, S>(i, this);
    return VacantEntry<K, V, S>(static_cast<K&&>(key), h, this);
  }
  template <class Q>
  Option<V> remove(const Q& key) {
    auto kv = remove_entry(key);
    if (!kv) return None;
    return Some(static_cast<V&&>(kv->second));
  }
  template <class Q>
  Option<::std::pair<K, V>> remove_entry(const Q& key) {
    usize i;
    if (!find(key, &i)) return None;
    return Some(take_bucket(i));
  }

  void reserve(usize additional) { table_.reserve(additional, rehasher()); }
  Result<Unit, TryReserveError> try_reserve(usize additional) { return table_.try_reserve(additional, rehasher()); }
  void clear() { table_.clear(); }
  // Keeps the pairs for which `keep(key, value)` is true.
  template <class F>
  void retain(F&& keep) {
    auto it = table_.full_buckets();
    usize i;
    while (it.next(&i)) {
      B* b = table_.slot(i);
      if (!keep(static_cast<const K&>(b->key), b->value)) (void)take_bucket(i);
    }
  }

  Iter<K, V> iter() const { return Iter<K, V>(&table_); }
  Iter<K, V, true> iter_mut() { return Iter<K, V, true>(&table_); }
  Keys<K, V> keys() const { return Keys<K, V>(iter()); }
  Values<K, V> values() const { return Values<K, V>(iter()); }
  Values<K, V, true> values_mut() { return Values<K, V, true>(iter_mut()); }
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

  // Same pairs, whatever the order.
  friend bool operator==(const HashMap& a, const HashMap& b) {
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
  S hash_builder_;
};

}  // namespace tarn::std::collections::hash::map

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
}  // namespace tarn::core::iter

namespace tarn {
using std::collections::hash::map::DefaultHasher;
using std::collections::hash::map::HashMap;
using std::collections::hash::map::RandomState;
}  // namespace tarn
