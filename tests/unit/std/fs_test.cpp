// Files and directories on real files, each test in a fresh temporary
// directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

namespace fs = tarn::std::fs;
namespace sys_fs = tarn::std::sys::unix_::fs;
using tarn::std::ffi::OsStr;
using tarn::std::io::ErrorKind;
using tarn::std::path::Path;
using tarn::std::path::PathBuf;

namespace {

// The length is passed along with the pointer, so a NUL inside the bytes does not cut the string
// short.
std::string s(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }
std::string s(Str x) { return std::string(x.data(), x.len()); }
// The size travels with the pointer, so a string with a NUL in the middle becomes a path of its
// full length. InteriorNulIsRefusedBeforeAnyCall depends on that.
Path p(const std::string& x) { return Path::from_bytes(Bytes(reinterpret_cast<const u8*>(x.data()), x.size())); }
// A file that cannot be opened reads as the empty string, so an empty result alone does not show
// that the file exists.
std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is flushed and closed when the statement ends, so the text can be read back
// on the next line. A file already there is emptied first.
void put(const std::string& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; }
bool cloexec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// Gives a test its own empty directory and undoes afterwards what the test changed: the directory
// tree and the two library switches that outlive the fixture object.
class Fs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the six X characters in place.
    char tmpl[] = "/tmp/tarn_fs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // Tests force the metadata path and the copy path through these switches. Without the reset, a
    // later test in the same process would run on whatever path the previous one left.
    sys_fs::testing::set_statx_state(0);
    sys_fs::testing::set_kernel_copy(true);
    std::filesystem::remove_all(dir);
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }
  // Has no slash at the end; at() puts one between it and the name. Comparisons with printed paths
  // rely on this exact spelling.
  std::string dir;
};

TEST_F(Fs, OpenOptionsTable) {
  // Every combination of the six switches, on a missing and on an existing
  // file: the invalid ones fail with EINVAL before any call (nothing is
  // created), the others open with the access mode of the table.
  for (int bits = 0; bits < 64; ++bits) {
    // One bit per switch: bits = 20 is 4 + 16, so append and create are on and the other four are
    // off.
    bool r = bits & 1, w = bits & 2, a = bits & 4, t = bits & 8, c = bits & 16, cn = bits & 32;
    // Three grounds for refusal: no access asked for at all; truncate, create or create_new
    // without write or append; append together with truncate, unless create_new makes the file
    // empty anyway. So 12 (append, truncate) is invalid, while 44 (append, truncate, create_new)
    // is valid.
    bool invalid = (!r && !w && !a) || (!w && !a && (t || c || cn)) || (a && t && !cn);
    // Append decides before write does: append with write but no read still expects O_WRONLY |
    // O_APPEND, and adding read turns that into O_RDWR | O_APPEND.
    int acc = a ? (r ? O_RDWR : O_WRONLY) | O_APPEND : r && w ? O_RDWR : r ? O_RDONLY : O_WRONLY;
    for (bool exists : {false, true}) {
      // The name holds the combination and whether the file was there, so a file created by one
      // case cannot be found by another.
      std::string f = at("f" + std::to_string(bits) + (exists ? "e" : "m"));
      if (exists) put(f, "old");
      auto o = fs::OpenOptions().read(r).write(w).append(a).truncate(t).create(c).create_new(cn).open(p(f));
      std::string label = std::to_string(bits) + (exists ? " existing" : " missing");
      if (invalid) {
        ASSERT_TRUE(o.is_err()) << label;
        EXPECT_EQ(o.error().raw_os_error(), Option<int>(Some(EINVAL))) << label;
        // A refused open leaves things as they were: a missing file stays missing and an existing
        // one stays in place.
        EXPECT_EQ(access(f.c_str(), F_OK) == 0, exists) << label;
        continue;
      }
      // The invalid combinations are gone by now, so a missing file with neither create switch
      // must fail in the kernel's own open.
      if (!exists && !c && !cn) {
        ASSERT_TRUE(o.is_err()) << label;
        EXPECT_EQ(o.error().kind(), ErrorKind::NotFound) << label;
        continue;
      }
      if (exists && cn) {
        ASSERT_TRUE(o.is_err()) << label;
        EXPECT_EQ(o.error().kind(), ErrorKind::AlreadyExists) << label;
        // Also holds when truncate is set: create_new fails on the existing file before its
        // content can be dropped.
        EXPECT_EQ(slurp(f), "old") << label;
        continue;
      }
      ASSERT_TRUE(o.is_ok()) << label;
      int fd = o.value().as_raw_fd();
      // The kernel may report further status flags, so the comparison is narrowed to the access
      // mode and the append bit.
      EXPECT_EQ(fcntl(fd, F_GETFL) & (O_ACCMODE | O_APPEND), acc) << label;
      EXPECT_TRUE(cloexec(fd)) << label;
      if (exists) {
        // The file is read through a second descriptor while the first is still open, so this
        // shows the effect of the open itself.
        EXPECT_EQ(slurp(f), t ? "" : "old") << label;
      }
    }
  }
}

TEST_F(Fs, CloseOnExecAfterOpenAndClone) {
  auto f = fs::File::create(p(at("c")));
  ASSERT_TRUE(f.is_ok());
  EXPECT_TRUE(cloexec(f.value().as_raw_fd()));
  auto g = f.value().try_clone();
  ASSERT_TRUE(g.is_ok());
  // The clone is a descriptor of its own, and close-on-exec belongs to the descriptor rather than
  // to the open file, so it has to be checked again on the clone.
  EXPECT_NE(g.value().as_raw_fd(), f.value().as_raw_fd());
  EXPECT_TRUE(cloexec(g.value().as_raw_fd()));
  // One open file: the offset is shared.
  ASSERT_TRUE(f.value().write_all(tarn::Str("abc").as_bytes()).is_ok());
  // Moving by 0 from the current position just reports it: 3, the bytes written through the other
  // handle.
  EXPECT_EQ(g.value().seek(tarn::std::io::SeekFrom::current(0)).value(), 3u);
}

