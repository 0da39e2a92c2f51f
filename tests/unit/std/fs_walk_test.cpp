// The recursive walk: order and depth (each directory before or, contents
// first, after what is in it), pruning and depth limits, links followed or
// not, cycles, errors as entries, a directory swapped for a link mid-walk,
// trees deeper than the streams kept open, and the descriptors it leaves
// behind.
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
    events.clear();
    usize steps = 0;
    while (auto e = w.next()) {
      ASSERT_LT(++steps, 10000u) << "the walk does not end";
      if (e->is_err()) {
        const fs::WalkError& f = e->error();
        failed.push_back({rel(f.path()), f.depth(), f.kind(), f.is_loop()});
        events.push_back("!" + failed.back().path);
        continue;
      }
      const fs::WalkEntry& x = e->value();
      seen.push_back({rel(x.path()), x.depth(), x.file_type().is_dir(), x.path_is_symlink()});
      events.push_back(seen.back().path);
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
  // Each entry's depth matches its path, and the walk is depth-first: between
  // a directory and an entry in it (the directory first, or contents first,
  // last) lies only what is below that directory. Entries whose directory was
  // not listed (below `min_depth`) are checked against each other alone.
  void expect_depth_first(bool contents_first, usize min_depth = 0) const {
    auto v = paths();
    for (usize i = 0; i < seen.size(); ++i) {
      const std::string& q = seen[i].path;
      usize depth = q.empty() ? 0 : 1 + std::count(q.begin(), q.end(), '/');
      EXPECT_EQ(seen[i].depth, depth) << q;
      if (q.empty()) continue;
      std::string parent = q.find('/') == std::string::npos ? "" : q.substr(0, q.rfind('/'));
      usize pi = std::find(v.begin(), v.end(), parent) - v.begin();
      if (pi == v.size()) {
        EXPECT_EQ(depth, min_depth) << q << " listed without its directory";
        continue;
      }
      if (contents_first)
        ASSERT_GT(pi, i) << q << " after its directory";
      else
        ASSERT_LT(pi, i) << q << " before its directory";
      for (usize j = std::min(pi, i) + 1; j < std::max(pi, i); ++j)
        EXPECT_TRUE(parent.empty() || v[j].compare(0, parent.size() + 1, parent + "/") == 0)
            << v[j] << " between " << parent << " and " << q;
    }
  }
  std::string dir;
  std::vector<Seen> seen;
  std::vector<Failed> failed;
  std::vector<std::string> events;  // the paths of both, in order; errors marked "!"
};

