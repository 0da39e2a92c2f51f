// Children started from many threads at once see only descriptors 0, 1 and
// 2: every descriptor the library makes for a spawn is close-on-exec, so
// another thread's fork cannot inherit it.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

using tarn::std::process::Command;
using tarn::std::process::Output;
using tarn::std::process::Stdio;

namespace {

const std::string LIST_FDS = std::string(TARN_PROGRAMS_DIR) + "/list_fds";

std::string str(const Vec<u8>& v) { return std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()); }

// Descriptors the test process got from its own parent are not the
// library's; keep them out of the children.
void mark_inherited_cloexec() {
  DIR* d = ::opendir("/proc/self/fd");
  ASSERT_NE(d, nullptr);
  std::vector<int> fds;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') fds.push_back(std::atoi(e->d_name));
  ::closedir(d);
  for (int fd : fds)
    if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

TEST(SpawnConcurrently, NoDescriptorLeaksIntoChildren) {
  mark_inherited_cloexec();
  const int threads = 8, per_thread = 100;
  std::atomic<int> bad{0}, done{0};
  std::atomic<bool> stop{false};
  std::string first_bad;
  std::atomic<bool> recorded{false};
  std::vector<std::thread> spawners;
  for (int t = 0; t < threads; ++t) {
    spawners.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) {
        Command c(LIST_FDS);
        // Mix the paths and the stdio wirings that open descriptors.
        if (i % 2) c.env_clear();
        if (i % 3 == 0) c.stderr(Stdio::null());
        if (t % 2) c.stdin(Stdio::piped());
        Output o = c.output().unwrap();
        std::string got = str(o.stdout);
        if (!o.status.success() || got != "0\n1\n2\n") {
          if (!recorded.exchange(true)) first_bad = got;
          ++bad;
        }
        ++done;
      }
    });
  }
  // Meanwhile other threads keep opening and closing files and pipes.
  std::vector<std::thread> openers;
  for (int t = 0; t < 2; ++t) {
    openers.emplace_back([&] {
      while (!stop.load()) {
        auto p = tarn::std::sys::unix_::anon_pipe().unwrap();
        auto f = tarn::std::fs::File::open(tarn::std::path::Path("/dev/null")).unwrap();
        auto d = f.try_clone().unwrap();
        (void)p;
        (void)d;
      }
    });
  }
  for (auto& th : spawners) th.join();
  stop = true;
  for (auto& th : openers) th.join();
  EXPECT_EQ(done.load(), threads * per_thread);
  EXPECT_EQ(bad.load(), 0) << "first leak seen: " << first_bad;
}

}  // namespace