TEST_F(Fs, ReadWriteSeekAtOffsets) {
  ASSERT_TRUE(fs::write(p(at("w")), "hello world").is_ok());
  auto f = fs::OpenOptions().read(true).write(true).open(p(at("w")));
  ASSERT_TRUE(f.is_ok());
  const fs::File& file = f.value();  // shared references read and write too
  u8 buf[5];
  // Offset 6 of "hello world" is the "w", so five bytes from there are the last word.
  EXPECT_EQ(file.read_at(Slice<u8>(buf, 5), 6).value(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "world");
  EXPECT_EQ(file.write_at(tarn::Str("J").as_bytes(), 0).value(), 1u);
  // The file is 11 bytes long, so 5 before its end is position 6. The read that follows takes the
  // five bytes up to the end.
  EXPECT_EQ(file.seek(tarn::std::io::SeekFrom::from_end(-5)).value(), 6u);
  EXPECT_EQ(file.read(Slice<u8>(buf, 5)).value(), 5u);
  EXPECT_TRUE(file.sync_all().is_ok());
  EXPECT_TRUE(file.sync_data().is_ok());
  EXPECT_TRUE(file.set_len(4).is_ok());
  // The write at offset 0 made it "Jello world", and the cut to 4 bytes leaves "Jell".
  EXPECT_EQ(slurp(at("w")), "Jell");
  // 2^63 does not fit the kernel's signed size: refused before the call.
  auto big = file.set_len(u64(1) << 63);
  ASSERT_TRUE(big.is_err());
  EXPECT_EQ(big.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(disp(big.error()), "out of range integral type conversion attempted");
  // The refused length left the file at the 4 bytes set before.
  EXPECT_EQ(file.metadata().value().len(), 4u);
}

TEST_F(Fs, WholeFileOperations) {
  ASSERT_TRUE(fs::write(p(at("t")), "text\n").is_ok());
  EXPECT_EQ(s(fs::read(p(at("t"))).value().as_slice()), "text\n");
  EXPECT_EQ(s(fs::read_to_string(p(at("t"))).value().as_str()), "text\n");
  // The byte 0xFF occurs nowhere in valid UTF-8, so reading the file as text has to fail although
  // reading its bytes would work.
  const u8 bad[] = {'a', 0xFF};
  ASSERT_TRUE(fs::write(p(at("b")), Bytes(bad, 2)).is_ok());
  auto r = fs::read_to_string(p(at("b")));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::InvalidData);
  // A file whose size the kernel reports as 0 is still read whole.
  auto st = fs::read_to_string("/proc/self/status");
  ASSERT_TRUE(st.is_ok());
  EXPECT_NE(s(st.value().as_str()).find("Name:"), std::string::npos);
  // One allocation for an ordinary file: size + 1.
  std::string big(100000, 'x');
  put(at("big"), big);
  auto v = fs::read(p(at("big")));
  // An exact 100001 means the buffer was sized from the file's length; growing step by step would
  // be unlikely to land on that number.
  EXPECT_EQ(v.value().capacity(), big.size() + 1);
  EXPECT_EQ(fs::read(p(at("missing"))).error().kind(), ErrorKind::NotFound);
}

TEST_F(Fs, InteriorNulIsRefusedBeforeAnyCall) {
  // The NUL is added as a string of length 1. Written inside a literal it would end the text
  // there.
  std::string bad_text = at("a") + std::string(1, '\0') + "b";
  Path bad = p(bad_text);
  struct Case {
    const char* what;
    tarn::std::io::Error err;
  };
  // The calls run while the array is being built, before the loop looks at the errors. For rename,
  // the source "x" does not exist either, so getting InvalidInput instead of NotFound shows that
  // the bad destination was noticed before the system call.
  Case cases[] = {
      {"open", fs::File::create(bad).unwrap_err()},
      {"metadata", fs::metadata(bad).unwrap_err()},
      {"symlink_metadata", fs::symlink_metadata(bad).unwrap_err()},
      {"read_dir", fs::read_dir(bad).unwrap_err()},
      {"create_dir", fs::create_dir(bad).unwrap_err()},
      {"remove_dir_all", fs::remove_dir_all(bad).unwrap_err()},
      {"rename", fs::rename(p(at("x")), bad).unwrap_err()},
      {"soft_link", fs::soft_link(bad, p(at("l"))).unwrap_err()},
      {"read_link", fs::read_link(bad).unwrap_err()},
      {"canonicalize", fs::canonicalize(bad).unwrap_err()},
      {"copy", fs::copy(bad, p(at("y"))).unwrap_err()},
      {"write", fs::write(bad, "x").unwrap_err()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.err.kind(), ErrorKind::InvalidInput) << c.what;
    EXPECT_EQ(disp(c.err), "data provided contains a nul byte") << c.what;
  }
  // Nothing reached the file system (the name cut at the NUL).
  EXPECT_NE(access(at("a").c_str(), F_OK), 0);
  // The query for existence has no way to return an error, so the refused path counts as not
  // existing.
  EXPECT_FALSE(bad.exists());
}

TEST_F(Fs, MetadataOfLinkAndTarget) {
  put(at("target"), "12345");
  ASSERT_EQ(symlink("target", at("link").c_str()), 0);
  auto m = fs::metadata(p(at("link")));
  auto l = fs::symlink_metadata(p(at("link")));
  ASSERT_TRUE(m.is_ok() && l.is_ok());
  EXPECT_TRUE(m.value().is_file());
  EXPECT_EQ(m.value().len(), 5u);
  EXPECT_TRUE(l.value().file_type().is_symlink());
  // The link points to a regular file, but the question was put to the link itself, so it is not a
  // file.
  EXPECT_FALSE(l.value().is_file());
  EXPECT_EQ(l.value().len(), 6u);  // the link text "target"
  struct stat64 st;
  ASSERT_EQ(stat64(at("target").c_str(), &st), 0);
  EXPECT_EQ(m.value().ino(), st.st_ino);
  EXPECT_EQ(m.value().dev(), st.st_dev);
  EXPECT_EQ(m.value().mtime_nsec(), st.st_mtim.tv_nsec);
  // A symbolic link does not add to the link count of its target; a hard link would.
  EXPECT_EQ(m.value().nlink(), 1u);
  // The Linux names, st_atime and the like among them (C macros), as written.
  const fs::Metadata& md = m.value();
  struct Field {
    const char* name;
    // Both sides are brought to one signed 64-bit type, so that signed times and unsigned numbers
    // fit in the same table.
    i64 got, want;
  } fields[] = {
      {"st_atime", md.st_atime(), st.st_atime},         {"st_atime_nsec", md.st_atime_nsec(), st.st_atim.tv_nsec},
      {"st_mtime", md.st_mtime(), st.st_mtime},         {"st_mtime_nsec", md.st_mtime_nsec(), st.st_mtim.tv_nsec},
      {"st_ctime", md.st_ctime(), st.st_ctime},         {"st_ctime_nsec", md.st_ctime_nsec(), st.st_ctim.tv_nsec},
      {"st_ino", i64(md.st_ino()), i64(st.st_ino)},     {"st_size", i64(md.st_size()), st.st_size},
      {"st_mode", i64(md.st_mode()), i64(st.st_mode)},  {"st_nlink", i64(md.st_nlink()), i64(st.st_nlink)},
      {"st_blocks", i64(md.st_blocks()), st.st_blocks}, {"st_blksize", i64(md.st_blksize()), st.st_blksize},
      {"atime", md.atime(), st.st_atim.tv_sec},         {"ctime", md.ctime(), st.st_ctim.tv_sec},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  // The path queries follow the link and answer for the file behind it.
  EXPECT_TRUE(p(at("link")).exists() && p(at("link")).is_file() && !p(at("link")).is_dir());
  EXPECT_TRUE(p(dir).is_dir());
  EXPECT_FALSE(p(at("nothing")).exists());
  // created: a birth time, or the text saying the file system has none.
  auto c = m.value().created();
  // Both outcomes are accepted because a birth time depends on the file system under /tmp. When
  // there is none, the text must be this one.
  if (c.is_err()) {
    EXPECT_EQ(disp(c.error()), "creation time is not available for the filesystem");
  }
  EXPECT_TRUE(m.value().modified().is_ok() && m.value().accessed().is_ok());
}

// Takes the same metadata twice, once through statx and once through the older stat calls, and
// requires identical results. Nothing in the directory changes between the two runs.
TEST_F(Fs, StatxAndTheClassicCallsAgree) {
  put(at("f"), "abc");
  ASSERT_EQ(mkdir(at("d").c_str(), 0755), 0);
  ASSERT_EQ(symlink("f", at("l").c_str()), 0);
  // Turns what the library reports into lines of text. It goes through a followed path, an
  // unfollowed path, an open file and the entries of a directory, since these are separate routes
  // to the metadata.
  auto collect = [&] {
    std::vector<std::string> out;
    for (std::string n : {"f", "d", "l"}) {
      auto m = fs::metadata(p(at(n))).unwrap();
      auto l = fs::symlink_metadata(p(at(n))).unwrap();
      out.push_back(std::to_string(m.ino()) + " " + std::to_string(m.dev()) + " " + std::to_string(m.mode()) +
                    " " + std::to_string(m.size()) + " " + std::to_string(m.mtime()) + "." +
                    std::to_string(m.mtime_nsec()) + " " + std::to_string(l.mode()) + " " +
                    std::to_string(l.blocks()) + " " + std::to_string(l.uid()) + " " + std::to_string(m.nlink()));
    }
    auto f = fs::File::open(p(at("f"))).unwrap();
    out.push_back(std::to_string(f.metadata().unwrap().ino()));
    for (auto e : fs::read_dir(p(dir)).unwrap()) {
      auto entry = static_cast<tarn::std::io::Result<fs::DirEntry>&&>(e).unwrap();
      out.push_back(s(entry.file_name().as_bytes()) + " " + std::to_string(entry.metadata().unwrap().mode()));
    }
    // Directory order is not specified, so the lines are sorted before the two runs are compared.
    std::sort(out.begin(), out.end());
    return out;
  };
  // State 0 means not yet known: the first metadata call finds out, and the state then reads 2 on
  // a kernel that has statx.
  sys_fs::testing::set_statx_state(0);
  auto with_statx = collect();
  EXPECT_EQ(sys_fs::testing::statx_state(), 2);  // this kernel has it
  // State 1 stands for a kernel without statx, so the second run takes the classic calls.
  sys_fs::testing::set_statx_state(1);
  auto classic = collect();
  EXPECT_EQ(with_statx, classic);
  auto c = fs::metadata(p(at("f"))).unwrap().created();
  // The classic calls carry no birth time, so the message speaks of the platform here, not of the
  // file system as in MetadataOfLinkAndTarget.
  ASSERT_TRUE(c.is_err());
  EXPECT_EQ(c.error().kind(), ErrorKind::Other);
  EXPECT_EQ(disp(c.error()), "creation time is not available on this platform currently");
  // Errors stay errors on both paths.
  EXPECT_EQ(fs::metadata(p(at("none"))).error().kind(), ErrorKind::NotFound);
  // With statx taken as present, a missing file must still come back as NotFound and not be
  // mistaken for a missing system call.
  sys_fs::testing::set_statx_state(2);
  EXPECT_EQ(fs::metadata(p(at("none"))).error().kind(), ErrorKind::NotFound);
}

TEST_F(Fs, DeviceNumberEncoding) {
  struct Case {
    // The pairs lie on both sides of the points where the encoding splits the numbers: the low 12
    // bits of the major and the low 8 of the minor sit together, the rest higher up. So 8, 1 gives
    // 0x801, and 0x1000, 0x100 gives 0x100000100000.
    u64 major, minor;
  } cases[] = {{0, 0}, {8, 1}, {259, 3}, {0xFFF, 0xFF}, {0x1000, 0x100}, {0xFFFFF000, 0xFFFFFF00}};
  for (const Case& c : cases) EXPECT_EQ(sys_fs::makedev(c.major, c.minor), makedev(c.major, c.minor));
  auto m = fs::metadata("/dev/null").unwrap();
  EXPECT_TRUE(m.file_type().is_char_device());
  // On Linux /dev/null is character device 1, 3, which encodes as 0x103.
  EXPECT_EQ(m.rdev(), makedev(1, 3));
}

TEST_F(Fs, ReadDirOfAThousandEntries) {
  std::set<std::string> want;
  // Of the thousand names, those ending in 0 are directories, those ending in 1 are dangling
  // links, and the other 800 are empty files. The checks below work the type out again from the
  // number in the name.
  for (int i = 0; i < 1000; ++i) {
    std::string n = "e" + std::to_string(i);
    if (i % 10 == 0)
      ASSERT_EQ(mkdir(at(n).c_str(), 0700), 0);
    else if (i % 10 == 1)
      ASSERT_EQ(symlink("nowhere", at(n).c_str()), 0);
    else
      put(at(n), "");
    want.insert(n);
  }
  std::set<std::string> got;
  auto rd = fs::read_dir(p(dir));
  ASSERT_TRUE(rd.is_ok());
  EXPECT_EQ(dbg(rd.value()), "ReadDir(\"" + dir + "\")");
  for (auto r : rd.value()) {
    ASSERT_TRUE(r.is_ok());
    // The loop variable has a name, so it is cast to an rvalue to move the entry out instead of
    // copying it.
    fs::DirEntry e = static_cast<tarn::std::io::Result<fs::DirEntry>&&>(r).unwrap();
    std::string n = s(e.file_name().as_bytes());
    // The insertion reports false for a name seen before, which catches an entry delivered twice.
    EXPECT_TRUE(got.insert(n).second) << n;
    EXPECT_EQ(s(e.path().as_bytes()), at(n));
    int i = std::stoi(n.substr(1));
    auto t = e.file_type().unwrap();
    EXPECT_EQ(t.is_dir(), i % 10 == 0) << n;
    EXPECT_EQ(t.is_symlink(), i % 10 == 1) << n;
    EXPECT_EQ(t.is_file(), i % 10 > 1) << n;
    // The number stored in the directory record must agree with the one from a separate metadata
    // lookup.
    EXPECT_EQ(e.ino(), e.metadata().unwrap().ino());
    if (i == 5) {
      EXPECT_EQ(dbg(e), "DirEntry(\"" + at(n) + "\")");
    }
  }
  // Equality of the sets also shows that "." and ".." were left out, as either would be a surplus
  // name.
  EXPECT_EQ(got, want);
  // The name e2 ends in 2, so it is a plain file and cannot be opened as a directory.
  EXPECT_EQ(fs::read_dir(p(at("e2"))).error().raw_os_error(), Option<int>(Some(ENOTDIR)));
  // Entries keep their stream alive after the iterator is gone.
  Option<fs::DirEntry> kept;
  {
    fs::ReadDir r = fs::read_dir(p(dir)).unwrap();
    // The first unwrap takes the item out of the Option that marks the end of the stream, the
    // second takes the entry out of its Result.
    kept = Some(r.next().unwrap().unwrap());
  }
  EXPECT_TRUE(kept->metadata().is_ok());
}

// Counts the entries of /proc/self/fd. The descriptor used for this listing is counted as well, so
// the number is meaningful only as a difference between two calls.
int open_fds() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Entries share the directory record, counted in batches: the stream closes
// exactly when the iterator and the last entry are gone, also when the
// iterator was moved or replaced in between.
TEST_F(Fs, ReadDirStreamLivesAsLongAsItsEntries) {
  const int count = 300;
  for (int i = 0; i < count; ++i) put(at("f" + std::to_string(i)), "");
  const int before = open_fds();
  std::vector<fs::DirEntry> kept;
  {
    fs::ReadDir r = fs::read_dir(p(dir)).unwrap();
    for (int i = 0; i < 100; ++i) {
      fs::DirEntry e = r.next().unwrap().unwrap();
      // Keeps 34 entries, those at 0, 3, up to 99. The others die at the end of their turn while
      // the stream is still being read.
      if (i % 3 == 0) kept.push_back(static_cast<fs::DirEntry&&>(e));
    }
    fs::ReadDir moved(static_cast<fs::ReadDir&&>(r));
    int rest = 0;
    while (auto e = moved.next()) rest += e->is_ok();
    // The moved iterator continues where the old one stopped: 300 entries less the 100 already
    // taken.
    EXPECT_EQ(rest, count - 100);
    moved = fs::read_dir(p(dir)).unwrap();
    // Assigning a new stream ended the old iterator, but its 34 kept entries hold the first stream
    // open, so two are open now.
    EXPECT_EQ(open_fds(), before + 2);
    // The single entry kept from the second stream. It must stay last in the vector, since the
    // pop_back below relies on that.
    kept.push_back(moved.next().unwrap().unwrap());
    // A stream whose entries are all gone closes when it is replaced.
    fs::ReadDir other = fs::read_dir(p(dir)).unwrap();
    (void)other.next();
    EXPECT_EQ(open_fds(), before + 3);
    other = fs::read_dir(p(dir)).unwrap();
    // The count stays at three: the new stream adds one, and the replaced one closes because its
    // sole entry was dropped at once.
    EXPECT_EQ(open_fds(), before + 3);
  }
  // Both streams stay open for the entries left, and serve them.
  EXPECT_EQ(open_fds(), before + 2);
  for (const fs::DirEntry& e : kept) EXPECT_TRUE(e.metadata().is_ok());
  // Removes the one entry of the second stream, which closes with it.
  kept.pop_back();
  EXPECT_EQ(open_fds(), before + 1);
  // Leaves one of the 34 entries of the first stream, and that one is enough to keep it open.
  kept.erase(kept.begin() + 1, kept.end());
  EXPECT_TRUE(kept[0].metadata().unwrap().is_file());
  kept.clear();
  EXPECT_EQ(open_fds(), before);
}

// A stream that fails is reported once through the loop, which then ends.
TEST_F(Fs, ReadDirErrorEndsTheLoop) {
  put(at("plain"), "x");
  fs::ReadDir rd = fs::read_dir(p(dir)).unwrap();
  // The stream's descriptor is the newest one naming the directory; a file
  // put in its place makes the first read fail.
  int stream_fd = -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // The listing's own descriptor leads to the directory in /proc, so it does not match. The
    // error code overload keeps a link that cannot be read from throwing.
    if (std::filesystem::read_symlink(e.path(), ec) == dir)
      stream_fd = std::max(stream_fd, std::stoi(e.path().filename()));
  }
  ASSERT_GE(stream_fd, 0);
  int f = open(at("plain").c_str(), O_RDONLY | O_CLOEXEC);
  // Puts the plain file under the number the iterator still uses and closes the directory behind
  // it. The iterator remains the owner of that number, so the test closes just the spare
  // descriptor f.
  ASSERT_EQ(dup2(f, stream_fd), stream_fd);
  close(f);
  std::vector<std::string> items;
  for (auto r : rd) items.push_back(r.is_ok() ? "entry" : "error " + std::to_string(*r.error().raw_os_error()));
  // Reading directory entries from a regular file fails with ENOTDIR. Exactly one item proves both
  // that the error is delivered and that the loop does not repeat it.
  EXPECT_EQ(items, std::vector<std::string>{"error " + std::to_string(ENOTDIR)});
}

// Names of every length around the inline limit and the record sizes the
// kernel uses (24, 32, 40 bytes), with bytes of every kind.
TEST_F(Fs, DirEntryNamesOfEveryLength) {
  std::set<std::string> want;
  for (int n = 1; n <= 40; ++n) {
    std::string name;
    // The starting point shifts with the length, so the special bytes land in different places:
    // length 3 gives 0xFF, "-", 0x80. Neither a slash nor a NUL is in the set, since a file name
    // may hold neither.
    for (int i = 0; i < n; ++i) name += static_cast<char>("aZ9\xff-\x80_~"[(i + n) % 8]);
    put(at(name), "");
    want.insert(name);
  }
  std::set<std::string> got;
  for (auto r : fs::read_dir(p(dir)).unwrap()) {
    fs::DirEntry e = r.unwrap();
    std::string name = s(e.file_name().as_bytes());
    got.insert(name);
    EXPECT_EQ(s(e.path().as_bytes()), at(name));
    EXPECT_EQ(s(tarn::std::sys_common::Inner::as_inner(e).name_bytes()), name);
    // Building a string from the bare pointer stops at the first NUL, so this checks that the
    // stored name is terminated, while the line above checks its stored length.
    EXPECT_EQ(std::string(tarn::std::sys_common::Inner::as_inner(e).name_ptr()), name);
  }
  EXPECT_EQ(got, want);
  // A record whose name runs past its stated length is read up to its
  // terminator all the same.
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  // The stream is handed to the shared record, so the test does not call closedir on it.
  auto inner = tarn::Arc<sys_fs::InnerReadDir>::new_(d, PathBuf::from(p(dir)));
  for (unsigned short reclen : {24, 32}) {
    struct dirent64 rec;
    // Filling with a nonzero byte makes sure that nothing after the terminator is zero by luck, as
    // a length worked out from zero padding would then come out right by accident.
    memset(&rec, 0x55, sizeof rec);
    // The name has 22 bytes and a terminator. On 64-bit Linux it starts at offset 19 of the
    // record, so it ends at 42, beyond both stated lengths.
    strcpy(rec.d_name, "a-name-of-twenty-bytes");
    rec.d_reclen = reclen;
    EXPECT_EQ(s(sys_fs::DirEntry(rec, inner.clone()).name_bytes()), "a-name-of-twenty-bytes") << reclen;
    // This name ends at offset 22 and fits in both lengths. Remains of the longer name follow its
    // terminator and must not be read as part of it.
    strcpy(rec.d_name, "ab");
    EXPECT_EQ(s(sys_fs::DirEntry(rec, inner.clone()).name_bytes()), "ab") << reclen;
  }
}

TEST_F(Fs, DirEntryNamesAndUnknownTypes) {
  // Names of every length up to the longest, kept inline or on the heap.
  std::set<std::string> want;
  // The longest, 255, is the limit Linux sets for one file name.
  for (size_t n : {1, 30, 31, 32, 100, 255}) {
    std::string name(n, 'n');
    // The first letter varies with the length: 255 % 26 is 21, so that name begins with "v".
    name[0] = static_cast<char>('a' + n % 26);
    put(at(name), "");
    want.insert(name);
  }
  std::set<std::string> got;
  for (auto r : fs::read_dir(p(dir)).unwrap()) {
    fs::DirEntry e = static_cast<tarn::std::io::Result<fs::DirEntry>&&>(r).unwrap();
    got.insert(s(e.file_name().as_bytes()));
    EXPECT_TRUE(e.metadata().unwrap().is_file());
  }
  EXPECT_EQ(got, want);
  // The obvious code: a named result unwrapped into a copy. Copies, short
  // and long names alike, keep the stream and its root after the iterator.
  std::vector<fs::DirEntry> kept;
  for (auto r : fs::read_dir(p(dir)).value()) {
    auto e = r.unwrap();
    // Copy construction first, then assignment over an entry that already shares the same stream:
    // the count of users must come out right in both cases.
    fs::DirEntry again = e;
    again = e;
    kept.push_back(again);
  }
  std::set<std::string> copied;
  // The iterator is gone by now, so the path and the metadata have to come from what the copies
  // hold.
  for (const fs::DirEntry& e : kept) {
    std::string name = s(e.file_name().as_bytes());
    copied.insert(name);
    EXPECT_EQ(s(e.path().as_bytes()), at(name));
    EXPECT_TRUE(e.metadata().unwrap().is_file()) << name;
  }
  EXPECT_EQ(copied, want);
  // A stream without d_type: the type comes from the entry's own metadata.
  ASSERT_EQ(mkdir(at("sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", at("ln").c_str()), 0);
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  auto inner = tarn::Arc<sys_fs::InnerReadDir>::new_(d, PathBuf::from(p(dir)));
  struct Case {
    const char* name;
    bool is_dir, is_symlink;
  } cases[] = {{"sub", true, false}, {"ln", false, true}};
  for (const Case& c : cases) {
    struct dirent64 rec;
    memset(&rec, 0, sizeof rec);
    strcpy(rec.d_name, c.name);
    // Some file systems do not fill in the type, and this value tells the library so.
    rec.d_type = DT_UNKNOWN;
    sys_fs::DirEntry e(rec, inner.clone());
    auto t = e.file_type();
    ASSERT_TRUE(t.is_ok()) << c.name;
    EXPECT_EQ(t.value().is_dir(), c.is_dir) << c.name;
    // The link "ln" leads to a directory yet must be reported as a link, so the fallback lookup
    // may not follow it.
    EXPECT_EQ(t.value().is_symlink(), c.is_symlink) << c.name;
  }
  struct dirent64 gone;
  // On Linux DT_UNKNOWN is 0, so a zeroed record also asks for the lookup. That lookup fails
  // because no such name is in the directory.
  memset(&gone, 0, sizeof gone);
  strcpy(gone.d_name, "vanished");
  EXPECT_EQ(sys_fs::DirEntry(gone, inner.clone()).file_type().error().kind(), ErrorKind::NotFound);
}

TEST_F(Fs, CreateDirAll) {
  // The empty path has nothing to create and counts as success.
  EXPECT_TRUE(fs::create_dir_all("").is_ok());
  EXPECT_TRUE(fs::create_dir_all(p(at("a/b/c/"))).is_ok());
  EXPECT_TRUE(p(at("a/b/c")).is_dir());
  // A directory that is already there is success for create_dir_all, whereas create_dir further
  // down reports AlreadyExists for it.
  EXPECT_TRUE(fs::create_dir_all(p(at("a/b"))).is_ok());
  put(at("file"), "");
  // A plain file in the middle of the path gives ENOTDIR. As the last component it gives
  // AlreadyExists, since the name is taken by something that is not a directory.
  auto e = fs::create_dir_all(p(at("file/x/y")));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().raw_os_error(), Option<int>(Some(ENOTDIR)));
  EXPECT_EQ(fs::create_dir_all(p(at("file"))).error().kind(), ErrorKind::AlreadyExists);
  EXPECT_EQ(fs::create_dir(p(at("a"))).error().kind(), ErrorKind::AlreadyExists);
  ASSERT_TRUE(fs::DirBuilder().mode(0700).create(p(at("m"))).is_ok());
  EXPECT_EQ(fs::metadata(p(at("m"))).unwrap().permissions().mode() & 0777, 0700u);
  // The default mode prints in decimal: 511 is octal 0777.
  EXPECT_EQ(dbg(fs::DirBuilder().recursive(true)), "DirBuilder { inner: DirBuilder { mode: 511 }, recursive: true }");
}

TEST_F(Fs, RemoveDirAll) {
  // A link to a directory, given as the root, goes alone.
  ASSERT_EQ(mkdir(at("real").c_str(), 0700), 0);
  put(at("real/keep"), "k");
  ASSERT_EQ(symlink(at("real").c_str(), at("link").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all(p(at("link"))).is_ok());
  // Asks about the link itself, so that a link left behind would be noticed even if its target
  // were gone.
  EXPECT_FALSE(p(at("link")).symlink_metadata().is_ok());
  EXPECT_EQ(slurp(at("real/keep")), "k");
  // Links inside the tree are removed as links.
  ASSERT_TRUE(fs::create_dir_all(p(at("tree/a/b/c"))).is_ok());
  put(at("tree/a/f"), "");
  put(at("tree/a/b/c/g"), "");
  ASSERT_EQ(symlink(at("real").c_str(), at("tree/a/b/out").c_str()), 0);
  ASSERT_EQ(symlink("missing", at("tree/dangling").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all(p(at("tree"))).is_ok());
  EXPECT_FALSE(p(at("tree")).exists());
  EXPECT_EQ(slurp(at("real/keep")), "k");
  EXPECT_EQ(fs::remove_dir_all(p(at("tree"))).error().kind(), ErrorKind::NotFound);
  put(at("plain"), "");
  EXPECT_EQ(fs::remove_dir_all(p(at("plain"))).error().raw_os_error(), Option<int>(Some(ENOTDIR)));
  // The first error stops the walk and is returned.
  ASSERT_TRUE(fs::create_dir_all(p(at("locked/inner"))).is_ok());
  put(at("locked/inner/x"), "");
  // Without write permission on "inner" the file in it cannot be unlinked, so the walk fails at
  // the deepest level.
  ASSERT_EQ(chmod(at("locked/inner").c_str(), 0500), 0);
  // Root is not held back by permission bits, so the removal would succeed and the checks would
  // not apply.
  if (geteuid() != 0) {
    auto e = fs::remove_dir_all(p(at("locked")));
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(e.error().kind(), ErrorKind::PermissionDenied);
    EXPECT_TRUE(p(at("locked/inner/x")).exists());
  }
  // Gives the permission back so that TearDown can clear the directory.
  chmod(at("locked/inner").c_str(), 0700);
  // The order matters: the directory still holds "keep" and is refused, then the file goes, then
  // the empty directory can go.
  EXPECT_TRUE(fs::remove_dir(p(at("real"))).is_err());
  EXPECT_TRUE(fs::remove_file(p(at("real/keep"))).is_ok());
  EXPECT_TRUE(fs::remove_dir(p(at("real"))).is_ok());
}

// Creates a file relative to an open directory and reports whether that worked. The name may
// contain a subdirectory, as in "b0/f1".
bool touch_at(int dir, const char* name) {
  int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  if (fd != -1) close(fd);
  return fd != -1;
}

// A chain of `depth` directories "d" below `base`, made by descriptor since
// its path is far longer than the system takes; a file at the bottom. With
// `bushy`, every level also holds files and empty directories beside "d",
// and the bottom a few directories of files.
bool make_chain(const std::string& base, int depth, bool bushy = false) {
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < depth && fd != -1; ++i) {
    bool ok = mkdirat(fd, "d", 0700) == 0;
    if (bushy) ok = ok && touch_at(fd, "f1") && mkdirat(fd, "e", 0700) == 0 && touch_at(fd, "f2");
    int next = ok ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    // The parent is closed as soon as the child has been opened, so building the chain needs no
    // more than two descriptors whatever the depth. A failed step leaves -1, which ends the loop
    // and makes the function return false.
    close(fd);
    fd = next;
  }
  bool ok = fd != -1 && touch_at(fd, "leaf");
  // Six directories, b0 to b5, with four files apiece; the first failure stops both loops.
  for (int i = 0; bushy && ok && i < 6; ++i) {
    std::string sub = "b" + std::to_string(i);
    ok = mkdirat(fd, sub.c_str(), 0700) == 0;
    for (int j = 0; ok && j < 4; ++j) ok = touch_at(fd, (sub + "/f" + std::to_string(j)).c_str());
  }
  if (fd != -1) close(fd);
  return ok;
}

// The descriptor limit for the life of one test.
struct FdLimit {
  rlimit saved{};
  bool ok = false;
  explicit FdLimit(rlim_t soft) {
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0) return;
    rlimit want = saved;
    want.rlim_cur = soft;
    // The hard limit is left alone unless it lies below the wanted soft one, because raising it
    // takes privilege. When that is refused, ok stays false.
    if (want.rlim_max != RLIM_INFINITY && want.rlim_max < soft) want.rlim_max = soft;
    ok = setrlimit(RLIMIT_NOFILE, &want) == 0;
  }
  ~FdLimit() {
    // Restores the old limits only if they were changed, so a failed constructor has nothing to
    // undo.
    if (ok) setrlimit(RLIMIT_NOFILE, &saved);
  }
};

// Starts at 2 so that the standard streams count even when closed. The limit applies to descriptor
// numbers, not to how many are open, so the highest number is what a caller needs.
int highest_open_fd() {
  int top = 2;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) top = std::max(top, std::stoi(e.path().filename()));
  return top;
}

