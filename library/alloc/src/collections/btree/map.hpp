// `BTreeMap<K, V>`: an ordered map on a B-tree of 11-pair nodes, ordered by
// `core::cmp::compare` on the keys. Lookups take anything comparable with
// the key (a `Str` for `String` keys, `Bytes` for `Vec<u8>` keys). Moving a
// map or its iterators never moves the pairs; a panicking key comparison or
// element destructor leaves the map whole (the destructor still frees every
// node and drops every other pair).
#pragma once

#include <type_traits>
#include <utility>

#include "tarn/alloc/collections/btree/node.hpp"
#include "tarn/alloc/collections/entry.hpp"
#include "tarn/core/cmp.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/macros.hpp"
#include "tarn/core/option.hpp"

namespace tarn::alloc::collections::btree::map {

using node::Handle;
using node::NodeRef;

/// One end of a range for `BTreeMap::range`: `Included(k)`, `Excluded(k)` or
/// `Unbounded`.
template <class Q>
struct Bound {
  /// Whether the key itself is in the range.
  bool inclusive;
  /// The key; borrowed, so the bound lives only for the call.
  const Q* key;
};
/// The open end.
template <>
struct Bound<void> {};
/// The end at `k`, with `k` in the range.
template <class Q>
Bound<Q> Included(const Q& k) {
  return {true, &k};
}
/// The end at `k`, with `k` outside the range.
template <class Q>
Bound<Q> Excluded(const Q& k) {
  return {false, &k};
}
/// No bound at this end.
inline constexpr Bound<void> Unbounded{};

template <class K, class V>
class BTreeMap;

namespace detail {

template <class K, class V>
using Tree = node::Tree<K, V>;

enum class Found : u8 { Kv, Edge };

// Where `key` falls in one node: the index of the first key not less than
// it, and whether that key is equal. For integers the scan from the left
// compares with `<` alone and tests equality once where it stops. It is a
// plain branching loop on purpose: in a tree larger than the caches the
// processor predicts where the scan stops and starts loading the child
// before the keys have arrived, which a branch-free count (every slot
// compared, no early exit) prevents; measured on 10^6 random keys the
// branch-free form took about a third longer per lookup.
template <class K, class V, class Q>
inline usize search_node(node::LeafNode<K, V>* n, const Q& key, bool* found) {
  usize len = n->len();
  if constexpr (::std::is_integral_v<K> && ::std::is_same_v<K, Q>) {
    const K* keys = n->key(0);
    const K k = key;
    usize i = 0;
    while (i < len && keys[i] < k) ++i;
    *found = i < len && keys[i] == k;
    return i;
  } else if constexpr (::std::is_arithmetic_v<K> && ::std::is_same_v<K, Q>) {
    const K* keys = n->key(0);
    usize below = 0;
    for (usize i = 0; i < node::CAPACITY; ++i) below += i < len && keys[i] < key;
    *found = below < len && keys[below] == key;
    return below;
  } else {
    *found = false;
    for (usize i = 0; i < len; ++i) {
      auto o = core::cmp::compare(key, *n->key(i));
      if (o < 0) return i;
      if (o == 0) {
        *found = true;
        return i;
      }
    }
    return len;
  }
}

// `search_tree`: the pair equal to `key`, or the leaf edge where it belongs.
template <class K, class V, class Q>
Found search_tree(NodeRef<K, V> root, const Q& key, Handle<K, V>* out) {
  auto* n = root.node;
  usize h = root.height;
  for (;;) {
    if (h > 0) {
      // The edge array sits past the keys, values and counts: start loading
      // it while the keys are compared.
      __builtin_prefetch(&Tree<K, V>::edge(n, 0));
      __builtin_prefetch(&Tree<K, V>::edge(n, node::CAPACITY));
    }
    bool found;
    usize i = search_node(n, key, &found);
    if (found) {
      *out = Handle<K, V>{n, h, i};
      return Found::Kv;
    }
    if (h == 0) {
      *out = Handle<K, V>{n, 0, i};
      return Found::Edge;
    }
    n = Tree<K, V>::edge(n, i);
    --h;
  }
}

// The leaf edge a bound starts (lower) or stops (upper) a range at.
template <class K, class V, class Q>
Handle<K, V> bound_edge(NodeRef<K, V> root, Bound<Q> b, bool lower) {
  auto* n = root.node;
  usize h = root.height;
  for (;;) {
    usize len = n->len(), i;
    if constexpr (::std::is_void_v<Q>) {
      i = lower ? 0 : len;
    } else {
      // Included lower and excluded upper ends stop before an equal key.
      bool stop_at_equal = b.inclusive == lower;
      for (i = 0; i < len; ++i) {
        auto o = core::cmp::compare(*b.key, *n->key(i));
        if (o < 0 || (o == 0 && stop_at_equal)) break;
      }
    }
    if (h == 0) return Handle<K, V>{n, 0, i};
    n = Tree<K, V>::edge(n, i);
    --h;
  }
}

template <class K, class V, bool Mut>
using ItemOf = ::std::pair<const K&, ::std::conditional_t<Mut, V&, const V&>>;

// Pairs between two leaf edges, from either end.
template <class K, class V, bool Mut>
class RangeBase {
 public:
  using Item = ItemOf<K, V, Mut>;
  using H = Handle<K, V>;
  RangeBase() : front_{nullptr, 0, 0}, back_{nullptr, 0, 0} {}
  RangeBase(H f, H b) : front_(f), back_(b) {
    if (f.height != b.height) unreachable("BTreeMap has different depths");
  }
  bool is_empty() const { return front_ == back_; }
  Option<Item> next() {
    if (is_empty()) return None;
    return next_unchecked();
  }
  Option<Item> next_back() {
    if (is_empty()) return None;
    return next_back_unchecked();
  }
  // The caller knows a pair is left.
  Option<Item> next_unchecked() {
    // Most steps stay inside a leaf.
    if (front_.idx < front_.node->len()) [[likely]] {
      H kv = front_;
      ++front_.idx;
      return item(kv);
    }
    H kv = Tree<K, V>::next_unchecked(&front_);
    prefetch_leaves_ahead(kv);
    return item(kv);
  }
  Option<Item> next_back_unchecked() { return item(Tree<K, V>::next_back_unchecked(&back_)); }
  H front() const { return front_; }
  H back() const { return back_; }

