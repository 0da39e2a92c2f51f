// Unix-domain sockets: the path-to-address rules and their length
// boundaries, the three address kinds and their Debug forms, stream echo
// through a pair and through a listener in a temporary directory, peer
// credentials, datagrams from unnamed senders, close-on-exec.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

namespace io = tarn::std::io;
namespace unet = tarn::std::sys::unix_::ext::net;
using tarn::Duration;
using tarn::std::net::Shutdown;
using tarn::std::path::Path;
using unet::SocketAddr;
using unet::UnixDatagram;
using unet::UnixListener;
using unet::UnixStream;

namespace {

// Exercises Unix-domain sockets against the running kernel, from building an address out of a path
// to moving bytes and datagrams between sockets. Small helpers turn strings into byte views and
// paths, count open descriptors and provide a temporary directory for socket files. The address
// tests work on hand-filled `sockaddr_un` records, while the socket tests compare what the library
// reports with what the kernel stored. Most socket tests play both ends in one thread, relying on
// kernel queues; the listener echo needs a second thread.
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
Bytes B(const char* s) { return Bytes(reinterpret_cast<const u8*>(s), std::strlen(s)); }
// The length comes from the string, not from a terminator, so null bytes inside survive and reach
// the path checks. `B` stops at the first null.
Path P(const std::string& s) { return Path::from_bytes(Bytes(reinterpret_cast<const u8*>(s.data()), s.size())); }
// `F_GETFD` fails on a number that is not open, so each success counts one descriptor. Numbers
// from 1024 up are not looked at; the result is meant for comparing before and after.
int open_descriptors() {
  int n = 0;
  for (int fd = 0; fd < 1024; ++fd) n += ::fcntl(fd, F_GETFD) != -1;
  return n;
}

// A fresh directory, removed with what is left in it.
struct TempDir {
  std::string path;
  TempDir() {
    // A writable array, because `mkdtemp` replaces the X's in place; the finished name is copied
    // to `path` afterwards.
    char tmpl[] = "/tmp/tarn-unix-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    path = tmpl;
  }
  // Tests declare their `TempDir` before any socket, so the sockets are destroyed first and the
  // directory goes last.
  ~TempDir() { (void)std::system(("rm -rf " + path).c_str()); }
  std::string file(const char* name) const { return path + "/" + name; }
};

TEST(UnixAddr, PathLengthRules) {
  struct {
    usize len;
    bool ok;
    // Two bytes of family, the path and one terminator: 107 gives 2 + 107 + 1 = 110. The empty
    // path is the family alone, 2. At 108 the path would fill `sun_path` and leave no place for
    // the terminator.
    unsigned addr_len;
  } cases[] = {{0, true, 2}, {1, true, 4}, {107, true, 110}, {108, false, 0}, {200, false, 0}};
  for (auto& c : cases) {
    std::string p(c.len, 'a');
    auto r = unet::sockaddr_un_from(P(p));
    ASSERT_EQ(r.is_ok(), c.ok) << c.len;
    if (c.ok) {
      EXPECT_EQ(r.value().len, c.addr_len);
      EXPECT_EQ(r.value().addr.sun_family, AF_UNIX);
      EXPECT_EQ(r.value().addr.sun_path[c.len], 0);  // terminated
    } else {
      EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput);
      EXPECT_EQ(disp(r.error()), "path must be shorter than SUN_LEN");
    }
  }
  // Every literal is four bytes long, and the explicit 4 keeps its null. Start, middle and end are
  // all refused, so a path cannot be used to spell an abstract name.
  for (const char* nul : {"\0abc", "ab\0c", "abc\0"}) {
    auto r = unet::sockaddr_un_from(P(std::string(nul, 4)));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(disp(r.error()), "paths may not contain interior null bytes");
  }
}

