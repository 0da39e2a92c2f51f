// The short Unix names, used as programs write them.
#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tarn/std.hpp"

namespace {

namespace ux = tarn::os::unix;

// Two checks on the short Unix names against the live system. The first builds a socket pair
// inside a fresh temporary directory, moves a few bytes through it and compares the peer's
// credentials with this process. The second compares the reported glibc version with the C
// library's own answer.
TEST(OsUnix, SocketsCompileAndWork) {
  char tmpl[] = "/tmp/tarn_os_unix_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // Runs after mkdtemp, which writes the real directory name over the X's. The length leaves out
  // the closing NUL, so it does not end up in the path.
  tarn::PathBuf at = tarn::Path::from_bytes(tarn::Bytes(reinterpret_cast<const tarn::u8*>(tmpl), sizeof tmpl - 1)).join("sock");
  ux::UnixListener l = ux::UnixListener::bind(at).unwrap();
  ux::UnixStream c = ux::UnixStream::connect(at).unwrap();
  auto [s, from] = l.accept().unwrap();
  ux::SocketAddr mine = l.local_addr().unwrap();
  EXPECT_TRUE(mine.as_pathname().is_some());
  (void)from;
  ux::UCred cred = s.peer_cred().unwrap();
  EXPECT_EQ(cred.uid, getuid());
  EXPECT_EQ(cred.pid, tarn::Some(static_cast<tarn::i32>(getpid())));
  ASSERT_TRUE(c.write_all(tarn::Str("hi").as_bytes()).is_ok());
  tarn::u8 buf[2];
  ASSERT_TRUE(s.read_exact(tarn::Slice<tarn::u8>(buf, 2)).is_ok());
  EXPECT_EQ(buf[0], 'h');
  auto [a, b] = tarn::os::unix::net::UnixDatagram::pair().unwrap();
  EXPECT_EQ(a.send(tarn::Str("x").as_bytes()).unwrap(), 1u);
  EXPECT_EQ(b.recv(tarn::Slice<tarn::u8>(buf, 2)).unwrap(), 1u);
  (void)std::system((std::string("rm -rf ") + tmpl).c_str());
}

TEST(OsUnix, GlibcVersionIsTheRunningOne) {
  tarn::Option<ux::GlibcVersion> v = tarn::os::unix_::glibc_version();
  ASSERT_TRUE(v.is_some());
  std::string want = gnu_get_libc_version();
  // The search starts at index 2 to pass the first dot: "2.35" is kept whole, "2.35.1" would
  // become "2.35".
  EXPECT_EQ(std::to_string(v->major) + "." + std::to_string(v->minor), want.substr(0, want.find('.', 2)));
}

}  // namespace
