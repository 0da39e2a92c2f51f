// Replaces itself through Command::exec. argv[1] "ok": becomes a shell that
// prints its argument 0, the variable set for it and its process id;
// "missing": tries a program that does not exist and reports the error,
// still running as itself; "restores": a failed exec with every stream
// rewired, a directory and a blocked signal, then reports what of the
// caller's state changed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

using tarn::std::process::Command;

// The caller's state that exec touches, as one line.
static std::string state() {
  std::string s;
  for (int fd = 0; fd < 3; ++fd) {
    char link[256] = {};
    std::string p = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(p.c_str(), link, sizeof link - 1);
    s += "fd" + std::to_string(fd) + "=" + (n < 0 ? std::string("closed") : std::string(link, size_t(n)));
    s += (::fcntl(fd, F_GETFD) & FD_CLOEXEC) ? "(cloexec) " : " ";
  }
  char cwd[4096] = {};
  s += std::string("cwd=") + (::getcwd(cwd, sizeof cwd) ? cwd : "?");
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  s += std::string(" usr1=") + (sigismember(&mask, SIGUSR1) ? "blocked" : "open");
  struct sigaction sa {};
  ::sigaction(SIGPIPE, nullptr, &sa);
  s += std::string(" sigpipe=") + (sa.sa_handler == SIG_IGN ? "ignored" : "other");
  return s;
}

static int restores() {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  (void)::fcntl(2, F_SETFD, FD_CLOEXEC);
  std::string before = state();
  Command c("tarn-no-such-program");
  c.stdin(tarn::std::process::Stdio::piped())
      .stdout(tarn::std::process::Stdio::null())
      .stderr(tarn::std::process::Stdio::null())
      .current_dir("/");
  tarn::std::io::Error e = c.exec();
  std::string after = state();
  // A write to a pipe without reader must fail, not kill the program.
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return 5;
  ::close(p[0]);
  bool epipe = ::write(p[1], "x", 1) < 0 && errno == EPIPE;
  std::string out = std::string(e.kind() == tarn::std::io::ErrorKind::NotFound ? "NotFound" : "other") + "\n" +
                    before + "\n" + after + "\nbroken pipe: " + (epipe ? "EPIPE" : "?") + "\n";
  if (::write(1, out.data(), out.size()) != ssize_t(out.size())) return 6;
  return 0;
}

static int run() {
  auto args = tarn::std::sys::unix_::args::args();
  (void)args.next();
  auto mode = args.next().unwrap();
  if (tarn::std::process::id() != static_cast<tarn::u32>(::getpid())) return 4;
  if (mode == tarn::Str("restores")) return restores();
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
