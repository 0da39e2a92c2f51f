/*
 * Hands a failed layout to the exported C handler.
 */
#include "tarn/alloc/alloc.hpp"

namespace tarn::alloc::alloc {

// Needs no abort here: the callee is itself `[[noreturn]]`.
void handle_alloc_error(Layout layout) { __tarn_alloc_error_handler(layout.size_, layout.align_); }

}  // namespace tarn::alloc::alloc
