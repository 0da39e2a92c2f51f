#include "tarn/std/sys/unix/mod.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>

#include "tarn/core/panicking.hpp"

namespace tarn::std::sys::unix_ {

namespace {

// A closed 0, 1 or 2 would be handed to the next open file, which would then
// receive the program's output; /dev/null takes the slot instead.
void sanitize_standard_fds() {
  pollfd pfds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  while (::poll(pfds, 3, 0) == -1) {
    if (errno == EINTR) continue;
    ::abort();
  }
  for (const pollfd& p : pfds) {
    if ((p.revents & POLLNVAL) == 0) continue;
    if (::open("/dev/null", O_RDWR, 0) == -1) ::abort();
  }
}

void reset_sigpipe() {
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
    core::panicking::panic("assertion failed: signal(libc::SIGPIPE, libc::SIG_IGN) != libc::SIG_ERR");
}

}  // namespace

void init() {
  sanitize_standard_fds();
  reset_sigpipe();
}

void abort_internal() { ::abort(); }

namespace os {
void exit(i32 code) { ::exit(code); }
}  // namespace os

}  // namespace tarn::std::sys::unix_