TEST(UnixAddr, KindsAndDebugForms) {
  sockaddr_un raw{};
  raw.sun_family = AF_UNIX;
  // Seven bytes copy the terminator too, and the length 9 below is 2 + 7. The terminator must not
  // show up in the reported path.
  std::memcpy(raw.sun_path, "/tmp/s", 7);
  SocketAddr path = SocketAddr::from_parts(raw, 9).unwrap();
  EXPECT_EQ(path.kind(), SocketAddr::AddressKind::Pathname);
  ASSERT_TRUE(path.as_pathname().is_some());
  EXPECT_EQ(path.as_pathname()->as_bytes(), B("/tmp/s"));
  EXPECT_EQ(dbg(path), "\"/tmp/s\" (pathname)");

  sockaddr_un abs{};
  abs.sun_family = AF_UNIX;
  // Byte 0 stays zero, which marks an abstract name. The length 5 is the family (2), that zero and
  // two name bytes, the second of them unprintable so that the Debug form has to escape it.
  abs.sun_path[1] = 'a';
  abs.sun_path[2] = 1;
  SocketAddr a = SocketAddr::from_parts(abs, 5).unwrap();
  EXPECT_EQ(a.kind(), SocketAddr::AddressKind::Abstract);
  EXPECT_TRUE(a.as_pathname().is_none());
  EXPECT_EQ(dbg(a), "\"a\\x01\" (abstract)");

  sockaddr_un zeroed{};
  SocketAddr unnamed = SocketAddr::from_parts(zeroed, 0).unwrap();  // family not looked at
  EXPECT_TRUE(unnamed.is_unnamed());
  // The length 0 passed in comes back as 2, the size of the family field alone.
  EXPECT_EQ(unnamed.len(), 2u);
  EXPECT_EQ(dbg(unnamed), "(unnamed)");

  sockaddr_un inet{};
  inet.sun_family = AF_INET;
  auto bad = SocketAddr::from_parts(inet, 16);
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(disp(bad.error()), "file descriptor did not correspond to a Unix socket");

  // Tab, both quotes and the backslash get a backslash form, 0x7f gets a hex form, and the
  // surrounding quotes belong to the output.
  unet::AsciiEscaped esc{B("\t\"\\'\x7f")};
  EXPECT_EQ(disp(esc), "\"\\t\\\"\\\\\\'\\x7f\"");
}

TEST(UnixAddr, TooLongPathLeavesNoSocketOpen) {
  // The count must match after all three refusals, whether a call checks the path before it opens
  // a socket or closes the socket on failure.
  int before = open_descriptors();
  std::string p(108, 'x');
  auto l = UnixListener::bind(P(p));
  ASSERT_TRUE(l.is_err());
  EXPECT_EQ(disp(l.error()), "path must be shorter than SUN_LEN");
  auto c = UnixStream::connect(P(std::string("a\0b", 3)));
  ASSERT_TRUE(c.is_err());
  EXPECT_EQ(disp(c.error()), "paths may not contain interior null bytes");
  EXPECT_TRUE(UnixDatagram::bind(P(p)).is_err());
  EXPECT_EQ(open_descriptors(), before);
}

TEST(UnixStream, PairEchoCredentialsAndDebug) {
  auto p = UnixStream::pair().unwrap();
  UnixStream& a = p.first;
  UnixStream& b = p.second;
  a.write_all(B("hello")).unwrap();
  u8 buf[16];
  // Peeking leaves the bytes queued, so the `read_exact` below gets the same five.
  EXPECT_EQ(b.peek(Slice<u8>(buf)).unwrap(), 5u);
  b.read_exact(Slice<u8>(buf, 5)).unwrap();
  EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
  io::IoSlice parts[] = {io::IoSlice(B("ab")), io::IoSlice(B("c"))};
  EXPECT_EQ(b.write_vectored(Slice<const io::IoSlice>(parts)).unwrap(), 3u);
  // A stream keeps no boundaries between parts: "ab" and "c" arrive as three bytes and are split 1
  // + 2. The two targets lie next to each other in `buf`, so it can be compared as one "abc".
  io::IoSliceMut into[] = {io::IoSliceMut(Slice<u8>(buf, 1)), io::IoSliceMut(Slice<u8>(buf + 1, 2))};
  EXPECT_EQ(a.read_vectored(Slice<io::IoSliceMut>(into)).unwrap(), 3u);
  EXPECT_EQ(std::memcmp(buf, "abc", 3), 0);

  // Both ends were made by this process, so the peer's credentials are our own.
  auto cred = a.peer_cred().unwrap();
  EXPECT_EQ(cred.uid, ::getuid());
  EXPECT_EQ(cred.gid, ::getgid());
  EXPECT_TRUE(cred.pid == Some(static_cast<tarn::i32>(::getpid())));
  EXPECT_EQ(dbg(cred), "UCred { uid: " + std::to_string(::getuid()) + ", gid: " +
                           std::to_string(::getgid()) + ", pid: Some(" + std::to_string(::getpid()) + ") }");

  EXPECT_TRUE(a.local_addr().unwrap().is_unnamed());
  EXPECT_EQ(dbg(a), "UnixStream { fd: " + std::to_string(a.as_raw_fd()) + ", local: (unnamed), peer: (unnamed) }");

  // Closing one direction gives the peer end of stream, a read of 0 and not an error, once the
  // queue is empty.
  a.shutdown(Shutdown::Write).unwrap();
  EXPECT_EQ(b.read(Slice<u8>(buf)).unwrap(), 0u);
  EXPECT_TRUE(a.take_error().unwrap().is_none());
}