  // How many leaves ahead of the one being entered are requested. A leaf
  // takes a few nanoseconds to walk once it is in cache but far longer to
  // arrive from memory, and the next leaf's address is only known once the
  // walk reaches it, so a leaf or two of lead would leave most of each wait
  // exposed. Measured on 10^6 random keys walked from memory: 4 to 8 ahead
  // gave about a third of the time of none; 12 or more ran slower again
  // (more requests in flight than the processor keeps).
  static constexpr usize LEAVES_AHEAD = 6;

  // Called on stepping from pair `kv` of an internal node into the leaf
  // after it. Requests the leaf LEAVES_AHEAD places further along, found
  // through the leaf's parent (or that parent's next sibling), which the
  // step has just read, never through the leaves themselves.
  static void prefetch_leaves_ahead(H kv) {
    using T = Tree<K, V>;
    auto* parent = kv.node;
    usize child = kv.idx + 1;
    if (kv.height > 1) {
      // The new leaf is the first one below edge kv.idx + 1.
      parent = T::edge(kv.node, kv.idx + 1);
      for (usize h = kv.height - 1; h > 1; --h) parent = T::edge(parent, 0);
      child = 0;
    }
    usize target = child + LEAVES_AHEAD;
    node::LeafNode<K, V>* leaf;
    if (target <= parent->len()) {
      leaf = T::edge(parent, target);
    } else {
      auto* grand = parent->parent_node;
      usize next = parent->slot_in_parent + 1u;
      if (!grand || next > grand->data.len()) return;
      auto* sibling = grand->child_edges[next];
      usize j = target - parent->len() - 1;
      if (j > sibling->len()) return;
      leaf = T::edge(sibling, j);
    }
    // A leaf block may start anywhere in a line: its first and last bytes
    // and the lines between.
    auto* p = reinterpret_cast<const char*>(leaf);
    prefetch_line(p);
    prefetch_line(p + 64);
    prefetch_line(p + 128);
    prefetch_line(p + sizeof(node::LeafNode<K, V>) - 1);
  }
  // A prefetch that the compiler must keep: GCC 12 deletes
  // `__builtin_prefetch` calls here as dead code, together with the loads
  // that find their addresses, since nothing else uses them.
  static void prefetch_line(const char* p) { asm volatile("prefetcht0 %0" : : "m"(*p)); }

