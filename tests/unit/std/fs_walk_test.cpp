// The recursive walk: order and depth, pruning, links followed or not,
// cycles, errors as entries, a directory swapped for a link mid-walk, trees
// deeper than the streams kept open, and the descriptors it leaves behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/alloc/fmt.hpp"
#include "tarn/std/fs.hpp"

namespace fs = tarn::std::fs;
using tarn::Bytes;
using tarn::usize;
using tarn::std::io::ErrorKind;
using tarn::std::path::Path;

namespace {

std::string s(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
Path p(const std::string& x) { return Path::from_bytes(Bytes(reinterpret_cast<const tarn::u8*>(x.data()), x.size())); }
void put(const std::string& f) { std::ofstream(f, std::ios::binary) << "x"; }

struct Seen {
  std::string path;  // relative to the root, "" for the root
  usize depth;
  bool dir, link;
};

struct Failed {
  std::string path;
  usize depth;
  ErrorKind kind;
  bool loop;
};

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarn_walk_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::filesystem::permissions(dir, std::filesystem::perms::all, std::filesystem::perm_options::add);
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_directory() && !e.is_symlink())
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir);
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }
  void mkdirs(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_TRUE(std::filesystem::create_directories(at(n))) << n;
  }
  std::string rel(Path q) const {
    std::string full = s(q.as_bytes());
    EXPECT_EQ(full.compare(0, dir.size(), dir), 0) << full;
    return full.size() == dir.size() ? "" : full.substr(dir.size() + 1);
  }
  // Runs the walk to its end; `each` may act on the walk after an entry.
  void run(fs::WalkDir w, const std::function<void(fs::WalkDir&, const Seen&)>& each = nullptr) {
    seen.clear();
    failed.clear();
    usize steps = 0;
    while (auto e = w.next()) {
      ASSERT_LT(++steps, 10000u) << "the walk does not end";
      if (e->is_err()) {
        const fs::WalkError& f = e->error();
        failed.push_back({rel(f.path()), f.depth(), f.kind(), f.is_loop()});
        continue;
      }
      const fs::WalkEntry& x = e->value();
      seen.push_back({rel(x.path()), x.depth(), x.file_type().is_dir(), x.path_is_symlink()});
      if (each) each(w, seen.back());
    }
    EXPECT_TRUE(w.next().is_none()) << "the end is final";
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> v;
    for (auto& x : seen) v.push_back(x.path);
    return v;
  }
  std::vector<std::string> sorted_paths() const {
    auto v = paths();
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string dir;
  std::vector<Seen> seen;
  std::vector<Failed> failed;
};

TEST_F(Walk, DepthFirstWithDepths) {
  mkdirs({"a/b/c", "a/e", "d"});
  for (const char* f : {"a/x", "a/b/y", "a/b/c/z", "d/w", "top"}) put(at(f));
  run(fs::walk_dir(p(dir)));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(sorted_paths(), (std::vector<std::string>{"", "a", "a/b", "a/b/c", "a/b/c/z", "a/b/y", "a/e", "a/x", "d",
                                                       "d/w", "top"}));
  ASSERT_EQ(seen[0].path, "");
  EXPECT_EQ(seen[0].depth, 0u);
  EXPECT_TRUE(seen[0].dir);
  auto v = paths();
  for (usize i = 1; i < seen.size(); ++i) {
    const std::string& q = seen[i].path;
    EXPECT_EQ(seen[i].depth, 1 + std::count(q.begin(), q.end(), '/')) << q;
    EXPECT_EQ(seen[i].dir, std::filesystem::is_directory(at(q))) << q;
    // Depth-first: everything between an entry's directory and the entry
    // lies below that directory.
    std::string parent = q.find('/') == std::string::npos ? "" : q.substr(0, q.rfind('/'));
    usize pi = std::find(v.begin(), v.end(), parent) - v.begin();
    ASSERT_LT(pi, i) << q << " before its directory";
    for (usize j = pi + 1; j < i; ++j)
      EXPECT_TRUE(parent.empty() || v[j].compare(0, parent.size() + 1, parent + "/") == 0)
          << v[j] << " between " << parent << " and " << q;
  }
}

// Range-for and the adapters work on a walk as on any iterator.
TEST_F(Walk, RangeForAndAdapters) {
  mkdirs({"a/b", "c"});
  for (const char* f : {"a/x", "a/b/y", "c/z"}) put(at(f));
  usize entries = 0, deepest = 0;
  for (auto e : fs::walk_dir(p(dir))) {
    ASSERT_TRUE(e.is_ok());
    ++entries;
    deepest = std::max(deepest, e.value().depth());
  }
  EXPECT_EQ(entries, 7u);  // the root, a, a/b, a/b/y, a/x, c, c/z
  EXPECT_EQ(deepest, 3u);
  usize files = fs::walk_dir(p(dir))
                    .filter([](const auto& e) { return e.is_ok() && e.value().file_type().is_file(); })
                    .count();
  EXPECT_EQ(files, 3u);
}

