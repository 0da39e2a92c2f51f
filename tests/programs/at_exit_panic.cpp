// An at-exit action that panics: the rest of its pass is dropped unrun, and
// the panic leaves the cleanup, which stays poisoned.
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"
#include "tarn/std/sys_common/mod.hpp"

namespace {

void say(const char* s) { (void)!::write(1, s, __builtin_strlen(s)); }

struct SaysWhenDropped {
  const char* text;
  SaysWhenDropped(const SaysWhenDropped&) = delete;
  SaysWhenDropped(SaysWhenDropped&& o) noexcept : text(o.text) { o.text = nullptr; }
  explicit SaysWhenDropped(const char* t) : text(t) {}
  ~SaysWhenDropped() {
    if (text) say(text);
  }
};

int run() {
  (void)tarn::std::sys_common::at_exit([] { say("action 1 ran\n"); });
  (void)tarn::std::sys_common::at_exit([] { tarn::panic("action 2 failed"); });
  (void)tarn::std::sys_common::at_exit(
      [guard = SaysWhenDropped("action 3 dropped\n")] { say("action 3 ran\n"); });
  auto r = tarn::std::panic::catch_unwind([] { tarn::std::sys_common::cleanup(); });
  say(r.is_err() ? "cleanup panicked\n" : "cleanup returned\n");
  // The runtime's own cleanup would meet the poisoned guard; leave without it.
  ::_exit(0);
}

}  // namespace

TARN_MAIN(run)