// Removes 10000 nested directories from a thread with a 2 MiB stack. That leaves about 209 bytes
// of stack a level, so a walk that recursed once per level would hardly fit.
TEST_F(Fs, RemoveDirAllOfADeepTreeOnASmallStack) {
  const int depth = 10000;
  // The walk holds descriptors while it goes down, so the limit is the depth plus 256 for the rest
  // of the process. Declared before the cleanup object, it is destroyed after it, and the cleanup
  // still runs under the raised limit.
  FdLimit limit(depth + 256);
  if (!limit.ok) GTEST_SKIP() << "cannot raise the descriptor limit";
  // On a memory file system when there is one: ten thousand directories
  // are slow to remove from a busy disk.
  char shm[] = "/dev/shm/tarn_fs_deep_XXXXXX";
  std::string base = mkdtemp(shm) != nullptr ? std::string(shm) : dir;
  struct Cleanup {
    std::string base, dir;
    ~Cleanup() {
      // When no memory file system was available, base is the fixture's own directory, which
      // TearDown removes.
      if (base != dir) (void)std::system(("rm -rf " + base).c_str());
    }
  } cleanup{base, dir};
  std::string root = base + "/deep";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  ASSERT_TRUE(make_chain(root, depth));
  auto h = tarn::std::thread::Builder()
               .stack_size(usize(2) << 20)
               .spawn([root] {
                 auto r = fs::remove_dir_all(p(root));
                 return r.is_ok() ? std::string("ok") : disp(r.error());
               })
               .unwrap();
  auto r = h.join();
  // Concerns the thread, which must have ended normally; the outcome of the removal itself is in
  // the string checked next.
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), "ok");
  EXPECT_FALSE(p(root).symlink_metadata().is_ok());
}

