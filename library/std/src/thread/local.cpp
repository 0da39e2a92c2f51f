#include "std/src/thread/local.hpp"

#include "core/src/result.hpp"

namespace tarn::std::thread::local {

// The failed unwrap of `try_with`'s result.
void access_failed(const Location& loc) {
  core::result::unwrap_failed("cannot access a Thread Local Storage value during or after destruction",
                              AccessError{}, loc);
}

}  // namespace tarn::std::thread::local