 private:
  static Option<Item> item(H kv) { return Some(Item(*kv.node->key(kv.idx), *kv.node->val(kv.idx))); }
  H front_, back_;
};

}  // namespace detail

/// The C++ iterator over a map and its `iter()`, `iter_mut()` and
/// `range()`: bidirectional, in key order. `*w` builds the pair of
/// references to the key and value afresh, as a `const` pair, so
/// `auto& [k, v]` binds to it and `v` is still `V&`; nothing refers into the
/// walk itself, so `std::views::reverse`, `std::ranges::prev` and reverse
/// iterators are sound.
///
///     auto last = std::prev(map.end());            // the greatest key
///     for (auto& [k, v] : map | std::views::reverse) v += 1;
// A place between two pairs, held as the one leaf edge there, showing the
// pair after it.
template <class K, class V, bool Mut = false>
class Walk {
  using T = detail::Tree<K, V>;
  using H = Handle<K, V>;

 public:
  /// The pair of references a step shows.
  using value_type = detail::ItemOf<K, V, Mut>;
  /// `*w`: a `const` pair, made afresh.
  using reference = const value_type;
  /// Steps between two walks.
  using difference_type = isize;
  /// For C++17-style algorithms (`std::prev`).
  using iterator_category = ::std::bidirectional_iterator_tag;
  /// What `w->first` reads through: the pair `*w` gives.
  struct Arrow {
    /// The pair.
    value_type kv;
    /// The pair's address.
    const value_type* operator->() const { return &kv; }
  };
  /// `w->`.
  using pointer = Arrow;

  /// A walk of no map (equal to other such walks).
  Walk() : e_{nullptr, 0, 0} {}
  /// The walk at the leaf edge before the pair it shows.
  explicit Walk(H leaf_edge) : e_(leaf_edge) {}
  /// A walk with writable values, read only from here on.
  template <bool M>
    requires(M && !Mut)
  Walk(const Walk<K, V, M>& w) : e_(w.e_) {}
  /// The pair after this place.
  const value_type operator*() const {
    H kv = e_;
    if (kv.idx >= kv.node->len()) T::next_kv(e_, &kv);
    return value_type(*kv.node->key(kv.idx), *kv.node->val(kv.idx));
  }
  /// The pair after this place, for `w->first`.
  Arrow operator->() const { return Arrow{**this}; }
  /// On past one pair.
  Walk& operator++() {
    // Most steps stay inside a leaf.
    if (e_.idx < e_.node->len()) [[likely]] {
      ++e_.idx;
      return *this;
    }
    H kv = T::next_unchecked(&e_);
    detail::RangeBase<K, V, Mut>::prefetch_leaves_ahead(kv);
    return *this;
  }
  /// On past one pair; the walk as it was.
  Walk operator++(int) {
    Walk old = *this;
    ++*this;
    return old;
  }
  /// Back over one pair.
  Walk& operator--() {
    (void)T::next_back_unchecked(&e_);
    return *this;
  }
  /// Back over one pair; the walk as it was.
  Walk operator--(int) {
    Walk old = *this;
    --*this;
    return old;
  }
  /// Whether two walks of one map are at the same place.
  // Every gap between two pairs has exactly one leaf edge.
  friend bool operator==(const Walk& a, const Walk& b) { return a.e_ == b.e_; }

 private:
  template <class, class, bool>
  friend class Walk;
  H e_;
};

/// The pairs of a range, in key order (from either end), from `range()` and
/// `range_mut()`.
template <class K, class V, bool Mut = false>
class Range : public detail::RangeBase<K, V, Mut>, public core::iter::Iterator<Range<K, V, Mut>> {
 public:
  /// It can be copied and walked again.
  static constexpr bool multi_pass = true;
  /// Over the pairs between two leaf edges.
  explicit Range(detail::RangeBase<K, V, Mut> b) : detail::RangeBase<K, V, Mut>(b) {}
  /// The C++ walk of the pairs left, from the first (`begin()`).
  Walk<K, V, Mut> walk_begin() const { return Walk<K, V, Mut>(this->front()); }
  /// The end of that walk (`end()`).
  Walk<K, V, Mut> walk_end() const { return Walk<K, V, Mut>(this->back()); }
};

/// Every pair in key order, from `iter()` and `iter_mut()` (values
/// changeable when `Mut`), from either end; knows how many are left.
template <class K, class V, bool Mut = false>
class Iter : public core::iter::Iterator<Iter<K, V, Mut>> {
 public:
  /// It can be copied and walked again.
  static constexpr bool multi_pass = true;
  /// The pair of references it yields.
  using Item = detail::ItemOf<K, V, Mut>;
  /// An empty iterator.
  Iter() : left_(0) {}
  /// Over `len` pairs of a range.
  Iter(detail::RangeBase<K, V, Mut> r, usize len) : range_(r), left_(len) {}
  /// The next pair in key order, or None at the end. Amortized O(1).
  Option<Item> next() {
    if (left_ == 0) return None;
    --left_;
    return range_.next_unchecked();
  }
  /// The next pair from the back, or None at the end.
  Option<Item> next_back() {
    if (left_ == 0) return None;
    --left_;
    return range_.next_back_unchecked();
  }
  /// The pairs still to come.
  usize len() const { return left_; }
  /// The C++ walk of the pairs left, from the first (`begin()`).
  Walk<K, V, Mut> walk_begin() const { return Walk<K, V, Mut>(range_.front()); }
  /// The end of that walk (`end()`).
  Walk<K, V, Mut> walk_end() const { return Walk<K, V, Mut>(range_.back()); }

