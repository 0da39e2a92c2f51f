/// @file
/// @ingroup headers
/// Collections, as `tarn::collections`.
/// - `tarn::Vec` and `tarn::String`, with the sorts of slices.
/// - `tarn::HashMap` and `tarn::HashSet`: hashed, with the entry interface.
/// - `tarn::BTreeMap` and `tarn::BTreeSet`: ordered.
/// - `tarn::collections`: the map and set types with their iterators and errors.
#pragma once

#include "tarn/alloc/collections/btree/map.hpp"
#include "tarn/alloc/collections/btree/set.hpp"
#include "tarn/alloc/collections/mod.hpp"
#include "tarn/alloc/slice.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/std/collections/hash/map.hpp"
#include "tarn/std/collections/hash/set.hpp"
#include "tarn/std/collections/mod.hpp"

namespace tarn {
namespace collections = std::collections;
}  // namespace tarn