TEST(UnixStream, TimeoutsAndAGonePeer) {
  auto p = UnixStream::pair().unwrap();
  // To the kernel a zero timeout means waiting for ever, so it is refused rather than passed on.
  auto zero = p.first.set_read_timeout(Some(Duration::zero()));
  ASSERT_TRUE(zero.is_err());
  EXPECT_EQ(disp(zero.error()), "cannot set a 0 duration timeout");
  EXPECT_TRUE(p.first.read_timeout().unwrap().is_none());  // unchanged
  p.first.set_read_timeout(Some(Duration::from_millis(2))).unwrap();
  // The kernel keeps timeouts in timer ticks and may round 2 ms, so only its presence is checked;
  // a whole second is compared exactly below.
  EXPECT_TRUE(p.first.read_timeout().unwrap().is_some());
  p.first.set_write_timeout(Some(Duration::from_secs(1))).unwrap();
  EXPECT_TRUE(p.first.write_timeout().unwrap() == Some(Duration::from_secs(1)));
  u8 buf[4];
  // Nothing was sent, so the read waits out the timeout. The kernel reports that as it does an
  // empty non-blocking socket, hence `WouldBlock`.
  auto r = p.first.read(Slice<u8>(buf));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::WouldBlock);

  { UnixStream gone = static_cast<UnixStream&&>(p.second); }
  // The peer was moved into the block above and closed at its end. Plain and vectored writes are
  // both tried, since each must turn the signal into an error.
  auto w = p.first.write(B("x"));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.error().kind(), io::ErrorKind::BrokenPipe);  // and no SIGPIPE
  io::IoSlice one[] = {io::IoSlice(B("y"))};
  auto wv = p.first.write_vectored(Slice<const io::IoSlice>(one));
  ASSERT_TRUE(wv.is_err());
  EXPECT_EQ(wv.error().kind(), io::ErrorKind::BrokenPipe);
}

