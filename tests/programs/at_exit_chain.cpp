// Each at-exit action registers the next; the chain is cut off in the tenth
// pass. After the runtime has returned, registration is refused and the
// argument snapshot is empty. Everything is reported on stdout.
#include <cstdio>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"
#include "tarn/std/sys_common/at_exit_imp.hpp"
#include "tarn/std/sys_common/mod.hpp"

using namespace tarn;

static void say(const char* s) { (void)!::write(1, s, __builtin_strlen(s)); }

static void link(int depth) {
  char buf[32];
  snprintf(buf, sizeof buf, "action %d\n", depth);
  say(buf);
  bool queued = tarn::std::sys_common::at_exit_imp::push(BoxFnOnce<void()>([depth] { link(depth + 1); }));
  if (!queued) {
    snprintf(buf, sizeof buf, "refused after %d\n", depth);
    say(buf);
  }
}

static int run() {
  (void)tarn::std::sys_common::at_exit([] { link(1); });
  return 0;
}

int main(int argc, char** argv) {
  int code = tarn::rt::lang_start(run, argc, argv);
  bool late = tarn::std::sys_common::at_exit_imp::push(BoxFnOnce<void()>([] { say("late ran\n"); }));
  say(late ? "late push accepted\n" : "late push refused\n");
  char buf[32];
  snprintf(buf, sizeof buf, "args after cleanup: %zu\n", tarn::env::args_os().len());
  say(buf);
  tarn::std::sys_common::cleanup();  // a second call is a no-op
  return code;
}