TEST_F(Walk, DepthFirstWithDepths) {
  mkdirs({"a/b/c", "a/e", "d"});
  for (const char* f : {"a/x", "a/b/y", "a/b/c/z", "d/w", "top"}) put(at(f));
  for (bool contents_first : {false, true}) {
    SCOPED_TRACE(contents_first ? "contents first" : "directories first");
    run(fs::walk_dir(p(dir)).contents_first(contents_first));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(sorted_paths(), (std::vector<std::string>{"", "a", "a/b", "a/b/c", "a/b/c/z", "a/b/y", "a/e", "a/x",
                                                         "d", "d/w", "top"}));
    // The root opens the walk, or contents first, closes it.
    ASSERT_FALSE(seen.empty());
    const Seen& root = contents_first ? seen.back() : seen.front();
    EXPECT_EQ(root.path, "");
    EXPECT_EQ(root.depth, 0u);
    EXPECT_TRUE(root.dir);
    for (auto& x : seen) EXPECT_EQ(x.dir, std::filesystem::is_directory(at(x.path))) << x.path;
    expect_depth_first(contents_first);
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
  // A range-for over a configured temporary owns the walk (under the
  // sanitizers a walk freed before the loop would show).
  std::vector<std::string> listed;
  for (auto e : fs::walk_dir(p(dir)).min_depth(1).max_depth(1).contents_first(true).follow_links(false)) {
    ASSERT_TRUE(e.is_ok());
    listed.push_back(rel(e.value().path()));
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a", "c"}));
}

TEST_F(Walk, MaxDepthAndRoots) {
  mkdirs({"a/b/c"});
  put(at("a/b/c/f"));
  put(at("file"));
  ASSERT_EQ(symlink("a", at("ln").c_str()), 0);
  const usize all = usize(-1);
  struct Case {
    std::string root;
    usize min_depth, max_depth;
    std::vector<std::string> want;
  } cases[] = {
      {"", 0, 0, {""}},
      {"", 0, 1, {"", "a", "file", "ln"}},
      {"", 0, 2, {"", "a", "a/b", "file", "ln"}},
      {"", 0, all, {"", "a", "a/b", "a/b/c", "a/b/c/f", "file", "ln"}},
      {"", 1, all, {"a", "a/b", "a/b/c", "a/b/c/f", "file", "ln"}},  // all but the root
      {"", 1, 1, {"a", "file", "ln"}},
      {"", 2, 3, {"a/b", "a/b/c"}},
      {"", 4, all, {"a/b/c/f"}},
      {"", 5, all, {}},
      {"", 2, 1, {}},  // nothing is both deep and shallow enough
      {"", 1, 0, {}},
      {"file", 0, all, {"file"}},
      {"file", 1, all, {}},
      {"ln", 0, all, {"ln"}},  // a link as the root is listed, not entered
  };
  for (auto& c : cases)
    for (bool contents_first : {false, true}) {
      SCOPED_TRACE(c.root + " depths " + std::to_string(c.min_depth) + " to " + std::to_string(c.max_depth) +
                   (contents_first ? ", contents first" : ""));
      run(fs::walk_dir(p(c.root.empty() ? dir : at(c.root)))
              .min_depth(c.min_depth)
              .max_depth(c.max_depth)
              .contents_first(contents_first));
      EXPECT_TRUE(failed.empty());
      EXPECT_EQ(sorted_paths(), c.want);
      if (c.root.empty()) expect_depth_first(contents_first, c.min_depth);
    }
  run(fs::walk_dir(p(at("ln"))).follow_links(true));
  EXPECT_EQ(sorted_paths(), (std::vector<std::string>{"ln", "ln/b", "ln/b/c", "ln/b/c/f"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen[0].link && seen[0].dir);

  // Errors come at every depth, also below `min_depth`.
  for (const char* bad : {"missing", "file/below"})
    for (usize min_depth : {0, 1}) {
      run(fs::walk_dir(p(at(bad))).min_depth(min_depth));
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

// Contents first, a directory listed has been walked already: skipping skips
// the rest of the directory holding the last entry, and that directory still
// comes next, after what was listed of it.
TEST_F(Walk, SkipCurrentDirContentsFirst) {
  mkdirs({"files", "deep/inner", "keep"});
  for (int i = 0; i < 8; ++i) put(at("files/f" + std::to_string(i)));
  for (int i = 0; i < 8; ++i) put(at("deep/g" + std::to_string(i)));
  put(at("deep/inner/x"));
  put(at("keep/k"));
  run(fs::walk_dir(p(dir)).contents_first(true), [](fs::WalkDir& w, const Seen& x) {
    // After a file: the rest of its directory. After a directory (walked
    // already): the rest of its parent. After the root: nothing is left.
    if (x.path.rfind("files/", 0) == 0 || x.path == "deep/inner" || x.path.empty()) w.skip_current_dir();
  });
  EXPECT_TRUE(failed.empty());
  auto v = paths();
  auto count = [&](const std::string& prefix) {
    return std::count_if(v.begin(), v.end(), [&](auto& q) { return q.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("files/"), 1);
  auto at_ = [&](const std::string& q) { return std::find(v.begin(), v.end(), q) - v.begin(); };
  for (const char* want : {"files", "deep", "deep/inner", "deep/inner/x", "keep", "keep/k", ""})
    ASSERT_LT(at_(want), v.size()) << want;
  // The one file of "files", then "files" itself at once.
  usize first_file = std::find_if(v.begin(), v.end(), [](auto& q) { return q.rfind("files/", 0) == 0; }) - v.begin();
  EXPECT_EQ(at_("files"), first_file + 1);
  // "deep/inner" after its file, then "deep" at once: the rest of "deep" is skipped.
  EXPECT_EQ(at_("deep/inner"), at_("deep/inner/x") + 1);
  EXPECT_EQ(at_("deep"), at_("deep/inner") + 1);
  EXPECT_EQ(v.back(), "");
  expect_depth_first(true);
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

  for (bool contents_first : {false, true}) {
    SCOPED_TRACE(contents_first ? "contents first" : "directories first");
    run(fs::walk_dir(p(dir)).follow_links(true).contents_first(contents_first));
    auto v = sorted_paths();
    for (const char* want : {"link/sub/f", "real/sub/f", "link/up", "real/up", "broken"})
      EXPECT_TRUE(std::find(v.begin(), v.end(), want) != v.end()) << want;
    // real/up and link/up lead back to the root: each is listed (contents
    // first, right after its error) and reported as a loop instead of being
    // entered.
    ASSERT_EQ(failed.size(), 2u);
    for (auto& f : failed) {
      EXPECT_TRUE(f.loop) << f.path;
      EXPECT_TRUE(f.path == "real/up" || f.path == "link/up") << f.path;
      auto error = std::find(events.begin(), events.end(), "!" + f.path);
      auto entry = std::find(events.begin(), events.end(), f.path);
      EXPECT_EQ(contents_first ? entry - error : error - entry, 1) << f.path;
    }
    for (auto& x : seen)
      if (x.path == "broken") {
        EXPECT_TRUE(x.link && !x.dir);
      }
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
    bool ok = true;
    for (bool contents_first : {false, true}) {
      run(fs::walk_dir(p(dir)).contents_first(contents_first));
      ok = ok && failed.size() == 1 && failed[0].path == "locked" && failed[0].depth == 1 &&
           failed[0].kind == ErrorKind::PermissionDenied &&
           sorted_paths() == std::vector<std::string>{"", "locked", "open", "open/f"};
    }
    // Contents first, the directory that could not be read still comes
    // (right after its error: nothing of it was listed).
    auto v = paths();
    ok = ok && std::find(v.begin(), v.end(), "locked") != v.end() && v.back().empty();
    ok = ok && std::find(events.begin(), events.end(), "!locked") + 1 < events.end() &&
         *(std::find(events.begin(), events.end(), "!locked") + 1) == "locked";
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
  for (bool contents_first : {false, true}) {
    SCOPED_TRACE(contents_first ? "contents first" : "directories first");
    run(fs::walk_dir(p(dir)).contents_first(contents_first));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(sorted_paths(), want);
    usize deepest = 0;
    for (auto& x : seen) deepest = std::max(deepest, x.depth);
    EXPECT_EQ(deepest, 80u);
    expect_depth_first(contents_first);
  }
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
