// Prints the descriptors open in this process, one per line in ascending
// order, leaving out the one that reads the directory listing.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 9;
  int own = dirfd(d);
  std::vector<int> fds;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(d);
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) std::printf("%d\n", fd);
  return 0;
}