TEST(UnixListener, EchoThroughAListenerInATempDir) {
  TempDir dir;
  std::string path = dir.file("sock");
  UnixListener l = UnixListener::bind(P(path)).unwrap();
  SocketAddr la = l.local_addr().unwrap();
  EXPECT_EQ(la.len(), 2 + path.size() + 1);
  EXPECT_EQ(la.as_pathname()->as_bytes(), P(path).as_bytes());
  EXPECT_EQ(dbg(la), "\"" + path + "\" (pathname)");
  EXPECT_EQ(dbg(l), "UnixListener { fd: " + std::to_string(l.as_raw_fd()) + ", local: " + dbg(la) + " }");

  std::thread server([&] {
    // Serves one connection and leaves the loop. The inner loop ends only on a read of 0, so the
    // client has to shut down its writing side.
    for (auto s : l.incoming()) {
      ASSERT_TRUE(s.is_ok());
      u8 buf[256];
      for (;;) {
        usize n = s.value().read(Slice<u8>(buf)).unwrap();
        if (n == 0) break;
        s.value().write_all(Bytes(buf, n)).unwrap();
      }
      break;
    }
  });
  UnixStream c = UnixStream::connect(P(path)).unwrap();
  EXPECT_EQ(c.peer_addr().unwrap().as_pathname()->as_bytes(), P(path).as_bytes());
  std::string sent;
  // 10 lines of 7 bytes and 90 of 8 make 790, more than three of the server's 256-byte buffers, so
  // the echo needs several rounds.
  for (int i = 0; i < 100; ++i) sent += "line " + std::to_string(i) + "\n";
  c.write_all(Bytes(reinterpret_cast<const u8*>(sent.data()), sent.size())).unwrap();
  // Without this the server would wait for more input while `read_to_end` waits for the server to
  // close, and neither would finish.
  c.shutdown(Shutdown::Write).unwrap();
  Vec<u8> back;
  c.read_to_end(back).unwrap();
  server.join();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.as_ptr()), back.len()), sent);

  // The accepted side sees an unnamed client.
  UnixStream c2 = UnixStream::connect(P(path)).unwrap();
  // The connection already waits in the listener's queue, so connecting and then accepting in one
  // thread does not block.
  auto acc = l.accept().unwrap();
  EXPECT_TRUE(acc.second.is_unnamed());
  EXPECT_TRUE(cloexec(acc.first.as_raw_fd()));

  // A bound path is taken.
  auto again = UnixListener::bind(P(path));
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), io::ErrorKind::AddrInUse);
}

TEST(UnixListener, IncomingGoesOnAfterErrors) {
  TempDir dir;
  UnixListener l = UnixListener::bind(P(dir.file("s"))).unwrap();
  l.set_nonblocking(true).unwrap();
  unet::Incoming in = l.incoming();
  // The largest lower bound with no upper one describes a sequence that never ends.
  EXPECT_EQ(in.size_hint().first, ~usize(0));
  EXPECT_TRUE(in.size_hint().second.is_none());
  // With no client waiting, a non-blocking accept fails at once. The failure comes out as an item,
  // never as the end of the sequence.
  for (int i = 0; i < 3; ++i) {
    auto item = in.next();
    ASSERT_TRUE(item.is_some());
    ASSERT_TRUE(item->is_err());
    EXPECT_EQ(item->error().kind(), io::ErrorKind::WouldBlock);
  }
  UnixStream c = UnixStream::connect(P(dir.file("s"))).unwrap();
  // The same iterator that gave three errors now picks up the waiting client.
  auto ok = in.next();
  ASSERT_TRUE(ok.is_some());
  EXPECT_TRUE(ok->is_ok());
  EXPECT_EQ(dbg(in), "Incoming { listener: " + dbg(l) + " }");

  // Iterating over the listener itself is the same endless sequence.
  l.set_nonblocking(false).unwrap();
  UnixStream c2 = UnixStream::connect(P(dir.file("s"))).unwrap();
  int seen = 0;
  for (io::Result<UnixStream> s : l) {
    ASSERT_TRUE(s.is_ok());
    // The loop must leave by itself: the listener blocks again, and a second round would wait for
    // a client that never comes.
    if (++seen == 1) break;
  }
  EXPECT_EQ(seen, 1);
}

TEST(UnixListener, AbstractAddressesReportedByTheKernel) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  UnixListener l = UnixListener::from_raw_fd(fd);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The process id keeps runs going on at the same time from asking for the same abstract name.
  std::string name = "tarn-test-" + std::to_string(::getpid());
  std::memcpy(a.sun_path + 1, name.data(), name.size());
  // Family, leading zero and name, with no terminator: an abstract name is delimited by the length
  // alone, so any extra byte would become part of it.
  socklen_t len = static_cast<socklen_t>(2 + 1 + name.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  SocketAddr got = l.local_addr().unwrap();
  EXPECT_EQ(got.kind(), SocketAddr::AddressKind::Abstract);
  EXPECT_EQ(dbg(got), "\"" + name + "\" (abstract)");
}

