// The `core` level: no operating system, no heap.
#pragma once

#include "core/src/alloc/layout.hpp"
#include "core/src/cell.hpp"
#include "core/src/option.hpp"
#include "core/src/panic.hpp"
#include "core/src/panicking.hpp"
#include "core/src/primitive.hpp"
#include "core/src/result.hpp"
#include "core/src/slice/mod.hpp"
#include "core/src/str/mod.hpp"
#include "core/src/time.hpp"
