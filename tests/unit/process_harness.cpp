/*
 * Starts a program with fork and execv, wires its three standard descriptors as the options ask,
 * and gathers its output and exit status under a time limit. Pipes are made before the fork; the
 * child moves its ends into place, while the parent closes them, feeds the input and then polls
 * until both outputs reach end of file. Only after that does it wait for the process itself. A
 * timeout kills the child and records a test failure, but still returns an Outcome.
 */
#include "process_harness.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace harness {

std::string program_path(const std::string& name) { return std::string(TARN_PROGRAMS_DIR) + "/" + name; }

Outcome run(const std::string& name, const Options& opts) { return run_path(program_path(name), opts); }

namespace {

// Sets descriptor `fd` of the child as `how` says; `pipe_end` is the child's
// end of a capture pipe.
void setup_child_fd(int fd, Stdio how, int pipe_end) {
  switch (how) {
    case Stdio::Pipe:
      // The copy made by dup2 is not close-on-exec, so it survives execv while the O_CLOEXEC
      // originals disappear.
      dup2(pipe_end, fd);
      break;
    case Stdio::Closed:
      close(fd);
      break;
    case Stdio::DevNull:
    case Stdio::DevFull: {
      int f = open(how == Stdio::DevNull ? "/dev/null" : "/dev/full", O_RDWR);
      dup2(f, fd);
      // If fd was the lowest free descriptor, open returns fd itself and dup2 changes nothing;
      // closing f would then undo the setup.
      if (f != fd) close(f);
      break;
    }
    case Stdio::BrokenPipe: {
      int p[2];
      if (pipe(p) != 0) _exit(127);
      // With the read end gone, a write to fd raises SIGPIPE, or fails with EPIPE if that signal
      // is ignored.
      close(p[0]);
      dup2(p[1], fd);
      if (p[1] != fd) close(p[1]);
      break;
    }
    case Stdio::Inherit:
      break;
  }
}

}  // namespace

Outcome run_path(const std::string& path, const Options& opts) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (opts.in == Stdio::Pipe && pipe2(in, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
  if (opts.out == Stdio::Pipe && pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
  if (opts.err == Stdio::Pipe && pipe2(err, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";

  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), opts.args.begin(), opts.args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_s, which must stay unchanged until execv.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    for (auto& kv : opts.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    for (auto& k : opts.unset_env) unsetenv(k.c_str());
    // Process tests watch the runtime's own signal handling, never the
    // sanitizer's, so AddressSanitizer leaves SIGSEGV and SIGBUS alone.
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    // Appended after the caller's own options, so that these later settings win: "a=1" becomes
    // "a=1:handle_segv=0:..." and an empty value gets no leading colon.
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "handle_segv=0:handle_sigbus=0:use_sigaltstack=0").c_str(), 1);
    // Pipe ends may sit on 0..2 themselves; move them out of the way first.
    int ends[3] = {in[0], out[1], err[1]};
    // If the stderr pipe's end sat on 0, for example, setting up stdin would overwrite it before
    // its turn came.
    for (int& e : ends)
      if (e >= 0 && e <= 2) e = fcntl(e, F_DUPFD_CLOEXEC, 3);
    setup_child_fd(0, opts.in, ends[0]);
    setup_child_fd(1, opts.out, ends[1]);
    setup_child_fd(2, opts.err, ends[2]);
    // An ignored signal stays ignored across execv, and the parent ignores SIGPIPE once it has fed
    // a child, so later children need the default restored.
    signal(SIGPIPE, SIG_DFL);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  Outcome o;
  // As long as the parent held a write end, the reads below would never see end of file.
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  if (in[1] >= 0) {
    // Inputs are small; a full pipe would only mean the child never reads.
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    ssize_t w = write(in[1], opts.input.data(), opts.input.size());
    (void)w;
    close(in[1]);
  }
  time_t deadline = time(nullptr) + opts.timeout_seconds;
  bool killed = false;
  std::vector<pollfd> fds;
  if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
  if (err[0] >= 0) fds.push_back({err[0], POLLIN, 0});
  while (!fds.empty()) {
    // The one-second limit lets the deadline be checked even when the child writes nothing.
    int r = poll(fds.data(), fds.size(), 1000);
    if (r < 0 && errno != EINTR) break;
    if (time(nullptr) > deadline && !killed) {
      kill(pid, SIGKILL);
      killed = true;
      ADD_FAILURE() << path << " timed out";
    }
    for (size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (fds[i].fd == out[0] ? o.out : o.err).append(buf, static_cast<size_t>(n));
        ++i;
      } else {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i));
      }
    }
  }
  int status = 0;
  for (;;) {
    // A child may close its outputs and keep running, so the deadline still applies here. After
    // SIGKILL the end is certain and the wait may block.
    pid_t w = waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (time(nullptr) > deadline && !killed) {
      kill(pid, SIGKILL);
      killed = true;
      ADD_FAILURE() << path << " timed out";
    }
    if (w == 0) usleep(2000);
  }
  // Sanitizer builds warn on stderr about refused huge allocations; that is
  // the harness's environment, not the program's output.
  for (size_t at; (at = o.err.find("==")) != std::string::npos;) {
    size_t eol = o.err.find('\n', at);
    size_t close = o.err.find("==WARNING: ", at + 2);
    // Removes only whole lines of the form "==12==WARNING: ...", where the first "==" opens the
    // line and the second stands before its end. Any other "==" ends the loop and leaves the rest
    // as it is.
    if ((at != 0 && o.err[at - 1] != '\n') || close == std::string::npos || close > eol) break;
    o.err.erase(at, eol == std::string::npos ? std::string::npos : eol - at + 1);
  }
  if (WIFEXITED(status)) {
    o.exited = true;
    o.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    o.signal = WTERMSIG(status);
  }
  return o;
}

}  // namespace harness
