#include "std/src/thread/local.hpp"

#include "core/src/panicking.hpp"

namespace tarn::std::thread::local {

void access_failed(const Location& loc) {
  core::panicking::panic("cannot access a Thread Local Storage value during or after destruction",
                         loc);
}

}  // namespace tarn::std::thread::local
