// Internal: the B-tree nodes under `BTreeMap` and `BTreeSet`.
// The nodes of the ordered map's B-tree and the operations on them: a leaf
// holds up to 11 key-value pairs, an internal node adds 12 child edges. Every
// child knows its parent and its slot there, so positions can climb. Nothing
// here compares keys; the map above decides where things go.
#pragma once

#include <new>
#include <type_traits>

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/ptr.hpp"

namespace tarn::alloc::collections::btree::node {

inline constexpr usize B = 6;
inline constexpr usize CAPACITY = 2 * B - 1;
inline constexpr usize MIN_LEN = B - 1;

template <class K, class V>
struct InternalNode;

template <class K, class V>
struct LeafNode {
  InternalNode<K, V>* parent_node;
  alignas(K) unsigned char key_slots[CAPACITY * sizeof(K)];
  alignas(V) unsigned char value_slots[CAPACITY * sizeof(V)];
  u16 slot_in_parent;
  u16 pair_count;

  K* key(usize i) { return ::std::launder(reinterpret_cast<K*>(key_slots)) + i; }
  V* val(usize i) { return ::std::launder(reinterpret_cast<V*>(value_slots)) + i; }
  usize len() const { return pair_count; }
};

template <class K, class V>
struct InternalNode {
  LeafNode<K, V> data;
  LeafNode<K, V>* child_edges[CAPACITY + 1];
};

// A node and its height above the leaves (0 for a leaf).
template <class K, class V>
struct NodeRef {
  LeafNode<K, V>* node;
  usize height;
  friend bool operator==(NodeRef, NodeRef) = default;
};

// A position in a node: an edge index (0..len) or a pair index (0..len-1),
// which of the two is said by the function that takes or gives it.
template <class K, class V>
struct Handle {
  LeafNode<K, V>* node;
  usize height;
  usize idx;
  friend bool operator==(Handle, Handle) = default;
};

// Where a split puts the middle pair and the new one.
struct SplitPoint {
  usize middle;
  bool left;
  usize insert_idx;
};

constexpr SplitPoint splitpoint(usize edge_idx) {
  if (edge_idx < B - 1) return {B - 2, true, edge_idx};
  if (edge_idx == B - 1) return {B - 1, true, edge_idx};
  if (edge_idx == B) return {B - 1, false, 0};
  return {B, false, edge_idx - (B + 1)};
}

template <class K, class V>
struct Tree {
  using Leaf = LeafNode<K, V>;
  using Internal = InternalNode<K, V>;
  using Ref = NodeRef<K, V>;
  using H = Handle<K, V>;

  static Internal* as_internal(Leaf* n) { return reinterpret_cast<Internal*>(n); }
  static Leaf*& edge(Leaf* n, usize i) { return as_internal(n)->child_edges[i]; }

  template <class N>
  static N* allocate() {
    Layout l = Layout::new_<N>();
    u8* p = Global::alloc(l);
    if (!p) handle_alloc_error(l);
    return reinterpret_cast<N*>(p);
  }

  static Leaf* new_leaf() {
    Leaf* n = allocate<Leaf>();
    n->parent_node = nullptr;
    n->pair_count = 0;
    n->slot_in_parent = 0;
    return n;
  }
  static Leaf* new_internal() {
    Internal* n = allocate<Internal>();
    n->data.parent_node = nullptr;
    n->data.pair_count = 0;
    n->data.slot_in_parent = 0;
    return &n->data;
  }
  static void deallocate(Leaf* n, usize height) {
    if (height == 0)
      Global::dealloc(reinterpret_cast<u8*>(n), Layout::new_<Leaf>());
    else
      Global::dealloc(reinterpret_cast<u8*>(as_internal(n)), Layout::new_<Internal>());
  }

  // Points children first..=last of `n` back at their slots.
  static void correct_parent_links(Leaf* n, usize first, usize last) {
    for (usize i = first; i <= last; ++i) {
      Leaf* c = edge(n, i);
      c->parent_node = as_internal(n);
      c->slot_in_parent = static_cast<u16>(i);
    }
  }

  static Leaf* descend(H e) { return edge(e.node, e.idx); }
  // The edge of the parent that leads here; none at the root.
  static bool ascend(Ref n, H* out) {
    if (!n.node->parent_node) return false;
    *out = H{&n.node->parent_node->data, n.height + 1, n.node->slot_in_parent};
    return true;
  }
  static Leaf* first_leaf(Leaf* n, usize height) {
    for (; height > 0; --height) n = edge(n, 0);
    return n;
  }
  static Leaf* last_leaf(Leaf* n, usize height) {
    for (; height > 0; --height) n = edge(n, n->len());
    return n;
  }

