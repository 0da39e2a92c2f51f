// A thread-local whose destructor panics at thread exit: the thread cannot
// unwind into the C library, so the process stops with a fatal runtime error.
#include <cstring>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

struct PanicsOnDrop {
  int x = 1;
  // Only the value the thread armed panics (moved-from temporaries do not).
  ~PanicsOnDrop() noexcept(false) {
    if (x == 2) tarn::core::panicking::panic("dropped");
  }
};

TARN_THREAD_LOCAL(PanicsOnDrop, SLOT, PanicsOnDrop{});

int run() {
  auto h = tarn::std::thread::spawn([] { SLOT.with([](PanicsOnDrop& p) { p.x = 2; }); });
  (void)static_cast<decltype(h)&&>(h).join();
  (void)!::write(1, "joined\n", 7);
  return 0;
}

}  // namespace

TARN_MAIN(run)
