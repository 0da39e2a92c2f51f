/*
 * Turns failed clock arithmetic into a panic reported at the given location.
 */
#include "tarn/std/time.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::std::time {

void time_panic(Str msg, const Location& loc) { core::panicking::panic(msg, loc); }

}  // namespace tarn::std::time