  // Root operations.
  static void push_internal_level(Ref& root) {
    Leaf* n = new_internal();
    edge(n, 0) = root.node;
    correct_parent_links(n, 0, 0);
    root = Ref{n, root.height + 1};
  }
  static void pop_internal_level(Ref& root) {
    if (!(root.height > 0)) core::panicking::panic("assertion failed: self.height > 0");
    Leaf* top = root.node;
    root.node = edge(top, 0);
    root.height -= 1;
    root.node->parent_node = nullptr;
    deallocate(top, root.height + 1);
  }
  // Appends a pair and the edge after it to an internal node.
  static void push(Ref n, K* k, V* v, Ref e) {
    if (!(e.height == n.height - 1)) core::panicking::panic("assertion failed: edge.height == self.height - 1");
    usize idx = n.node->len();
    if (!(idx < CAPACITY)) core::panicking::panic("assertion failed: idx < CAPACITY");
    core::ptr::relocate(n.node->key(idx), k);
    core::ptr::relocate(n.node->val(idx), v);
    edge(n.node, idx + 1) = e.node;
    n.node->pair_count = static_cast<u16>(idx + 1);
    correct_parent_links(n.node, idx + 1, idx + 1);
  }

  // Pair slots [from, len) move one place right or left.
  static void shift_kvs_right(Leaf* n, usize from) {
    core::ptr::relocate_n(n->key(from + 1), n->key(from), n->len() - from);
    core::ptr::relocate_n(n->val(from + 1), n->val(from), n->len() - from);
  }
  static void shift_kvs_left(Leaf* n, usize from) {
    core::ptr::relocate_n(n->key(from - 1), n->key(from), n->len() - from);
    core::ptr::relocate_n(n->val(from - 1), n->val(from), n->len() - from);
  }

  // Inserts into a node with room, at an edge; gives the new pair's index.
  static usize insert_fit(Leaf* n, usize idx, K* k, V* v) {
    if (!(n->len() < CAPACITY)) core::panicking::panic("assertion failed: self.len() < CAPACITY");
    shift_kvs_right(n, idx);
    core::ptr::relocate(n->key(idx), k);
    core::ptr::relocate(n->val(idx), v);
    n->pair_count += 1;
    return idx;
  }
  // Inserts the pair and, right after it, the edge to `e`.
  static void insert_fit(Ref n, usize idx, K* k, V* v, Ref e) {
    if (!(e.height == n.height - 1))
      core::panicking::panic("assertion failed: edge.height == self.node.height - 1");
    Leaf* p = n.node;
    usize len = p->len();
    insert_fit(p, idx, k, v);
    for (usize i = len + 1; i > idx + 1; --i) edge(p, i) = edge(p, i - 1);
    edge(p, idx + 1) = e.node;
    correct_parent_links(p, idx + 1, len + 1);
  }

  // Splits `n` at pair `mid`: the pair comes out into (k, v), the pairs (and
  // edges) after it go to a new right node, which is returned.
  static Ref split(Ref n, usize mid, K* k, V* v) {
    Leaf* left = n.node;
    Leaf* right = n.height == 0 ? new_leaf() : new_internal();
    usize len = left->len();
    usize new_len = len - mid - 1;
    core::ptr::relocate(k, left->key(mid));
    core::ptr::relocate(v, left->val(mid));
    core::ptr::relocate_n(right->key(0), left->key(mid + 1), new_len);
    core::ptr::relocate_n(right->val(0), left->val(mid + 1), new_len);
    left->pair_count = static_cast<u16>(mid);
    right->pair_count = static_cast<u16>(new_len);
    if (n.height > 0) {
      for (usize i = 0; i <= new_len; ++i) edge(right, i) = edge(left, mid + 1 + i);
      correct_parent_links(right, 0, new_len);
    }
    return Ref{right, n.height};
  }