TEST_F(Walk, MaxDepthAndRoots) {
  mkdirs({"a/b/c"});
  put(at("a/b/c/f"));
  put(at("file"));
  ASSERT_EQ(symlink("a", at("ln").c_str()), 0);
  struct Case {
    std::string root;
    usize max_depth;
    std::vector<std::string> want;
  } cases[] = {
      {"", 0, {""}},
      {"", 1, {"", "a", "file", "ln"}},
      {"", 2, {"", "a", "a/b", "file", "ln"}},
      {"", usize(-1), {"", "a", "a/b", "a/b/c", "a/b/c/f", "file", "ln"}},
      {"file", usize(-1), {"file"}},
      {"ln", usize(-1), {"ln"}},  // a link as the root is listed, not entered
  };
  for (auto& c : cases) {
    run(fs::walk_dir(p(c.root.empty() ? dir : at(c.root))).max_depth(c.max_depth));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(sorted_paths(), c.want) << c.root << " " << c.max_depth;
  }
  run(fs::walk_dir(p(at("ln"))).follow_links(true));
  EXPECT_EQ(sorted_paths(), (std::vector<std::string>{"ln", "ln/b", "ln/b/c", "ln/b/c/f"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen[0].link && seen[0].dir);

  for (const char* bad : {"missing", "file/below"}) {
    run(fs::walk_dir(p(at(bad))));
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(failed.size(), 1u) << bad;
    EXPECT_EQ(failed[0].path, bad);
    EXPECT_EQ(failed[0].depth, 0u);
  }
  std::string nul = at("a") + std::string(1, '\0') + "b";
  run(fs::walk_dir(p(nul)));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].kind, ErrorKind::InvalidInput);
}

TEST_F(Walk, SkipCurrentDir) {
  mkdirs({"a/b", "skip/inner", "files"});
  put(at("a/b/keep"));
  put(at("skip/inner/gone"));
  put(at("skip/gone"));
  for (int i = 0; i < 8; ++i) put(at("files/f" + std::to_string(i)));
  // On a directory: it is not entered. On a file: the rest of its
  // directory is skipped, and the walk resumes with the directory's
  // siblings.
  run(fs::walk_dir(p(dir)), [](fs::WalkDir& w, const Seen& x) {
    if (x.path == "skip" || x.path.rfind("files/", 0) == 0) w.skip_current_dir();
  });
  auto v = sorted_paths();
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](auto& q) { return q.rfind("skip/", 0) == 0; }), 0);
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](auto& q) { return q.rfind("files/", 0) == 0; }), 1);
  for (const char* want : {"a", "a/b", "a/b/keep", "skip", "files"})
    EXPECT_TRUE(std::find(v.begin(), v.end(), want) != v.end()) << want;
}

TEST_F(Walk, LinksFollowedOnlyWhenAskedAndCyclesEnd) {
  mkdirs({"real/sub"});
  put(at("real/sub/f"));
  ASSERT_EQ(symlink("real", at("link").c_str()), 0);
  ASSERT_EQ(symlink("..", at("real/up").c_str()), 0);        // back to the root
  ASSERT_EQ(symlink("missing", at("broken").c_str()), 0);

  run(fs::walk_dir(p(dir)));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(sorted_paths(), (std::vector<std::string>{"", "broken", "link", "real", "real/sub", "real/sub/f",
                                                       "real/up"}));
  for (auto& x : seen)
    if (x.path == "link" || x.path == "real/up") {
      EXPECT_TRUE(x.link && !x.dir) << x.path;
    }

  run(fs::walk_dir(p(dir)).follow_links(true));
  auto v = sorted_paths();
  for (const char* want : {"link/sub/f", "real/sub/f", "link/up", "broken"})
    EXPECT_TRUE(std::find(v.begin(), v.end(), want) != v.end()) << want;
  // real/up and link/up lead back to the root: each is listed, then
  // reported as a loop instead of being entered.
  ASSERT_EQ(failed.size(), 2u);
  for (auto& f : failed) {
    EXPECT_TRUE(f.loop) << f.path;
    EXPECT_TRUE(f.path == "real/up" || f.path == "link/up") << f.path;
  }
  for (auto& x : seen)
    if (x.path == "broken") {
      EXPECT_TRUE(x.link && !x.dir);
    }
}

