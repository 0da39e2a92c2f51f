// Writes `chunks` blocks of `size` bytes to stdout and as many to stderr,
// alternating, so that a reader draining only one stream blocks the writer.
// Block i on stdout holds the byte 'a' + i % 26, on stderr 'A' + i % 26.
#include <unistd.h>

#include <cstdlib>
#include <vector>

static bool write_all(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long chunks = std::atol(argv[1]);
  size_t size = static_cast<size_t>(std::atol(argv[2]));
  std::vector<char> buf(size);
  for (long i = 0; i < chunks; ++i) {
    buf.assign(size, static_cast<char>('a' + i % 26));
    if (!write_all(1, buf.data(), size)) return 3;
    buf.assign(size, static_cast<char>('A' + i % 26));
    if (!write_all(2, buf.data(), size)) return 4;
  }
  return 0;
}
