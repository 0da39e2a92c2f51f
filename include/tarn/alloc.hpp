/// @file
/// @ingroup headers
/// The `alloc` level: the heap-owning types, with everything of tarn/core.hpp.
/// - `tarn::Vec`: the growable array (`tarn::alloc::vec`).
/// - `tarn::String` and `tarn::Cow`: owned text and text that may be borrowed;
///   the text operations that make a new `String` (`tarn::alloc::str`).
/// - `tarn::Box`, the callable boxes and `tarn::BoxAny` (`tarn::alloc::boxed`).
/// - `tarn::Arc` and `Weak` (`tarn::alloc::sync`).
/// - `tarn::BTreeMap`, `tarn::BTreeSet`, `tarn::TryReserveError`
///   (`tarn::alloc::collections`).
/// - `tarn::format` and `tarn::to_string` (`tarn::alloc::fmt`).
/// - The sorts of slices (`tarn::alloc::slice`) and `into_boxed_array`.
/// - `tarn::Global` and `tarn::handle_alloc_error`: the heap itself.
/// - `tarn::task`: `Task` coroutines and the wakers made from an `Arc`.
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