 private:
  detail::RangeBase<K, V, Mut> range_;
  usize left_;
};
/// `iter_mut()`'s iterator.
template <class K, class V>
using IterMut = Iter<K, V, true>;

/// The keys in order, from `keys()`.
template <class K, class V>
using Keys = core::iter::Keys<Iter<K, V>>;
/// The values in key order, from `values()` and `values_mut()`.
template <class K, class V, bool Mut = false>
using Values = core::iter::Values<Iter<K, V, Mut>>;

/// The map consumed, from `std::move(map).into_iter()`: pairs by value in key
/// order (from either end); every node is freed as soon as both ends have left
/// it, and dropping the iterator drops what is left.
template <class K, class V>
class IntoIter : public core::iter::Iterator<IntoIter<K, V>> {
  using T = detail::Tree<K, V>;
  using H = Handle<K, V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<K> && ::std::is_nothrow_destructible_v<V>;

 public:
  /// A pair taken out of the map.
  using Item = ::std::pair<K, V>;
  /// An empty iterator.
  IntoIter() : front_{nullptr, 0, 0}, back_{nullptr, 0, 0}, left_(0) {}
  /// Over the tree at `root`, which holds `len` pairs.
  IntoIter(NodeRef<K, V> root, usize len) : left_(len) {
    auto r = T::full_range(root);
    front_ = r.front;
    back_ = r.back;
  }
  /// Takes `o`'s pairs.
  IntoIter(IntoIter&& o) noexcept : front_(o.front_), back_(o.back_), left_(o.left_) {
    o.front_.node = nullptr;
    o.left_ = 0;
  }
  /// Takes `o`'s pairs, dropping its own.
  IntoIter& operator=(IntoIter&& o) noexcept(NOTHROW_DROP) {
    if (this != &o) {
      IntoIter dead(static_cast<IntoIter&&>(*this));
      front_ = o.front_;
      back_ = o.back_;
      left_ = o.left_;
      o.front_.node = nullptr;
      o.left_ = 0;
    }
    return *this;
  }
  /// Drops the pairs not taken and frees the nodes, also when a destructor
  /// panics.
  ~IntoIter() noexcept(NOTHROW_DROP) {
    // A panicking destructor of one pair still lets the others go.
    struct Guard {
      IntoIter* it;
      ~Guard() { it->drop_rest(); }
    } guard{this};
    drop_rest();
  }

  /// The next pair in key order, or None at the end.
  Option<Item> next() {
    if (left_ == 0) return None;
    --left_;
    return take(T::deallocating_next_unchecked(&front_));
  }
  /// The next pair from the back, or None at the end.
  Option<Item> next_back() {
    if (left_ == 0) return None;
    --left_;
    return take(T::deallocating_next_back_unchecked(&back_));
  }
  /// The pairs still to come.
  usize len() const { return left_; }

 private:
  static Option<Item> take(H kv) {
    K* k = kv.node->key(kv.idx);
    V* v = kv.node->val(kv.idx);
    Option<Item> out = Some(Item(static_cast<K&&>(*k), static_cast<V&&>(*v)));
    k->~K();
    v->~V();
    return out;
  }
  void drop_rest() noexcept(NOTHROW_DROP) {
    while (left_ > 0) {
      --left_;
      H kv = T::deallocating_next_unchecked(&front_);
      struct DropValue {
        V* v;
        ~DropValue() noexcept(::std::is_nothrow_destructible_v<V>) { v->~V(); }
      } dv{kv.node->val(kv.idx)};
      kv.node->key(kv.idx)->~K();
    }
    if (front_.node) {
      H e = front_;
      front_.node = nullptr;
      T::deallocating_end(e);
    }
  }

