// Writes to descriptor 1, a pipe whose reader is gone; reports the errno on
// stderr instead of dying of SIGPIPE.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "tarn/main.hpp"

static int run() {
  ssize_t w = ::write(1, "x", 1);
  const char* what = w < 0 && errno == EPIPE ? "EPIPE\n" : "no EPIPE\n";
  (void)!::write(2, what, strlen(what));
  return 0;
}

TARN_MAIN(run)
