// `std::collections`: the containers of both levels under one name, the
// ordered ones from `alloc` beside the hashed ones.
#pragma once

#include "tarn/alloc/collections/btree/map.hpp"
#include "tarn/alloc/collections/btree/set.hpp"
#include "tarn/alloc/collections/mod.hpp"
#include "tarn/std/collections/hash/map.hpp"
#include "tarn/std/collections/hash/set.hpp"

namespace tarn::std::collections {
using ::tarn::alloc::collections::TryReserveError;
using ::tarn::alloc::collections::btree::map::BTreeMap;
using ::tarn::alloc::collections::btree::set::BTreeSet;
using hash::map::FastHasher;
using hash::map::FastState;
using hash::map::HashMap;
using hash::set::HashSet;
namespace btree_map = ::tarn::alloc::collections::btree::map;
namespace btree_set = ::tarn::alloc::collections::btree::set;
namespace hash_map = hash::map;
namespace hash_set = hash::set;
}  // namespace tarn::std::collections