  H front_, back_;
  usize left_;
};

/// A key that is not in the map, and where it goes.
template <class K, class V>
class VacantEntry {
 public:
  /// The key.
  const K& key() const { return key_.get(); }
  /// Takes the key back without inserting.
  K into_key() { return key_.into_key(); }
  /// Inserts the pair; its value's place in the map. O(log n).
  V& insert(V value);

 private:
  friend class BTreeMap<K, V>;
  VacantEntry(K&& key, Option<Handle<K, V>> edge, BTreeMap<K, V>* map)
      : key_(static_cast<K&&>(key)), edge_(edge), map_(map) {}
  entry::HeldKey<K> key_;
  Option<Handle<K, V>> edge_;
  BTreeMap<K, V>* map_;
};

/// A pair in the map.
template <class K, class V>
class OccupiedEntry {
 public:
  /// The stored key.
  const K& key() const { return *kv_.node->key(kv_.idx); }
  /// The value.
  const V& get() const { return *kv_.node->val(kv_.idx); }
  /// The value, changeable.
  V& get() { return get_mut(); }
  /// The value, changeable.
  V& get_mut() { return *kv_.node->val(kv_.idx); }
  /// Replaces the value; the old one.
  V insert(V value) { return entry::replace(&get_mut(), static_cast<V&&>(value)); }
  /// Removes the pair and returns it. O(log n).
  ::std::pair<K, V> remove_entry();
  /// Removes the pair; its value.
  V remove() { return static_cast<::std::pair<K, V>&&>(remove_entry()).second; }

 private:
  friend class BTreeMap<K, V>;
  OccupiedEntry(Handle<K, V> kv, BTreeMap<K, V>* map) : kv_(kv), map_(map) {}
  Handle<K, V> kv_;
  BTreeMap<K, V>* map_;
};

/// The place of a key in a `BTreeMap`, vacant or occupied (`BTreeMap::entry`).
template <class K, class V>
using Entry = entry::Entry<V, VacantEntry<K, V>, OccupiedEntry<K, V>>;

/// An ordered map from `K` to `V` on a B-tree of nodes of up to 11 pairs,
/// ordered by `core::cmp::compare` on the keys (`<=>` or `<`). Lookups,
/// insertions and removals are O(log n); iteration is in key order. Lookups
/// take anything comparable with the key (a `Str` or a literal for `String`
/// keys). Moving the map or its iterators never moves the pairs. A key
/// comparison or destructor that panics leaves the map whole. Move-only:
/// `clone()` copies.
/// @snippet collections.cpp btreemap
template <class K, class V>
class BTreeMap {
  using T = detail::Tree<K, V>;
  using H = Handle<K, V>;
  using Ref = NodeRef<K, V>;
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<K> && ::std::is_nothrow_destructible_v<V>;

 public:
  /// The key type.
  using key_type = K;
  /// The value type.
  using mapped_type = V;

  /// Empty, with no allocation.
  constexpr BTreeMap() : root_{nullptr, 0}, length_(0) {}
  /// The listed pairs: `BTreeMap<int, int> m = {{1, 2}, {3, 4}};`; a later pair
  /// for the same key replaces the value.
  BTreeMap(::std::initializer_list<::std::pair<K, V>> il) : BTreeMap() {
    for (const auto& kv : il) insert(K(kv.first), V(kv.second));
  }
  /// Takes `o`'s tree; `o` is left empty.
  BTreeMap(BTreeMap&& o) noexcept : root_(o.root_), length_(o.length_) {
    o.root_.node = nullptr;
    o.length_ = 0;
  }
  /// Takes `o`'s tree, dropping the old pairs.
  BTreeMap& operator=(BTreeMap&& o) noexcept(NOTHROW_DROP) {
    if (this != &o) {
      BTreeMap dead(static_cast<BTreeMap&&>(*this));
      root_ = o.root_;
      length_ = o.length_;
      o.root_.node = nullptr;
      o.length_ = 0;
    }
    return *this;
  }
  /// Move-only: copy with `clone()`.
  BTreeMap(const BTreeMap&) = delete;  // move-only: copy with .clone()
  /// Move-only.
  BTreeMap& operator=(const BTreeMap&) = delete;
  /// Drops every pair and frees every node, also when a destructor panics.
  ~BTreeMap() noexcept(NOTHROW_DROP) { clear(); }

