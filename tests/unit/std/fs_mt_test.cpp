// Directory trees under concurrent change: creators racing on one deep path,
// and a removal while another thread swaps a directory of the tree for a
// link to a directory outside it.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace fs = tarn::std::fs;
using tarn::std::path::Path;

namespace {

Path p(const std::string& x) { return Path::from_bytes(Bytes(reinterpret_cast<const u8*>(x.data()), x.size())); }

std::string fresh_dir() {
  char tmpl[] = "/tmp/tarn_fs_mt_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return "";
  return tmpl;
}

TEST(FsMt, CreateDirAllRacingOnOneDeepPath) {
  std::string base = fresh_dir();
  ASSERT_FALSE(base.empty());
  for (int round = 0; round < 20; ++round) {
    std::string deep = base + "/r" + std::to_string(round);
    for (int i = 0; i < 12; ++i) deep += "/level" + std::to_string(i);
    std::atomic<int> ready{0};
    std::vector<int> ok(8, 0);
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t) {
      ts.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < 8) {
        }
        ok[t] = fs::create_dir_all(p(deep)).is_ok();
      });
    }
    for (auto& t : ts) t.join();
    for (int t = 0; t < 8; ++t) EXPECT_TRUE(ok[t]) << "round " << round << " thread " << t;
    EXPECT_TRUE(p(deep).is_dir());
  }
  std::filesystem::remove_all(base);
}

TEST(FsMt, RemoveDirAllNeverFollowsALinkSwappedIn) {
  std::string base = fresh_dir();
  ASSERT_FALSE(base.empty());
  const int files = 200;
  // The outside directory holds files of the very names the tree holds, so
  // a removal that followed the link would delete them.
  std::string outside = base + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  for (int i = 0; i < files; ++i) fclose(fopen((outside + "/f" + std::to_string(i)).c_str(), "w"));

  int removed_ok = 0;
  for (int round = 0; round < 30; ++round) {
    std::string tree = base + "/tree" + std::to_string(round);
    std::string sub = tree + "/sub";
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    for (int i = 0; i < files; ++i) fclose(fopen((sub + "/f" + std::to_string(i)).c_str(), "w"));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      std::string link = tree + "/link";
      for (int n = 0; !stop.load(); ++n) {
        // Move the directory aside and put a link to the outside in its
        // place; then undo it, again and again.
        std::string aside = tree + "/aside" + std::to_string(n);
        if (symlink(outside.c_str(), link.c_str()) != 0) continue;
        if (rename(sub.c_str(), aside.c_str()) == 0) {
          (void)rename(link.c_str(), sub.c_str());
          (void)unlink(sub.c_str());
          (void)rename(aside.c_str(), sub.c_str());
        } else {
          (void)unlink(link.c_str());
        }
      }
    });
    auto r = fs::remove_dir_all(p(tree));
    stop.store(true);
    swapper.join();
    removed_ok += r.is_ok();
    for (int i = 0; i < files; ++i)
      ASSERT_EQ(access((outside + "/f" + std::to_string(i)).c_str(), F_OK), 0) << "round " << round << " file " << i;
    // Whatever the race left behind goes without the swapper around.
    EXPECT_TRUE(!p(tree).exists() || fs::remove_dir_all(p(tree)).is_ok()) << round;
    EXPECT_FALSE(p(tree).exists());
  }
  // The walk is not defeated by the swaps; most rounds finish cleanly.
  EXPECT_GT(removed_ok, 0);
  std::filesystem::remove_all(base);
}

}  // namespace
