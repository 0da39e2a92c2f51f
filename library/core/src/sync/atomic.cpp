/*
 * Raises the panic for orderings refused at run time.
 */
#include "tarn/core/sync/atomic.hpp"

namespace tarn::core::sync::atomic::detail {

// Must not return: `dispatch_load` would run a refused ordering as SeqCst.
void bad_ordering(Str msg, const Location& loc) { panicking::panic(msg, loc); }

}  // namespace tarn::core::sync::atomic::detail