  /// A copy: the pairs copied into a new tree, O(n).
  BTreeMap clone() const {
    BTreeMap out;
    for (auto [k, v] : *this) out.insert_sorted_last(K(k), V(v));
    return out;
  }

  /// The number of pairs.
  usize len() const { return length_; }
  /// No pairs.
  bool is_empty() const { return length_ == 0; }
  /// Drops every pair and frees every node.
  void clear() noexcept(NOTHROW_DROP) { (void)static_cast<BTreeMap&&>(*this).into_iter(); }

  /// The value for `key`, or None. O(log n).
  template <class Q>
  Option<const V&> get(const Q& key) const {
    H kv;
    if (!root_.node || detail::search_tree(root_, key, &kv) != detail::Found::Kv) return None;
    return SomeRef(static_cast<const V&>(*kv.node->val(kv.idx)));
  }
  /// The value for `key`, changeable, or None.
  template <class Q>
  Option<V&> get_mut(const Q& key) {
    H kv;
    if (!root_.node || detail::search_tree(root_, key, &kv) != detail::Found::Kv) return None;
    return SomeRef(*kv.node->val(kv.idx));
  }
  /// The stored key and its value, or None.
  template <class Q>
  Option<::std::pair<const K&, const V&>> get_key_value(const Q& key) const {
    H kv;
    if (!root_.node || detail::search_tree(root_, key, &kv) != detail::Found::Kv) return None;
    return Some(::std::pair<const K&, const V&>(*kv.node->key(kv.idx), *kv.node->val(kv.idx)));
  }
  /// Whether `key` is in the map.
  template <class Q>
  bool contains_key(const Q& key) const {
    return get(key).is_some();
  }

  /// Inserts the pair; the old value when the key was there (the stored key
  /// stays). O(log n).
  Replaced<V> insert(K key, V value) {
    Entry<K, V> e = entry(static_cast<K&&>(key));
    if (e.is_occupied()) return Some(e.occupied().insert(static_cast<V&&>(value)));
    e.vacant().insert(static_cast<V&&>(value));
    return None;
  }
  /// The place of `key`, for inserting or changing in one lookup:
  /// `m.entry(k).or_insert(0) += 1`.
  Entry<K, V> entry(K key) {
    H h;
    if (!root_.node) return VacantEntry<K, V>(static_cast<K&&>(key), None, this);
    if (detail::search_tree(root_, key, &h) == detail::Found::Kv) return OccupiedEntry<K, V>(h, this);
    return VacantEntry<K, V>(static_cast<K&&>(key), Some(h), this);
  }
  /// Removes `key`; its value, or None. O(log n).
  template <class Q>
  Option<V> remove(const Q& key) {
    auto e = remove_entry(key);
    if (!e) return None;
    return Some(static_cast<V&&>(e->second));
  }
  /// Removes `key`; the stored pair, or None.
  template <class Q>
  Option<::std::pair<K, V>> remove_entry(const Q& key) {
    H kv;
    if (!root_.node || detail::search_tree(root_, key, &kv) != detail::Found::Kv) return None;
    return Some(remove_kv_tracking(kv));
  }

  /// The pair with the least key, or None when empty.
  Option<::std::pair<const K&, const V&>> first_key_value() const {
    if (length_ == 0) return None;
    auto* l = T::first_leaf(root_.node, root_.height);
    return Some(::std::pair<const K&, const V&>(*l->key(0), *l->val(0)));
  }
  /// The pair with the greatest key, or None when empty.
  Option<::std::pair<const K&, const V&>> last_key_value() const {
    if (length_ == 0) return None;
    auto* l = T::last_leaf(root_.node, root_.height);
    return Some(::std::pair<const K&, const V&>(*l->key(l->len() - 1), *l->val(l->len() - 1)));
  }
  /// Removes the pair with the least key; None when empty.
  Option<::std::pair<K, V>> pop_first() {
    if (length_ == 0) return None;
    return Some(remove_kv_tracking(H{T::first_leaf(root_.node, root_.height), 0, 0}));
  }
  /// Removes the pair with the greatest key; None when empty.
  Option<::std::pair<K, V>> pop_last() {
    if (length_ == 0) return None;
    auto* l = T::last_leaf(root_.node, root_.height);
    return Some(remove_kv_tracking(H{l, 0, l->len() - 1}));
  }

