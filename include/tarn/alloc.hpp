// The `alloc` level: heap-owning types.
#pragma once

#include "tarn/core.hpp"

#include "alloc/src/alloc.hpp"
#include "alloc/src/borrow.hpp"
#include "alloc/src/boxed.hpp"
#include "alloc/src/collections/entry.hpp"
#include "alloc/src/collections/mod.hpp"
#include "alloc/src/fmt.hpp"
#include "alloc/src/raw_vec.hpp"
#include "alloc/src/slice.hpp"
#include "alloc/src/str.hpp"
#include "alloc/src/string.hpp"
#include "alloc/src/sync.hpp"
#include "alloc/src/vec.hpp"
#include "alloc/src/collections/btree/map.hpp"
#include "alloc/src/collections/btree/node.hpp"
#include "alloc/src/collections/btree/set.hpp"
