// Writes, to the file named by argv[1], what descriptors 0..2 are when main
// begins: "fd:target:accmode" per line.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "tarn/main.hpp"
#include "tarn/std.hpp"

static int run() {
  auto args = tarn::env::args_os();
  (void)args.next();
  auto path = args.next().unwrap();
  char name[4096];
  tarn::usize n = path.as_bytes().len();
  // fopen needs a terminated C string, so the argument's bytes are copied and a zero is added
  // after them.
  for (tarn::usize i = 0; i < n; ++i) name[i] = static_cast<char>(path.as_bytes()[i]);
  name[n] = 0;
  FILE* f = fopen(name, "w");
  if (!f) return 9;
  for (int fd = 0; fd < 3; ++fd) {
    // readlink adds no terminator. The zeroed array and the limit of size minus one keep a final
    // zero in place.
    char link[64], target[256] = {0};
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t len = readlink(link, target, sizeof target - 1);
    if (len < 0) snprintf(target, sizeof target, "closed");
    int fl = fcntl(fd, F_GETFL);
    // Read-only and write-only both print "other". A closed descriptor 0 makes fcntl return -1 and
    // gives "0:closed:other".
    fprintf(f, "%d:%s:%s\n", fd, target, fl >= 0 && (fl & O_ACCMODE) == O_RDWR ? "rdwr" : "other");
  }
  fclose(f);
  return 0;
}

TARN_MAIN(run)