  // Inserts at a leaf edge, splitting upwards as far as needed; gives the
  // position of the new pair.
  static H insert_recursing(H e, K* k, V* v, Ref& root) {
    Leaf* leaf = e.node;
    if (leaf->len() < CAPACITY) return H{leaf, 0, insert_fit(leaf, e.idx, k, v)};
    SplitPoint sp = splitpoint(e.idx);
    core::ptr::Slot<K> mk;
    core::ptr::Slot<V> mv;
    Ref right = split(Ref{leaf, 0}, sp.middle, mk.get(), mv.get());
    Leaf* target = sp.left ? leaf : right.node;
    H result{target, 0, insert_fit(target, sp.insert_idx, k, v)};
    Ref cur{leaf, 0};
    for (;;) {
      H up;
      if (!ascend(cur, &up)) {
        push_internal_level(root);
        push(root, mk.get(), mv.get(), right);
        return result;
      }
      Ref parent{up.node, up.height};
      if (parent.node->len() < CAPACITY) {
        insert_fit(parent, up.idx, mk.get(), mv.get(), right);
        return result;
      }
      SplitPoint psp = splitpoint(up.idx);
      core::ptr::Slot<K> pk;
      core::ptr::Slot<V> pv;
      Ref pright = split(parent, psp.middle, pk.get(), pv.get());
      insert_fit(psp.left ? parent : pright, psp.insert_idx, mk.get(), mv.get(), right);
      core::ptr::relocate(mk.get(), pk.get());
      core::ptr::relocate(mv.get(), pv.get());
      right = pright;
      cur = parent;
    }
  }

  // Takes pair `idx` of a leaf out into (k, v).
  static void remove_leaf_kv(Leaf* n, usize idx, K* k, V* v) {
    core::ptr::relocate(k, n->key(idx));
    core::ptr::relocate(v, n->val(idx));
    shift_kvs_left(n, idx + 1);
    n->pair_count -= 1;
  }

  static bool can_merge(usize left_len, usize right_len) { return left_len + 1 + right_len <= CAPACITY; }

  // Children `kv` and `kv + 1` of `parent` become one left node holding
  // parent pair `kv` between them; the right node is freed.
  static void merge(Ref parent, usize kv) {
    Leaf* p = parent.node;
    Leaf* left = edge(p, kv);
    Leaf* right = edge(p, kv + 1);
    usize left_len = left->len(), right_len = right->len(), plen = p->len();
    if (!(left_len + right_len < CAPACITY))
      core::panicking::panic("assertion failed: left_len + right_len < CAPACITY");
    core::ptr::relocate(left->key(left_len), p->key(kv));
    core::ptr::relocate(left->val(left_len), p->val(kv));
    shift_kvs_left(p, kv + 1);
    core::ptr::relocate_n(left->key(left_len + 1), right->key(0), right_len);
    core::ptr::relocate_n(left->val(left_len + 1), right->val(0), right_len);
    for (usize i = kv + 1; i < plen; ++i) edge(p, i) = edge(p, i + 1);
    p->pair_count = static_cast<u16>(plen - 1);
    if (plen - 1 >= kv + 1) correct_parent_links(p, kv + 1, plen - 1);
    left->pair_count = static_cast<u16>(left_len + 1 + right_len);
    usize child_height = parent.height - 1;
    if (child_height > 0) {
      for (usize i = 0; i <= right_len; ++i) edge(left, left_len + 1 + i) = edge(right, i);
      correct_parent_links(left, left_len + 1, left_len + 1 + right_len);
    }
    deallocate(right, child_height);
  }

  // Child `kv + 1` takes parent pair `kv` at its front; the left sibling's
  // last pair (and last edge) move up (and over).
  static void steal_left(Ref parent, usize kv) {
    Leaf* p = parent.node;
    Leaf* left = edge(p, kv);
    Leaf* node = edge(p, kv + 1);
    usize ll = left->len(), nl = node->len();
    shift_kvs_right(node, 0);
    core::ptr::relocate(node->key(0), p->key(kv));
    core::ptr::relocate(node->val(0), p->val(kv));
    core::ptr::relocate(p->key(kv), left->key(ll - 1));
    core::ptr::relocate(p->val(kv), left->val(ll - 1));
    if (parent.height - 1 > 0) {
      for (usize i = nl + 1; i > 0; --i) edge(node, i) = edge(node, i - 1);
      edge(node, 0) = edge(left, ll);
      correct_parent_links(node, 0, nl + 1);
    }
    left->pair_count = static_cast<u16>(ll - 1);
    node->pair_count = static_cast<u16>(nl + 1);
  }

  // Child `kv` takes parent pair `kv` at its end; the right sibling's first
  // pair (and first edge) move up (and over).
  static void steal_right(Ref parent, usize kv) {
    Leaf* p = parent.node;
    Leaf* node = edge(p, kv);
    Leaf* right = edge(p, kv + 1);
    usize nl = node->len(), rl = right->len();
    core::ptr::relocate(node->key(nl), p->key(kv));
    core::ptr::relocate(node->val(nl), p->val(kv));
    core::ptr::relocate(p->key(kv), right->key(0));
    core::ptr::relocate(p->val(kv), right->val(0));
    shift_kvs_left(right, 1);
    if (parent.height - 1 > 0) {
      edge(node, nl + 1) = edge(right, 0);
      correct_parent_links(node, nl + 1, nl + 1);
      for (usize i = 0; i < rl; ++i) edge(right, i) = edge(right, i + 1);
      correct_parent_links(right, 0, rl - 1);
    }
    node->pair_count = static_cast<u16>(nl + 1);
    right->pair_count = static_cast<u16>(rl - 1);
  }