  /// The pairs in key order, `(const K&, const V&)`.
  Iter<K, V> iter() const { return Iter<K, V>(full(), length_); }
  /// The pairs in key order with changeable values.
  IterMut<K, V> iter_mut() { return IterMut<K, V>(full<true>(), length_); }
  /// The keys in order.
  Keys<K, V> keys() const { return Keys<K, V>(iter()); }
  /// The values in key order.
  Values<K, V> values() const { return Values<K, V>(iter()); }
  /// The values in key order, changeable.
  Values<K, V, true> values_mut() { return Values<K, V, true>(iter_mut()); }
  /// The pairs moved out in key order; the map is left empty.
  IntoIter<K, V> into_iter() && {
    if (!root_.node) return IntoIter<K, V>();
    IntoIter<K, V> it(root_, length_);
    root_.node = nullptr;
    length_ = 0;
    return it;
  }
  /// The C++ walk of the pairs in key order, which runs both ways.
  Walk<K, V> begin() const { return Walk<K, V>(edge(false)); }
  /// The same with the values writable: `for (auto& [k, v] : map)` may
  /// change them in place.
  Walk<K, V, true> begin() { return Walk<K, V, true>(edge(false)); }
  /// The end of the walk (`std::prev(map.end())` is the last pair).
  Walk<K, V> end() const { return Walk<K, V>(edge(true)); }
  /// The end of the writable walk.
  Walk<K, V, true> end() { return Walk<K, V, true>(edge(true)); }

  /// The pairs with keys between two bounds, in key order:
  /// `m.range(tarn::Included(2), tarn::Excluded(5))`, `m.range(tarn::Unbounded,
  /// tarn::Included(k))`. O(log n) to find the ends. Panics "range start is
  /// greater than range end in BTreeMap" or "range start and end are equal and
  /// excluded in BTreeMap" at the caller's line.
  template <class Lo, class Hi>
  Range<K, V> range(Bound<Lo> lo, Bound<Hi> hi, const Location& loc = Location::caller()) const {
    return Range<K, V>(range_edges<false>(lo, hi, loc));
  }
  /// `range` with changeable values; the same panics.
  template <class Lo, class Hi>
  Range<K, V, true> range_mut(Bound<Lo> lo, Bound<Hi> hi, const Location& loc = Location::caller()) {
    return Range<K, V, true>(range_edges<true>(lo, hi, loc));
  }

  /// The same pairs.
  friend bool operator==(const BTreeMap& a, const BTreeMap& b) {
    if (a.len() != b.len()) return false;
    auto x = a.iter(), y = b.iter();
    while (auto p = x.next()) {
      auto q = y.next();
      if (!(p->first == q->first) || !(p->second == q->second)) return false;
    }
    return true;
  }
  /// Lexicographic over the pairs in key order.
  friend core::cmp::Ordering operator<=>(const BTreeMap& a, const BTreeMap& b) {
    auto x = a.iter(), y = b.iter();
    for (;;) {
      auto p = x.next();
      auto q = y.next();
      if (!p || !q) return p.is_some() <=> q.is_some();
      if (auto o = core::cmp::compare(p->first, q->first); o != 0) return o;
      if (auto o = core::cmp::compare(p->second, q->second); o != 0) return o;
    }
  }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const
    requires core::fmt::Implements<core::fmt::Debug, K> && core::fmt::Implements<core::fmt::Debug, V>
  {
    return f.debug_map().entries(*this).finish();
  }

  /// For tests and checkers: the root node and height (node null when the map
  /// never held a pair).
  NodeRef<K, V> root() const { return root_; }

 private:
  friend class VacantEntry<K, V>;
  friend class OccupiedEntry<K, V>;

  // The first or the last leaf edge.
  H edge(bool last) const {
    if (!root_.node) return H{nullptr, 0, 0};
    if (!last) return H{T::first_leaf(root_.node, root_.height), 0, 0};
    auto* l = T::last_leaf(root_.node, root_.height);
    return H{l, 0, l->len()};
  }
  template <bool Mut = false>
  detail::RangeBase<K, V, Mut> full() const {
    if (!root_.node) return {};
    auto r = T::full_range(root_);
    return {r.front, r.back};
  }
  template <bool Mut, class Lo, class Hi>
  detail::RangeBase<K, V, Mut> range_edges(Bound<Lo> lo, Bound<Hi> hi, const Location& loc) const {
    if constexpr (!::std::is_void_v<Lo> && !::std::is_void_v<Hi>) {
      auto o = core::cmp::compare(*lo.key, *hi.key);
      if (o > 0) core::panicking::panic("range start is greater than range end in BTreeMap", loc);
      if (o == 0 && !lo.inclusive && !hi.inclusive)
        core::panicking::panic("range start and end are equal and excluded in BTreeMap", loc);
    }
    if (!root_.node) return {};
    return {detail::bound_edge(root_, lo, true), detail::bound_edge(root_, hi, false)};
  }

