// Spawned threads that panic: the report names the thread, join gives the
// payload, and a mutex held across the panic is poisoned.
#include <cstring>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

namespace thread = tarn::std::thread;

void say(const char* s) { (void)!::write(1, s, strlen(s)); }

int run() {
  // The explicit int return type gives the handle a result type, though the body panics before
  // returning one.
  auto named = thread::Builder().name(tarn::String::from("worker")).spawn([]() -> int {
    tarn::core::panicking::panic("boom");
  });
  auto r = static_cast<decltype(named)&&>(named).value().join();
  // The order of the tests matters: error() is read only after is_err, and the payload is
  // dereferenced only once its type is known to be Str.
  if (r.is_err() && r.error().is<tarn::Str>() && *r.error().downcast_ref<tarn::Str>() == tarn::Str("boom"))
    say("worker payload\n");

  auto unnamed = thread::spawn([] { tarn::core::panicking::panic("quiet"); }).join();
  if (unnamed.is_err()) say("unnamed err\n");

  tarn::Arc<tarn::std::sync::Mutex<int>> m = tarn::Arc<tarn::std::sync::Mutex<int>>::new_(5);
  // The thread gets its own clone, so the outer m is still usable after the join.
  auto holder = thread::spawn([m = m.clone()] {
    // The guard is alive when the panic starts, so unwinding releases it, and that poisons the
    // mutex.
    auto g = const_cast<tarn::std::sync::Mutex<int>&>(*m).lock().unwrap();
    *g = 6;
    tarn::core::panicking::panic("while holding");
  }).join();
  auto& mutex = const_cast<tarn::std::sync::Mutex<int>&>(*m);
  auto after = mutex.lock();
  // A poisoned lock still carries the guard in its error. Reading 6 instead of 5 shows that the
  // write made before the panic was kept.
  if (holder.is_err() && after.is_err() && *static_cast<decltype(after)&&>(after).error().into_inner() == 6)
    say("poisoned\n");
  return 0;
}

}  // namespace

TARN_MAIN(run)