  // Rebalances an underfull node with a sibling, upwards while merges leave
  // parents underfull. `track` (a leaf edge, or null) follows the pairs it
  // points between. An emptied internal root is popped.
  static void handle_underfull_node(Ref n, Ref& root, H* track) {
    while (n.node->len() < MIN_LEN) {
      H up;
      if (!ascend(n, &up)) return;
      Ref parent{up.node, up.height};
      bool sibling_left = up.idx > 0;
      usize kv = sibling_left ? up.idx - 1 : 0;
      Leaf* left = edge(parent.node, kv);
      Leaf* right = edge(parent.node, kv + 1);
      if (can_merge(left->len(), right->len())) {
        if (track && track->node == right) *track = H{left, 0, track->idx + left->len() + 1};
        merge(parent, kv);
        if (parent.node == root.node && parent.node->len() == 0) {
          pop_internal_level(root);
          return;
        }
        n = parent;
      } else {
        if (sibling_left) {
          steal_left(parent, kv);
          if (track && track->node == n.node) track->idx += 1;
        } else {
          steal_right(parent, kv);
        }
        return;
      }
    }
  }

  // The pair right of a leaf edge, climbing past node ends; false past the
  // last pair.
  static bool next_kv(H e, H* out) {
    while (e.idx >= e.node->len()) {
      if (!ascend(Ref{e.node, e.height}, &e)) return false;
    }
    *out = e;
    return true;
  }
  static bool next_back_kv(H e, H* out) {
    while (e.idx == 0) {
      if (!ascend(Ref{e.node, e.height}, &e)) return false;
    }
    *out = H{e.node, e.height, e.idx - 1};
    return true;
  }
  // The leaf edge just after / before a pair.
  static H next_leaf_edge(H kv) {
    if (kv.height == 0) return H{kv.node, 0, kv.idx + 1};
    return H{first_leaf(edge(kv.node, kv.idx + 1), kv.height - 1), 0, 0};
  }
  static H next_back_leaf_edge(H kv) {
    if (kv.height == 0) return H{kv.node, 0, kv.idx};
    Leaf* l = last_leaf(edge(kv.node, kv.idx), kv.height - 1);
    return H{l, 0, l->len()};
  }
  // Steps a leaf edge over the next pair, which is returned. The caller
  // knows there is one.
  static H next_unchecked(H* e) {
    H kv{};
    next_kv(*e, &kv);
    *e = next_leaf_edge(kv);
    return kv;
  }
  static H next_back_unchecked(H* e) {
    H kv{};
    next_back_kv(*e, &kv);
    *e = next_back_leaf_edge(kv);
    return kv;
  }

  // Frees a node and gives the parent edge that led to it (null node at the root).
  static H deallocate_and_ascend(Ref n) {
    H up{nullptr, 0, 0};
    ascend(n, &up);
    deallocate(n.node, n.height);
    return up;
  }
  // As next_unchecked, freeing every node it climbs out of.
  static H deallocating_next_unchecked(H* e) {
    H cur = *e;
    while (cur.idx >= cur.node->len()) cur = deallocate_and_ascend(Ref{cur.node, cur.height});
    *e = next_leaf_edge(cur);
    return cur;
  }
  static H deallocating_next_back_unchecked(H* e) {
    H cur = *e;
    while (cur.idx == 0) cur = deallocate_and_ascend(Ref{cur.node, cur.height});
    H kv{cur.node, cur.height, cur.idx - 1};
    *e = next_back_leaf_edge(kv);
    return kv;
  }
  // Frees the node of a leaf edge and all its ancestors.
  static void deallocating_end(H e) {
    Ref n{e.node, 0};
    while (n.node) {
      H up = deallocate_and_ascend(n);
      n = Ref{up.node, up.height};
    }
  }

  // The leftmost and rightmost leaf edges below a node.
  struct LeafRange {
    H front, back;
  };
  static LeafRange full_range(Ref root) {
    Leaf* f = first_leaf(root.node, root.height);
    Leaf* b = last_leaf(root.node, root.height);
    return {H{f, 0, 0}, H{b, 0, b->len()}};
  }
};

}  // namespace tarn::alloc::collections::btree::node