TEST_F(Fs, RemoveDirAllOutOfDescriptorsIsAnError) {
  ASSERT_EQ(mkdir(at("deep").c_str(), 0700), 0);
  ASSERT_TRUE(make_chain(at("deep"), 300, true));
  {
    // Descriptor numbers must stay below the limit: with 5 as the highest open one the limit is
    // 45, and 6 to 44 leave 39 to use, far fewer than the 300 levels.
    FdLimit limit(highest_open_fd() + 40);
    ASSERT_TRUE(limit.ok);
    auto r = fs::remove_dir_all(p(at("deep")));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().raw_os_error(), Option<int>(Some(EMFILE)));
  }
  // Nothing half-done stands in the way of a second attempt.
  EXPECT_TRUE(p(at("deep")).is_dir());
  // The block has ended and the old limit is back, so the same call can now finish the job.
  EXPECT_TRUE(fs::remove_dir_all(p(at("deep"))).is_ok());
  EXPECT_FALSE(p(at("deep")).exists());
}

TEST_F(Fs, CopyRefusesFifosAndDevicesWithoutBlocking) {
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  for (std::string from : {at("fifo"), std::string("/dev/zero")}) {
    std::string to = at("out");
    // The copy runs on another thread so that one that hangs shows up as a timeout instead of
    // stopping the whole test program.
    auto done = std::async(std::launch::async, [&] {
      auto r = fs::copy(p(from), p(to));
      return r.is_ok() ? std::string("copied") : disp(r.error()) + " " + std::to_string(int(r.error().kind()));
    });
    bool in_time = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!in_time) {
      // Release an open waiting for a writer, so that the test ends.
      int w = open(from.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (w != -1) close(w);
    }
    // Must come after the release above, as get() waits for the copy to return.
    std::string got = done.get();
    EXPECT_TRUE(in_time) << from;
    EXPECT_EQ(got, "the source path is not an existing regular file " + std::to_string(int(ErrorKind::InvalidInput)))
        << from;
    // The source is refused before the destination has been created.
    EXPECT_FALSE(p(to).symlink_metadata().is_ok()) << from;
  }
}

