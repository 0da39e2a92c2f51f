// Whether a thread of this process sleeps in the kernel, read from its stat
// line: tests use it to know a waiter has gone to sleep before they wake it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstring>

namespace support {

inline bool asleep(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char buf[512];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The state follows the parenthesised name, which may hold anything.
  const char* close = std::strrchr(buf, ')');
  return close != nullptr && close[1] == ' ' && close[2] == 'S';
}

}  // namespace support
