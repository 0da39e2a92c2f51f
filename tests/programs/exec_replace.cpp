// Replaces itself through Command::exec. argv[1] "ok": becomes a shell that
// prints its argument 0, the variable set for it and its process id;
// "missing": tries a program that does not exist and reports the error,
// still running as itself.
#include <cstring>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

using tarn::std::process::Command;

static int run() {
  auto args = tarn::std::sys::unix_::args::args();
  (void)args.next();
  auto mode = args.next().unwrap();
  if (tarn::std::process::id() != static_cast<tarn::u32>(::getpid())) return 4;
  tarn::println("before exec {}", tarn::std::process::id());
  if (mode == tarn::Str("ok")) {
    Command c("/bin/sh", {"-c", "echo \"$0\" \"$TARN_EXEC_VAR\" $$"});
    c.arg0("renamed").env("TARN_EXEC_VAR", "set");
    tarn::std::io::Error e = c.exec();
    tarn::eprintln("exec returned: {}", e);
    return 3;
  }
  tarn::std::io::Error e = Command("tarn-no-such-program").exec();
  tarn::println("still here: {:?}", e.kind());
  return 0;
}

TARN_MAIN(run)