TEST_F(Fs, Copy) {
  std::string data(300000, '\0');
  // The value is cut to one byte: i = 37 gives 259, stored as 3.
  for (usize i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  put(at("src"), data);
  ASSERT_EQ(chmod(at("src").c_str(), 0640), 0);
  // Runs the same copy through the kernel's copy calls and through the generic loop; both must
  // give the same bytes, count and mode.
  for (bool kernel : {true, false}) {
    sys_fs::testing::set_kernel_copy(kernel);
    std::string dst = at(kernel ? "dk" : "dg");
    put(dst, "previous, longer than nothing");
    // Differs from the source's 0640, so the check below shows that the mode is carried over to a
    // file that already existed.
    ASSERT_EQ(chmod(dst.c_str(), 0600), 0);
    auto n = fs::copy(p(at("src")), p(dst));
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(n.value(), data.size());
    EXPECT_EQ(slurp(dst), data);
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << kernel;
  }
  sys_fs::testing::set_kernel_copy(true);
  // The kernel reports no size for /proc files: the generic copy takes over.
  auto n = fs::copy("/proc/self/status", p(at("status")));
  ASSERT_TRUE(n.is_ok());
  EXPECT_GT(n.value(), 0u);
  EXPECT_EQ(slurp(at("status")).substr(0, 5), "Name:");
  auto e = fs::copy(p(dir), p(at("x")));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(disp(e.error()), "the source path is not an existing regular file");
  // Onto itself, by its name or through a hard link: refused, nothing lost.
  ASSERT_EQ(link(at("src").c_str(), at("hard").c_str()), 0);
  // Three ways to reach the same file. "hard" has another name and "./src" another spelling, so
  // comparing path texts would miss them.
  for (const char* same : {"src", "hard", "./src"}) {
    auto r = fs::copy(p(at("src")), p(dir + "/" + same));
    ASSERT_TRUE(r.is_err()) << same;
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(disp(r.error()), "the source and destination are the same file");
    // The refusal has to come before the destination is truncated, since that would empty the
    // source too.
    EXPECT_EQ(slurp(at("src")), data) << same;
  }
  // Onto a pipe-like destination: its own permissions stay.
  EXPECT_EQ(fs::copy(p(at("src")), "/dev/null").value(), data.size());
}

TEST_F(Fs, LinksRenameCanonicalize) {
  // readlink cuts a long text without an error, so a text that just fills a buffer looks the same
  // as one that was cut. Lengths of 256 and 1000 test that the reader goes on until it has the
  // whole.
  std::string text(256, 'x');
  ASSERT_TRUE(fs::soft_link(p(text), p(at("l256"))).is_ok());
  EXPECT_EQ(s(fs::read_link(p(at("l256"))).unwrap().as_bytes()), text);
  std::string longer(1000, 'y');
  ASSERT_TRUE(fs::soft_link(p(longer), p(at("l1000"))).is_ok());
  auto r = fs::read_link(p(at("l1000"))).unwrap();
  EXPECT_EQ(s(r.as_bytes()), longer);
  // The spare room from growing the buffer has been given back.
  EXPECT_EQ(r.capacity(), longer.size());
  EXPECT_EQ(fs::read_link(p(dir)).error().kind(), ErrorKind::InvalidInput);  // EINVAL: not a link
  // A hard link to a link links the link itself.
  ASSERT_TRUE(fs::hard_link(p(at("l256")), p(at("hl"))).is_ok());
  // The new name reads back as a link with the same text, although the target does not exist.
  EXPECT_EQ(s(fs::read_link(p(at("hl"))).unwrap().as_bytes()), text);
  put(at("a"), "A");
  ASSERT_TRUE(fs::rename(p(at("a")), p(at("b"))).is_ok());
  EXPECT_EQ(slurp(at("b")), "A");
  EXPECT_EQ(fs::rename(p(at("a")), p(at("c"))).error().kind(), ErrorKind::NotFound);
  ASSERT_TRUE(fs::create_dir(p(at("sub"))).is_ok());
  auto c = fs::canonicalize(p(at("sub/../sub/./../b")));
  // Compares with the C library's answer instead of the path at("b"), as /tmp may itself be a
  // link. realpath allocates the result, hence the free below.
  char* real = realpath(at("b").c_str(), nullptr);
  EXPECT_EQ(s(c.unwrap().as_bytes()), real);
  free(real);
  EXPECT_EQ(fs::canonicalize(p(at("none"))).error().kind(), ErrorKind::NotFound);
}

TEST_F(Fs, Permissions) {
  put(at("f"), "");
  auto perm = fs::metadata(p(at("f"))).unwrap().permissions();
  // Changes the value in memory; the file keeps its mode until set_permissions is called.
  perm.set_mode(0644);
  EXPECT_FALSE(perm.readonly());
  perm.set_readonly(true);
  // Read-only clears the three write bits: 0644 becomes 0444.
  EXPECT_EQ(perm.mode(), 0444u);
  EXPECT_TRUE(perm.readonly());
  ASSERT_TRUE(fs::set_permissions(p(at("f")), perm).is_ok());
  EXPECT_EQ(fs::metadata(p(at("f"))).unwrap().mode() & 0777, 0444u);
  perm.set_readonly(false);
  // Undoing it sets the three write bits together, so the result is 0666 and not the 0644 from
  // before.
  EXPECT_EQ(perm.mode(), 0666u);
  auto f = fs::File::open(p(at("f"))).unwrap();
  // Goes through the open file instead of the path. Opening for reading is enough, since changing
  // the mode depends on owning the file.
  ASSERT_TRUE(f.set_permissions(fs::Permissions::from_mode(0600)).is_ok());
  EXPECT_EQ(f.metadata().unwrap().permissions().mode() & 0777, 0600u);
  // Octal 0100644 prints in decimal: 32768 for the regular file type plus 420 for 0644.
  EXPECT_EQ(dbg(fs::Permissions::from_mode(0100644)), "Permissions(FilePermissions { mode: 33188 })");
}

TEST_F(Fs, DebugForms) {
  auto f = fs::OpenOptions().read(true).write(true).create(true).open(p(at("d"))).unwrap();
  EXPECT_EQ(dbg(f), "File { fd: " + std::to_string(f.as_raw_fd()) + ", path: \"" + at("d") +
                          "\", read: true, write: true }");
  auto r = fs::File::open(p(at("d"))).unwrap();
  EXPECT_EQ(dbg(r), "File { fd: " + std::to_string(r.as_raw_fd()) + ", path: \"" + at("d") +
                          "\", read: true, write: false }");
  // The mode is printed in decimal here too: 384 is octal 0600.
  EXPECT_EQ(dbg(fs::OpenOptions().append(true).mode(0600).custom_flags(O_NOFOLLOW)),
            "OpenOptions(OpenOptions { read: false, write: false, append: true, truncate: false, create: false, "
            "create_new: false, custom_flags: " +
                std::to_string(O_NOFOLLOW) + ", mode: 384 })");
  auto m = f.metadata().unwrap();
  EXPECT_EQ(dbg(m.file_type()), "FileType(FileType { mode: " + std::to_string(m.mode()) + " })");
  std::string md = dbg(m);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix. The
  // times and the mode vary from run to run, so the rest is checked in pieces.
  EXPECT_EQ(md.rfind("Metadata { file_type: FileType(FileType { mode: ", 0), 0u) << md;
  EXPECT_NE(md.find(", is_dir: false, is_file: true, permissions: Permissions(FilePermissions { mode: "),
            std::string::npos)
      << md;
  EXPECT_NE(md.find(", modified: Ok("), std::string::npos) << md;
  EXPECT_NE(md.find(", created: "), std::string::npos) << md;
}

}  // namespace
