// The `alloc` level: heap-owning types.
#pragma once

#include "tarn/core.hpp"

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/array.hpp"
#include "tarn/alloc/borrow.hpp"
#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/collections/entry.hpp"
#include "tarn/alloc/collections/mod.hpp"
#include "tarn/alloc/fmt.hpp"
#include "tarn/alloc/raw_vec.hpp"
#include "tarn/alloc/slice.hpp"
#include "tarn/alloc/str.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/alloc/sync.hpp"
#include "tarn/alloc/task.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/alloc/collections/btree/map.hpp"
#include "tarn/alloc/collections/btree/node.hpp"
#include "tarn/alloc/collections/btree/set.hpp"
