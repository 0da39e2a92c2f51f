// The core panic entry points. They never return.
#pragma once

#include "core/src/panic.hpp"
#include "core/src/primitive.hpp"
#include "core/src/str/mod.hpp"

namespace tarn::core::panicking {

// A panic whose message is the literal `expr`.
[[noreturn]] TARN_EXPORT void panic(Str expr, const Location& loc = Location::caller());
// "index out of bounds: the len is {} but the index is {}"
[[noreturn]] TARN_EXPORT void panic_bounds_check(usize index, usize len,
                                                 const Location& loc = Location::caller());
// Messages of the form "<a>{}<b>" and "<a>{}<b>{}<c>" with decimal numbers,
// for the fixed texts of the containers and the allocator.
[[noreturn]] TARN_EXPORT void panic_one_number(Str a, usize x, Str b, const Location& loc);
[[noreturn]] TARN_EXPORT void panic_two_numbers(Str a, usize x, Str b, usize y, Str c,
                                                const Location& loc);

}  // namespace tarn::core::panicking