TEST(UnixDatagram, SendToRecvFromAndUnnamedSenders) {
  TempDir dir;
  std::string path = dir.file("dgram");
  UnixDatagram server = UnixDatagram::bind(P(path)).unwrap();
  UnixDatagram anon = UnixDatagram::unbound().unwrap();
  EXPECT_TRUE(anon.local_addr().unwrap().is_unnamed());
  EXPECT_EQ(dbg(anon.local_addr().unwrap()), "(unnamed)");
  EXPECT_TRUE(anon.local_addr().unwrap().as_pathname().is_none());

  // A socket that was never bound has no address to give, which is why the receiver sees an
  // unnamed sender.
  EXPECT_EQ(anon.send_to(B("one"), P(path)).unwrap(), 3u);
  u8 buf[16];
  // Peeking leaves the datagram queued; `recv_from` below takes the same one.
  auto peeked = server.peek_from(Slice<u8>(buf)).unwrap();
  EXPECT_EQ(peeked.first, 3u);
  EXPECT_TRUE(peeked.second.is_unnamed());
  auto got = server.recv_from(Slice<u8>(buf)).unwrap();
  EXPECT_EQ(got.first, 3u);
  EXPECT_TRUE(got.second.is_unnamed());
  EXPECT_EQ(std::memcmp(buf, "one", 3), 0);

  // A named sender is reported by its path.
  std::string cpath = dir.file("client");
  UnixDatagram named = UnixDatagram::bind(P(cpath)).unwrap();
  // Connecting fixes the destination, so `send` needs no path. The server stays unconnected and
  // answers through the address it received.
  named.connect(P(path)).unwrap();
  EXPECT_EQ(named.peer_addr().unwrap().as_pathname()->as_bytes(), P(path).as_bytes());
  EXPECT_EQ(named.send(B("two")).unwrap(), 3u);
  auto from = server.recv_from(Slice<u8>(buf)).unwrap();
  EXPECT_EQ(from.second.as_pathname()->as_bytes(), P(cpath).as_bytes());
  EXPECT_EQ(server.send_to(B("back"), *from.second.as_pathname()).unwrap(), 4u);
  EXPECT_EQ(named.recv(Slice<u8>(buf)).unwrap(), 4u);
  EXPECT_EQ(dbg(named), "UnixDatagram { fd: " + std::to_string(named.as_raw_fd()) + ", local: " +
                            dbg(named.local_addr().unwrap()) + ", peer: " + dbg(named.peer_addr().unwrap()) + " }");

  auto missing = anon.send_to(B("x"), P(dir.file("nobody")));
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), io::ErrorKind::NotFound);

  // Every datagram sent so far has been received, so this wait can only end by its timeout.
  server.set_read_timeout(Some(Duration::from_millis(2))).unwrap();
  auto empty = server.recv(Slice<u8>(buf));
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().kind(), io::ErrorKind::WouldBlock);
}

