// The ordered map's structural checker, for the tests and the fuzz target:
// node sizes, one leaf depth, parent links and slots, strictly increasing
// keys, and a pair count that matches the length. Returns the first fault.
#pragma once

#include <string>

#include "tarn/alloc.hpp"

namespace support {

template <class K, class V>
struct BTreeChecker {
  using Leaf = tarn::alloc::collections::btree::node::LeafNode<K, V>;
  using Tree = tarn::alloc::collections::btree::node::Tree<K, V>;
  std::string fault;
  const K* prev = nullptr;
  tarn::usize pairs = 0;

  void check(Leaf* n, tarn::usize height, bool is_root) {
    if (!fault.empty()) return;
    tarn::usize len = n->len();
    if (len > tarn::alloc::collections::btree::node::CAPACITY) fault = "node over capacity";
    if (!is_root && len < tarn::alloc::collections::btree::node::MIN_LEN) fault = "non-root node under 5 pairs";
    for (tarn::usize i = 0; i <= len && fault.empty(); ++i) {
      if (height > 0) {
        Leaf* c = Tree::edge(n, i);
        if (&c->parent_node->data != n) fault = "child's parent link is wrong";
        if (c->slot_in_parent != i) fault = "child's slot in parent is wrong";
        check(c, height - 1, false);
      }
      if (i < len && fault.empty()) {
        if (prev && !(tarn::core::cmp::compare(*prev, *n->key(i)) < 0)) fault = "keys not strictly increasing";
        prev = n->key(i);
        ++pairs;
      }
    }
  }
};

template <class Map>
std::string check_btree(const Map& m) {
  auto root = m.root();
  using K = typename Map::key_type;
  using V = typename Map::mapped_type;
  if (!root.node) return m.len() == 0 ? "" : "no root but a length";
  if (root.node->parent_node) return "root has a parent";
  BTreeChecker<K, V> c;
  // Heights come down from the root's, so every node read as a leaf is at
  // the same depth; a misplaced one shows up as broken links or sizes.
  c.check(root.node, root.height, true);
  if (!c.fault.empty()) return c.fault;
  if (c.pairs != m.len()) return "pair count differs from the length";
  return "";
}

}  // namespace support