  // Appends a key known to be greater than every key held.
  void insert_sorted_last(K key, V value) {
    if (!root_.node) root_ = Ref{T::new_leaf(), 0};
    auto* l = T::last_leaf(root_.node, root_.height);
    core::ptr::Slot<K> k;
    core::ptr::Slot<V> v;
    ::new (k.get()) K(static_cast<K&&>(key));
    ::new (v.get()) V(static_cast<V&&>(value));
    T::insert_recursing(H{l, 0, l->len()}, k.get(), v.get(), root_);
    ++length_;
  }

  // Relocates the key and value out of their slots into the tree.
  V& insert_at(Option<H> edge, K* key, V* value) {
    H kv;
    if (!edge) {
      root_ = Ref{T::new_leaf(), 0};
      kv = T::insert_recursing(H{root_.node, 0, 0}, key, value, root_);
    } else {
      kv = T::insert_recursing(*edge, key, value, root_);
    }
    ++length_;
    return *kv.node->val(kv.idx);
  }

  // `remove_kv_tracking`: takes a pair out, refilling an internal slot
  // with its in-order predecessor and rebalancing from the leaf up.
  // GCC 12 at -O2 reports the slots as read uninitialised (for instance
  // with `OsString` keys and `Option<OsString>` values); every path fills
  // them before the read. Silenced here so that no includer sees it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Waggressive-loop-optimizations"
#endif
  ::std::pair<K, V> remove_kv_tracking(H kv) {
    core::ptr::Slot<K> k;
    core::ptr::Slot<V> v;
    if (kv.height == 0) {
      T::remove_leaf_kv(kv.node, kv.idx, k.get(), v.get());
      T::handle_underfull_node(Ref{kv.node, 0}, root_, nullptr);
    } else {
      auto* leaf = T::last_leaf(T::edge(kv.node, kv.idx), kv.height - 1);
      usize p = leaf->len() - 1;
      core::ptr::Slot<K> pk;
      core::ptr::Slot<V> pv;
      T::remove_leaf_kv(leaf, p, pk.get(), pv.get());
      H pos{leaf, 0, p};
      T::handle_underfull_node(Ref{leaf, 0}, root_, &pos);
      H internal{};
      T::next_kv(pos, &internal);
      core::ptr::relocate(k.get(), internal.node->key(internal.idx));
      core::ptr::relocate(v.get(), internal.node->val(internal.idx));
      core::ptr::relocate(internal.node->key(internal.idx), pk.get());
      core::ptr::relocate(internal.node->val(internal.idx), pv.get());
    }
    --length_;
    ::std::pair<K, V> out(static_cast<K&&>(*k.get()), static_cast<V&&>(*v.get()));
    k.get()->~K();
    v.get()->~V();
    return out;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  Ref root_;
  usize length_;
};

template <class K, class V>
V& VacantEntry<K, V>::insert(V value) {
  core::ptr::Slot<V> v;
  ::new (v.get()) V(static_cast<V&&>(value));
  return map_->insert_at(edge_, key_.release(), v.get());
}

template <class K, class V>
::std::pair<K, V> OccupiedEntry<K, V>::remove_entry() {
  return map_->remove_kv_tracking(kv_);
}

}  // namespace tarn::alloc::collections::btree::map

/// @cond
namespace tarn::core::iter {
// From pairs: a later value for the same key replaces the earlier one.
template <class K, class V>
struct FromIter<::tarn::alloc::collections::btree::map::BTreeMap<K, V>> {
  template <class It>
  static ::tarn::alloc::collections::btree::map::BTreeMap<K, V> from_iter(It&& it) {
    ::tarn::alloc::collections::btree::map::BTreeMap<K, V> m;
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
using alloc::collections::btree::map::BTreeMap;
using alloc::collections::btree::map::Bound;
using alloc::collections::btree::map::Excluded;
using alloc::collections::btree::map::Included;
using alloc::collections::btree::map::Unbounded;
}  // namespace tarn
