// Collections: `tarn::Vec`, `tarn::String`, `tarn::HashMap`, `tarn::HashSet`,
// `tarn::BTreeMap`, `tarn::BTreeSet`, and `tarn::collections`.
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