TEST_F(Walk, UnreadableDirectoryIsAnErrorAndTheWalkGoesOn) {
  mkdirs({"locked/inner", "open"});
  put(at("open/f"));
  put(at("locked/inner/f"));
  // Run as an unprivileged user, for whom mode 0 means no access.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(at("locked").c_str(), 0), 0);
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    run(fs::walk_dir(p(dir)));
    bool ok = failed.size() == 1 && failed[0].path == "locked" && failed[0].depth == 1 &&
              failed[0].kind == ErrorKind::PermissionDenied && sorted_paths() ==
              std::vector<std::string>{"", "locked", "open", "open/f"};
    _exit(ok && !::testing::Test::HasFailure() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Walk, DirectorySwappedForALinkIsNotEntered) {
  mkdirs({"tree/a", "outside/secret_dir"});
  put(at("tree/a/f"));
  put(at("outside/secret"));
  for (bool follow : {false, true}) {
    run(fs::walk_dir(p(at("tree"))).follow_links(follow), [&](fs::WalkDir&, const Seen& x) {
      if (x.path == "tree/a") {
        // Between the listing and the entering.
        std::filesystem::rename(at("tree/a"), at("moved"));
        ASSERT_EQ(symlink(at("outside").c_str(), at("tree/a").c_str()), 0);
      }
    });
    EXPECT_EQ(sorted_paths(), (std::vector<std::string>{"tree", "tree/a"})) << follow;
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, "tree/a");
    EXPECT_FALSE(failed[0].loop);
    std::filesystem::remove(at("tree/a"));
    std::filesystem::rename(at("moved"), at("tree/a"));
  }
}

TEST_F(Walk, DeeperThanTheStreamsKeptOpen) {
  // 80 levels, each with files around the way down, so that levels give up
  // their streams and must resume where they stopped.
  std::string q = dir;
  std::vector<std::string> want{""};
  std::string relq;
  for (int d = 0; d < 80; ++d) {
    for (int f = 0; f < 5; ++f) {
      put(q + "/f" + std::to_string(f));
      want.push_back(relq + (relq.empty() ? "" : "/") + "f" + std::to_string(f));
    }
    relq += (relq.empty() ? "" : "/") + std::string("d");
    q += "/d";
    ASSERT_EQ(mkdir(q.c_str(), 0700), 0);
    want.push_back(relq);
  }
  std::sort(want.begin(), want.end());
  run(fs::walk_dir(p(dir)));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(sorted_paths(), want);
  usize deepest = 0;
  for (auto& x : seen) deepest = std::max(deepest, x.depth);
  EXPECT_EQ(deepest, 80u);
}

int open_fds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

TEST_F(Walk, DescriptorsAreCloseOnExecAndReturned) {
  mkdirs({"a/b/c"});
  put(at("a/b/c/f"));
  int before = open_fds();
  {
    auto w = fs::walk_dir(p(dir));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.next().is_some());
    (void)w.next();  // inside a/b now
    DIR* d = opendir("/proc/self/fd");
    int checked = 0;
    while (auto* e = readdir(d)) {
      int fd = atoi(e->d_name);
      if (e->d_name[0] == '.' || fd == dirfd(d) || fd <= 2) continue;
      char target[256] = {};
      std::string link = "/proc/self/fd/" + std::string(e->d_name);
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind(dir, 0) == 0) {
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << target;
        ++checked;
      }
    }
    closedir(d);
    EXPECT_GE(checked, 2);
  }
  EXPECT_EQ(open_fds(), before);
}

TEST_F(Walk, EntryParts) {
  mkdirs({"d"});
  put(at("d/file"));
  auto w = fs::WalkDir::new_(p(dir)).max_depth(5);
  (void)w.next();
  (void)w.next();
  auto e = w.next();
  ASSERT_TRUE(e.is_some() && e->is_ok());
  const fs::WalkEntry& x = e->value();
  EXPECT_EQ(rel(x.path()), "d/file");
  EXPECT_EQ(s(x.file_name().unwrap().as_bytes()), "file");
  auto m = x.metadata();
  ASSERT_TRUE(m.is_ok());
  EXPECT_EQ(m.value().len(), 1u);
  EXPECT_EQ(m.value().ino(), x.ino());
  EXPECT_TRUE(x.file_type().is_file());
  fs::WalkEntry owned = static_cast<fs::WalkEntry&&>(e->value());
  EXPECT_EQ(rel(static_cast<fs::WalkEntry&&>(owned).into_path().as_path()), "d/file");

  auto err = fs::walk_dir(p(at("missing"))).next();
  ASSERT_TRUE(err.is_some() && err->is_err());
  std::string shown = s(tarn::format("{}", err->error()).as_bytes());
  EXPECT_NE(shown.find("No such file or directory"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" at " + at("missing")), std::string::npos) << shown;
  EXPECT_EQ(static_cast<fs::WalkError&&>(err->error()).into_io_error().kind(), ErrorKind::NotFound);
}

}  // namespace