// A path that fills all of sun_path has no terminator in the record; bound
// through the raw descriptor (the library refuses to make one), every address
// the kernel reports for it still names all of its bytes.
TEST(UnixDatagram, FullLengthPathsKeepTheirLastByte) {
  TempDir dir;
  // Pads the name to exactly 108 bytes. The directory takes 21 and the slash 1, so 86 copies of
  // `c` follow.
  auto full = [&](char c) { return dir.path + "/" + std::string(108 - dir.path.size() - 1, c); };
  auto raw_bound = [](const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copies all 108 bytes without looking at the string's length, so `path` must be at least that
    // long; both callers pass names padded by `full`.
    std::memcpy(a.sun_path, path.data(), sizeof a.sun_path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    return std::pair<int, sockaddr_un>(fd, a);
  };
  std::string pa = full('a'), pb = full('b');
  ASSERT_EQ(pa.size(), 108u);
  auto [fa, addr_a] = raw_bound(pa);
  auto [fb, addr_b] = raw_bound(pb);
  UnixDatagram a = UnixDatagram::from_raw_fd(fa);
  UnixDatagram b = UnixDatagram::from_raw_fd(fb);
  ASSERT_EQ(::connect(fa, reinterpret_cast<sockaddr*>(&addr_b), sizeof addr_b), 0);
  (void)addr_a;

  SocketAddr local = a.local_addr().unwrap();
  ASSERT_TRUE(local.as_pathname().is_some());
  EXPECT_EQ(local.as_pathname()->as_bytes(), P(pa).as_bytes());
  // 2 + 108 + 1: the kernel counts a terminator that did not fit into the 110-byte record, and
  // taking one byte off as usual still leaves the full path.
  EXPECT_EQ(local.len(), 111u);
  EXPECT_EQ(dbg(local), "\"" + pa + "\" (pathname)");
  SocketAddr peer = a.peer_addr().unwrap();
  ASSERT_TRUE(peer.as_pathname().is_some());
  EXPECT_EQ(peer.as_pathname()->as_bytes(), P(pb).as_bytes());

  EXPECT_EQ(a.send(B("hi")).unwrap(), 2u);
  u8 buf[8];
  auto got = b.recv_from(Slice<u8>(buf)).unwrap();
  EXPECT_EQ(got.first, 2u);
  ASSERT_TRUE(got.second.as_pathname().is_some());
  EXPECT_EQ(got.second.as_pathname()->as_bytes(), P(pa).as_bytes());

  // Lengths beyond what the kernel reports are cut so that nothing is read
  // outside the record.
  sockaddr_un over{};
  over.sun_family = AF_UNIX;
  std::memset(over.sun_path, 'x', sizeof over.sun_path);
  // The claimed 500 is cut down, and all 108 path bytes remain since none of them is a terminator.
  EXPECT_EQ(SocketAddr::from_parts(over, 500).unwrap().as_pathname()->as_bytes().len(), 108u);
  over.sun_path[0] = 0;
  SocketAddr abs = SocketAddr::from_parts(over, 500).unwrap();
  EXPECT_EQ(abs.kind(), SocketAddr::AddressKind::Abstract);
  // An abstract name has no terminator to count, so the limit here is the record itself: 2 for the
  // family, 1 leading zero and 107 name bytes.
  EXPECT_EQ(abs.len(), 110u);
  EXPECT_EQ(dbg(abs), "\"" + std::string(107, 'x') + "\" (abstract)");
}

TEST(UnixDatagram, PairAndAnEmptyPath) {
  auto p = UnixDatagram::pair().unwrap();
  EXPECT_EQ(p.first.send(B("abc")).unwrap(), 3u);
  u8 buf[8];
  EXPECT_EQ(p.second.peek(Slice<u8>(buf)).unwrap(), 3u);
  EXPECT_EQ(p.second.recv(Slice<u8>(buf)).unwrap(), 3u);
  p.first.shutdown(Shutdown::Both).unwrap();
  // The empty path is a family-only address: the kernel refuses to send to it.
  UnixDatagram anon = UnixDatagram::unbound().unwrap();
  EXPECT_TRUE(anon.send_to(B("x"), Path("")).is_err());
}

TEST(UnixSockets, EveryDescriptorIsCloseOnExec) {
  TempDir dir;
  auto sp = UnixStream::pair().unwrap();
  auto dp = UnixDatagram::pair().unwrap();
  UnixListener l = UnixListener::bind(P(dir.file("l"))).unwrap();
  UnixStream c = UnixStream::connect(P(dir.file("l"))).unwrap();
  auto acc = l.accept().unwrap();
  UnixDatagram d = UnixDatagram::bind(P(dir.file("d"))).unwrap();
  UnixDatagram u = UnixDatagram::unbound().unwrap();
  UnixStream sc = sp.first.try_clone().unwrap();
  UnixListener lc = l.try_clone().unwrap();
  UnixDatagram dc = d.try_clone().unwrap();
  int fds[] = {sp.first.as_raw_fd(), sp.second.as_raw_fd(), dp.first.as_raw_fd(), dp.second.as_raw_fd(),
               l.as_raw_fd(), c.as_raw_fd(), acc.first.as_raw_fd(), d.as_raw_fd(), u.as_raw_fd(),
               sc.as_raw_fd(), lc.as_raw_fd(), dc.as_raw_fd()};
  // Close-on-exec is a property of each descriptor: on Linux an accepted socket does not inherit
  // it from its listener, and a plain `dup` drops it. So every way of getting a descriptor is
  // checked by itself.
  for (int fd : fds) EXPECT_TRUE(cloexec(fd)) << fd;
}

}  // namespace
