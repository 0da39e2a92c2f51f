/*
 * Prints a frame by its addresses, raises the panic of an armed bomb, and runs the walk for a
 * type-erased callback.
 */
#include "tarn/backtrace/backtrace.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::std::backtrace_tn {

core::fmt::Result Frame::fmt_debug(core::fmt::Formatter& f) const {
  const void* ip = inner_.ip();
  const void* sym = inner_.symbol_address();
  return f.debug_struct("Frame").field("ip", ip).field("symbol_address", sym).finish();
}

void Bomb::explode() { core::panicking::panic("cannot panic during the backtrace function"); }

// The walk is inlined here, so this function's own frame comes first.
void trace_unsynchronized_dyn(FnRef<bool(const Frame&)> cb) { trace_unsynchronized(cb); }

}  // namespace tarn::std::backtrace_tn
