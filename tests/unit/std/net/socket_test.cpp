// TCP and UDP over the loopback interface only (127.0.0.0/8 and ::1):
// connecting, timeouts, a peer that has gone, UDP round trips, options, the
// Debug forms and close-on-exec on every descriptor.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

namespace net = tarn::std::net;
namespace io = tarn::std::io;
using net::IpAddr;
using net::Ipv4Addr;
using net::Ipv6Addr;
using net::Shutdown;
using net::SocketAddr;
using net::SocketAddrV4;
using net::TcpListener;
using net::TcpStream;
using net::UdpSocket;
using tarn::Duration;
using tarn::Unit;

namespace {

// Reads the descriptor flags through F_GETFD; O_NONBLOCK, checked after the timed connect, is a
// file status flag and needs F_GETFL instead.
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
// The length comes from strlen, so the terminating NUL is left out and a NUL inside the text would
// cut it short. B("ok\xff") gives 3 bytes.
Bytes B(const char* s) { return Bytes(reinterpret_cast<const u8*>(s), std::strlen(s)); }

// Port 0 lets the kernel pick a free port, so a test has to ask the bound socket for its real
// address through local_addr before it can connect.
const SocketAddr ANY_LOCAL(IpAddr(Ipv4Addr::LOCALHOST), 0);

// Member order matters on destruction: C++ destroys members in reverse, so server closes before
// client. The side that closes first is the one that ends in TIME_WAIT, and the server end shares
// the listener's port, which is what BindRightAfterAListenerClosed relies on.
struct Connected {
  TcpListener listener;
  TcpStream client;
  TcpStream server;
};
// Runs on one thread: the kernel completes the handshake from the listen queue, so connect returns
// before accept is called. Swapping the two would block in accept, since no client would exist
// yet.
Connected connected_pair() {
  TcpListener l = TcpListener::bind(ANY_LOCAL).unwrap();
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  auto a = l.accept().unwrap();
  return Connected{static_cast<TcpListener&&>(l), static_cast<TcpStream&&>(c),
                   static_cast<TcpStream&&>(a.first)};
}

// A port on which nothing listens: bound once, then released.
SocketAddr refused_addr() {
  // The address is read while l is still alive; l is then destroyed on return, which frees the
  // port and makes later connects to it fail with ConnectionRefused.
  TcpListener l = TcpListener::bind(ANY_LOCAL).unwrap();
  return l.local_addr().unwrap();
}

TEST(Tcp, ConnectReadWriteShutdownAndDebug) {
  Connected p = connected_pair();
  SocketAddr la = p.listener.local_addr().unwrap();
  EXPECT_EQ(p.client.peer_addr().unwrap(), la);
  // The two ends must mirror each other: what the accepted stream calls its peer is the port the
  // kernel chose for the client.
  EXPECT_EQ(p.server.peer_addr().unwrap(), p.client.local_addr().unwrap());

  p.client.write_all(B("ping")).unwrap();
  u8 buf[16];
  // Peeking leaves the 4 bytes in the receive queue, so the read_exact that follows gets the same
  // "ping". Though buf holds 16 bytes, the count is what has arrived.
  EXPECT_EQ(p.server.peek(Slice<u8>(buf)).unwrap(), 4u);
  p.server.read_exact(Slice<u8>(buf, 4)).unwrap();
  EXPECT_EQ(std::memcmp(buf, "ping", 4), 0);

  // Two slices of 2 bytes go out in one call, so the count is their sum, 4, and the client sees
  // them joined as "abcd".
  io::IoSlice parts[] = {io::IoSlice(B("ab")), io::IoSlice(B("cd"))};
  EXPECT_EQ(p.server.write_vectored(Slice<const io::IoSlice>(parts)).unwrap(), 4u);
  p.client.read_exact(Slice<u8>(buf, 4)).unwrap();
  EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);

  // Closes one direction only. The server reads 0, the end of the stream, while the client's
  // descriptor stays open and still has the addresses the Debug form prints below.
  p.client.shutdown(Shutdown::Write).unwrap();
  EXPECT_EQ(p.server.read(Slice<u8>(buf)).unwrap(), 0u);
  EXPECT_TRUE(p.client.flush().is_ok());

  std::string want = "TcpStream { addr: " + disp(p.client.local_addr().unwrap()) +
                     ", peer: " + disp(la) + ", fd: " + std::to_string(p.client.as_raw_fd()) + " }";
  EXPECT_EQ(dbg(p.client), want);
  EXPECT_EQ(dbg(p.listener),
            "TcpListener { addr: " + disp(la) + ", fd: " + std::to_string(p.listener.as_raw_fd()) + " }");
  EXPECT_EQ(dbg(Shutdown::Both), "Both");
}

// A server reads and writes one connection through borrowed buffered
// handles: one descriptor a connection, not a clone for the writer.
TEST(Tcp, BufferedReaderAndWritersBorrowOneStream) {
  Connected p = connected_pair();
  const TcpStream& server = p.server;
  // The type argument is itself a reference, so each wrapper refers to p.server instead of taking
  // it over. The get_ref address checks at the end confirm that no other stream object came in
  // between.
  io::BufReader<const TcpStream&> in(server);
  io::LineWriter<const TcpStream&> lines(server);
  io::BufWriter<const TcpStream&> bulk(16, server);

  p.client.write_all(B("ping\n")).unwrap();
  tarn::String line;
  EXPECT_EQ(in.read_line(line).unwrap(), 5u);
  EXPECT_EQ(std::string(line.as_str().data(), line.len()), "ping\n");
  // "half" has no newline, so it waits in the LineWriter until the flush below. The bulk bytes are
  // written in the meantime and overtake it on the wire.
  lines.write_all(B("pong\nhalf")).unwrap();  // the complete line leaves at once
  // 40 bytes against the capacity of 16 given to bulk, which is why bulk needs no flush before the
  // client reads.
  std::string big(40, 'x');                     // past the buffer: written straight through
  bulk.write_all(Bytes(reinterpret_cast<const u8*>(big.data()), big.size())).unwrap();
  lines.flush().unwrap();

  // The order shows when each part left: 5 bytes of complete line, 40 written through, then the 4
  // flushed last, 49 in all. If LineWriter held back the whole text, or sent it all at once, the
  // order would differ.
  std::string want = "pong\n" + big + "half";
  std::string got(want.size(), '\0');
  p.client.read_exact(Slice<u8>(reinterpret_cast<u8*>(got.data()), got.size())).unwrap();
  EXPECT_EQ(got, want);
  EXPECT_EQ(&in.get_ref(), &p.server);
  EXPECT_EQ(&bulk.get_ref(), &p.server);
}

TEST(Tcp, GenericEntryPointsTryEachAddressInOrder) {
  TcpListener l = TcpListener::bind("127.0.0.1", 0).unwrap();
  SocketAddr good = l.local_addr().unwrap();
  // The refused address comes first, so the connect succeeds only by going on to the second entry;
  // the peer address then proves which one was reached.
  SocketAddr list[] = {refused_addr(), good};
  TcpStream s = TcpStream::connect(Slice<const SocketAddr>(list)).unwrap();
  EXPECT_EQ(s.peer_addr().unwrap(), good);
  EXPECT_TRUE(TcpStream::connect(disp(good).c_str()).is_ok());
  // localhost may name ::1 first, where nothing listens: the next one works.
  EXPECT_TRUE(TcpStream::connect("localhost", good.port()).is_ok());
  EXPECT_TRUE(TcpStream::connect(IpAddr(Ipv4Addr::LOCALHOST), good.port()).is_ok());

  // Every address refused: the last error.
  SocketAddr refused[] = {refused_addr(), refused_addr()};
  auto r = TcpStream::connect(Slice<const SocketAddr>(refused));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::ConnectionRefused);

  // With an empty list no attempt is made, so there is no last error to hand back and a message of
  // its own is expected.
  auto none = TcpStream::connect(Slice<const SocketAddr>());
  ASSERT_TRUE(none.is_err());
  EXPECT_EQ(disp(none.error()), "could not resolve to any addresses");
  // A resolution error passes through unchanged.
  auto bad = TcpListener::bind("127.0.0.1");
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(disp(bad.error()), "invalid socket address");
}

TEST(Tcp, ConnectTimeoutToARefusedPortIsTheRefusal) {
  // The 5 seconds are only an upper limit. Loopback answers a closed port at once, and that answer
  // must come through as ConnectionRefused rather than as a timeout.
  auto r = TcpStream::connect_timeout(refused_addr(), Duration::from_secs(5));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::ConnectionRefused);

  TcpListener l = TcpListener::bind(ANY_LOCAL).unwrap();
  TcpStream s = TcpStream::connect_timeout(l.local_addr().unwrap(), Duration::from_secs(5)).unwrap();
  // Back to blocking mode after the timed connect.
  EXPECT_EQ(::fcntl(s.as_raw_fd(), F_GETFL) & O_NONBLOCK, 0);
}

// A listener whose queue is full lets SYNs go unanswered, so a connect cannot
// finish at once: the zero-duration refusal and a real timeout.
TEST(Tcp, ConnectTimeoutThatCannotFinishAtOnce) {
  // The socket is built by hand because the test needs to choose the queue length given to listen.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // Wrapped before bind and listen, so a failing ASSERT, which returns from the test, still leaves
  // l to close the descriptor. The raw fd stays usable meanwhile because l is alive.
  TcpListener l = TcpListener::from_raw_fd(fd);
  // Zero initialisation leaves sin_port at 0, so the kernel chooses the port and local_addr reads
  // it back after the bind.
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
  // Linux still queues a connection with a backlog of 0, so the queue has to be filled before a
  // connect can stall.
  ASSERT_EQ(::listen(fd, 0), 0);
  SocketAddr a = l.local_addr().unwrap();
  // Fill the queue: attempts that complete at once stay queued.
  Vec<TcpStream> queued;
  auto zero = TcpStream::connect_timeout(a, Duration::zero());
  // A zero duration still succeeds when the handshake completes at once, so each success takes up
  // queue space and the first failure shows that it is full. The limit of 8 keeps the loop finite;
  // if every attempt succeeded, the ASSERT below would fail.
  while (zero.is_ok() && queued.len() < 8) {
    // The stream is moved out of zero before zero is assigned again, and queued keeps it open for
    // the rest of the test.
    queued.push(static_cast<decltype(zero)&&>(zero).unwrap());
    zero = TcpStream::connect_timeout(a, Duration::zero());
  }
  ASSERT_TRUE(zero.is_err());
  EXPECT_EQ(zero.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(disp(zero.error()), "cannot set a 0 duration timeout");
  // Nobody accepts, so the queue stays full and the SYN stays unanswered. 30 ms is well under the
  // roughly one second Linux waits before resending a SYN.
  auto late = TcpStream::connect_timeout(a, Duration::from_millis(30));
  ASSERT_TRUE(late.is_err());
  EXPECT_EQ(late.error().kind(), io::ErrorKind::TimedOut);
  EXPECT_EQ(disp(late.error()), "connection timed out");
}

TEST(Tcp, TimeoutsRoundAndRefuseZero) {
  Connected p = connected_pair();
  EXPECT_TRUE(p.client.read_timeout().unwrap().is_none());
  // The kernel keeps timeouts in clock ticks, so a value reads back rounded
  // up to a tick; under a microsecond must still become a timeout, not none.
  p.client.set_read_timeout(Some(Duration::from_nanos(500))).unwrap();
  // The socket option counts in microseconds and reads 0 as "no timeout", so 500 ns cut down to 0
  // would wait forever. The upper bound of 20 ms leaves room for a coarse tick, such as 10 ms at
  // 100 Hz.
  Option<Duration> tiny = p.client.read_timeout().unwrap();
  ASSERT_TRUE(tiny.is_some());
  EXPECT_GE(*tiny, Duration::from_micros(1));
  EXPECT_LE(*tiny, Duration::from_millis(20));
  // The last 999 ns are below the option's microsecond resolution, so the lower bound is 3.25 s
  // without them; the upper bound allows 20 ms of tick rounding.
  p.client.set_write_timeout(Some(Duration::new_(3, 250'000'999))).unwrap();
  Option<Duration> w = p.client.write_timeout().unwrap();
  ASSERT_TRUE(w.is_some());
  EXPECT_GE(*w, Duration::new_(3, 250'000'000));
  EXPECT_LE(*w, Duration::new_(3, 270'000'000));
  // To the kernel a zero value means no timeout at all, so it is refused, and the earlier tiny
  // value must survive the refusal.
  auto z = p.client.set_read_timeout(Some(Duration::zero()));
  ASSERT_TRUE(z.is_err());
  EXPECT_EQ(z.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(disp(z.error()), "cannot set a 0 duration timeout");
  EXPECT_TRUE(p.client.read_timeout().unwrap() == tiny);  // unchanged
  p.client.set_read_timeout(None).unwrap();
  EXPECT_TRUE(p.client.read_timeout().unwrap().is_none());
}

TEST(Tcp, ReadTimeoutGivesWouldBlock) {
  Connected p = connected_pair();
  p.client.set_read_timeout(Some(Duration::from_millis(5))).unwrap();
  u8 buf[4];
  // Nothing was sent, so the read waits out its 5 ms. An expired read timeout has the same kind as
  // a non-blocking read with no data, unlike connect_timeout, which reports TimedOut.
  auto r = p.client.read(Slice<u8>(buf));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::WouldBlock);
  p.client.set_nonblocking(true).unwrap();
  auto nb = p.client.read(Slice<u8>(buf));
  ASSERT_TRUE(nb.is_err());
  EXPECT_EQ(nb.error().kind(), io::ErrorKind::WouldBlock);
}

TEST(Tcp, BindRightAfterAListenerClosed) {
  // Only a starting value; the inner scope replaces it with the real address, which has to outlive
  // the sockets closed there.
  SocketAddr a = ANY_LOCAL;
  {
    Connected p = connected_pair();  // leaves a connection in TIME_WAIT
    a = p.listener.local_addr().unwrap();
  }
  // Linux refuses to bind a port that still has a connection in TIME_WAIT unless SO_REUSEADDR is
  // set, so this fails if the listener is bound without it.
  TcpListener again = TcpListener::bind(a).unwrap();
  EXPECT_EQ(again.local_addr().unwrap(), a);
}

TEST(Tcp, WritingAfterThePeerClosedIsBrokenPipe) {
  Connected p = connected_pair();
  { TcpStream gone = static_cast<TcpStream&&>(p.server); }
  u8 chunk[1024] = {};
  // Holds the first failure and doubles as the loop's stop condition; the limit of 1000 keeps the
  // test from spinning if no write ever fails.
  Option<io::Error> err;
  // The first writes may still be accepted; the reset then ends them.
  for (int i = 0; i < 1000 && err.is_none(); ++i) {
    io::IoSlice one[] = {io::IoSlice(Bytes(chunk, sizeof chunk))};
    // Even rounds use write_vectored and odd rounds use write, so both calls run against the
    // closed peer. A raised SIGPIPE would by default kill the whole test process instead of giving
    // an error.
    auto r = i % 2 ? p.client.write(Bytes(chunk, sizeof chunk))
                   : p.client.write_vectored(Slice<const io::IoSlice>(one));
    if (r.is_err()) err = Some(static_cast<decltype(r)&&>(r).error());
  }
  ASSERT_TRUE(err.is_some());
  EXPECT_EQ(err->kind(), io::ErrorKind::BrokenPipe);
  // Still here: no SIGPIPE.
  auto again = p.client.write(Bytes(chunk, 1));
  // The failure must last: a later write reports BrokenPipe again rather than succeeding once the
  // first error has been taken.
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), io::ErrorKind::BrokenPipe);
}

TEST(Tcp, OptionsAndErrors) {
  Connected p = connected_pair();
  // Set to true and then to false, so a getter that returns a constant fails one of the two
  // checks.
  p.client.set_nodelay(true).unwrap();
  EXPECT_TRUE(p.client.nodelay().unwrap());
  p.client.set_nodelay(false).unwrap();
  EXPECT_FALSE(p.client.nodelay().unwrap());
  p.client.set_ttl(17).unwrap();
  EXPECT_EQ(p.client.ttl().unwrap(), 17u);
  p.listener.set_ttl(33).unwrap();
  EXPECT_EQ(p.listener.ttl().unwrap(), 33u);
  EXPECT_TRUE(p.client.take_error().unwrap().is_none());
  EXPECT_TRUE(p.listener.take_error().unwrap().is_none());
  // A TTL of 0 is outside the range of 1 to 255 that the kernel accepts for a unicast socket.
  auto bad_ttl = p.client.set_ttl(0);
  EXPECT_TRUE(bad_ttl.is_err());
}

TEST(Tcp, Ipv6LoopbackAndOnlyV6) {
  auto l = TcpListener::bind("[::1]:0");
  // A machine without ::1 skips the test, since the failed bind then says nothing about the code
  // under test.
  if (l.is_err()) GTEST_SKIP() << "no IPv6 loopback";
  SocketAddr a = l.value().local_addr().unwrap();
  EXPECT_TRUE(a.is_ipv6());
  // Only the success of the call is checked, because the default value is a system setting.
  EXPECT_TRUE(l.value().only_v6().is_ok());
  // The kernel takes the option only before the socket is bound.
  auto late = l.value().set_only_v6(true);
  ASSERT_TRUE(late.is_err());
  EXPECT_EQ(late.error().kind(), io::ErrorKind::InvalidInput);
  TcpStream c = TcpStream::connect(a).unwrap();
  auto s = l.value().accept().unwrap();
  // accept returns the stream and the address it came from; that address must match the client's
  // local one, port included.
  EXPECT_EQ(s.second, c.local_addr().unwrap());
  EXPECT_TRUE(s.second.ip().is_loopback());
}

TEST(Tcp, IncomingYieldsErrorsAndGoesOn) {
  TcpListener l = TcpListener::bind(ANY_LOCAL).unwrap();
  // With the listener non-blocking, an accept on an empty queue fails at once instead of waiting
  // for a client.
  l.set_nonblocking(true).unwrap();
  net::Incoming in = l.incoming();
  // Three rounds show that an error is an item and not the end: next keeps returning Some, each
  // time holding WouldBlock.
  for (int i = 0; i < 3; ++i) {
    auto item = in.next();
    ASSERT_TRUE(item.is_some());
    ASSERT_TRUE(item->is_err());
    EXPECT_EQ(item->error().kind(), io::ErrorKind::WouldBlock);
  }
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  // Blocking mode is restored before the loop, so a successful item no longer depends on the
  // connection being queued at the moment of the call.
  l.set_nonblocking(false).unwrap();
  int n = 0;
  for (auto s : l.incoming()) {
    ASSERT_TRUE(s.is_ok());
    EXPECT_EQ(s.value().peer_addr().unwrap(), c.local_addr().unwrap());
    // The break is needed: a further step would block in accept, as there is no second client.
    if (++n == 1) break;
  }
  EXPECT_EQ(dbg(in), "Incoming { listener: " + dbg(l) + " }");
}

TEST(Udp, RoundTripsPeekAndConnect) {
  UdpSocket a = UdpSocket::bind(ANY_LOCAL).unwrap();
  UdpSocket b = UdpSocket::bind("127.0.0.1:0").unwrap();
  SocketAddr aa = a.local_addr().unwrap(), ba = b.local_addr().unwrap();
  EXPECT_EQ(a.send_to(B("hello"), ba).unwrap(), 5u);
  u8 buf[32];
  // Peeking reports size and sender but leaves the datagram queued, so recv_from below must return
  // the same one.
  auto peeked = b.peek_from(Slice<u8>(buf)).unwrap();
  EXPECT_EQ(peeked.first, 5u);
  EXPECT_EQ(peeked.second, aa);
  // Wipes the peeked copy, so the comparison with "hello" can only pass on bytes that recv_from
  // wrote.
  std::memset(buf, 0, sizeof buf);
  auto got = b.recv_from(Slice<u8>(buf)).unwrap();
  EXPECT_EQ(got.first, 5u);
  EXPECT_EQ(got.second, aa);
  EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);

  EXPECT_TRUE(a.peer_addr().is_err());
  // Connecting a UDP socket sends nothing; it fixes the default destination, so send needs no
  // address, and limits what a receives to datagrams from ba. The reply from b further down still
  // passes because b is bound to that address.
  a.connect(ba).unwrap();
  EXPECT_EQ(a.peer_addr().unwrap(), ba);
  EXPECT_EQ(a.send(B("xy")).unwrap(), 2u);
  EXPECT_EQ(b.peek(Slice<u8>(buf)).unwrap(), 2u);
  EXPECT_EQ(b.recv(Slice<u8>(buf)).unwrap(), 2u);
  EXPECT_EQ(std::memcmp(buf, "xy", 2), 0);
  // The text form goes through the resolver path.
  EXPECT_EQ(b.send_to(B("z"), disp(aa).c_str()).unwrap(), 1u);
  EXPECT_EQ(a.recv(Slice<u8>(buf)).unwrap(), 1u);

  // Both datagrams sent to b have been consumed by now, so the receive finds nothing and runs into
  // the 2 ms timeout.
  b.set_read_timeout(Some(Duration::from_millis(2))).unwrap();
  auto empty = b.recv_from(Slice<u8>(buf));
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().kind(), io::ErrorKind::WouldBlock);
  EXPECT_EQ(dbg(a), "UdpSocket { addr: " + disp(aa) + ", fd: " + std::to_string(a.as_raw_fd()) + " }");
}

// Both timeouts of a datagram socket: set, read back (rounded up to the
// kernel's tick), refused when zero (and left as they were), cleared by None.
TEST(Udp, TimeoutsSetReadBackClearAndRefuseZero) {
  UdpSocket s = UdpSocket::bind(ANY_LOCAL).unwrap();
  // Pointers to members let one loop put the read and write timeouts through the same checks; name
  // tells in a failure message which of them broke.
  struct {
    const char* name;
    io::Result<Unit> (UdpSocket::*set)(Option<Duration>) const;
    io::Result<Option<Duration>> (UdpSocket::*get)() const;
  } timeouts[] = {
      {"read", &UdpSocket::set_read_timeout, &UdpSocket::read_timeout},
      {"write", &UdpSocket::set_write_timeout, &UdpSocket::write_timeout},
  };
  for (auto& t : timeouts) {
    EXPECT_TRUE((s.*t.get)().unwrap().is_none()) << t.name;
    (s.*t.set)(Some(Duration::new_(2, 500'000'999))).unwrap();
    // 2 s and 500,000,999 ns were set. The accepted range starts at 2.50 s, without the 999 ns
    // below a microsecond, and ends 20 ms later to allow for tick rounding.
    Option<Duration> got = (s.*t.get)().unwrap();
    ASSERT_TRUE(got.is_some()) << t.name;
    EXPECT_GE(*got, Duration::new_(2, 500'000'000)) << t.name;
    EXPECT_LE(*got, Duration::new_(2, 520'000'000)) << t.name;
    auto z = (s.*t.set)(Some(Duration::zero()));
    ASSERT_TRUE(z.is_err()) << t.name;
    EXPECT_EQ(z.error().kind(), io::ErrorKind::InvalidInput) << t.name;
    EXPECT_EQ(disp(z.error()), "cannot set a 0 duration timeout") << t.name;
    EXPECT_TRUE((s.*t.get)().unwrap() == got) << t.name;
    (s.*t.set)(None).unwrap();
    EXPECT_TRUE((s.*t.get)().unwrap().is_none()) << t.name;
  }
  // Each option is its own: setting one leaves the other unset.
  s.set_write_timeout(Some(Duration::from_secs(4))).unwrap();
  EXPECT_TRUE(s.read_timeout().unwrap().is_none());
  s.set_read_timeout(Some(Duration::from_secs(1))).unwrap();
  // The values 4 s and 1 s lie far enough apart that tick rounding cannot confuse them, so a
  // setter or getter using the other option would fail here.
  EXPECT_GE(*s.write_timeout().unwrap(), Duration::from_secs(4));
  EXPECT_LT(*s.read_timeout().unwrap(), Duration::from_secs(2));
}

TEST(Udp, Options) {
  UdpSocket s = UdpSocket::bind(ANY_LOCAL).unwrap();
  struct {
    const char* name;
    io::Result<Unit> (UdpSocket::*set)(bool) const;
    io::Result<bool> (UdpSocket::*get)() const;
  } flags[] = {
      {"broadcast", &UdpSocket::set_broadcast, &UdpSocket::broadcast},
      {"multicast_loop_v4", &UdpSocket::set_multicast_loop_v4, &UdpSocket::multicast_loop_v4},
  };
  for (auto& f : flags) {
    // Goes through both values and back, so each flag is seen to change in both directions
    // whatever its default is.
    for (bool v : {true, false, true}) {
      (s.*f.set)(v).unwrap();
      EXPECT_EQ((s.*f.get)().unwrap(), v) << f.name;
    }
  }
  s.set_multicast_ttl_v4(9).unwrap();
  EXPECT_EQ(s.multicast_ttl_v4().unwrap(), 9u);
  s.set_ttl(21).unwrap();
  EXPECT_EQ(s.ttl().unwrap(), 21u);
  // A group that is no multicast address is refused by the kernel.
  EXPECT_TRUE(s.join_multicast_v4(Ipv4Addr::LOCALHOST, Ipv4Addr::LOCALHOST).is_err());
  // The address is a valid multicast group, but this socket never joined it, so leaving must fail.
  EXPECT_TRUE(s.leave_multicast_v4(Ipv4Addr::new_(224, 0, 0, 250), Ipv4Addr::LOCALHOST).is_err());
  auto v6 = UdpSocket::bind("[::1]:0");
  // The IPv6 options are checked only where ::1 can be bound; elsewhere this part is passed over
  // and the IPv4 checks still count.
  if (v6.is_ok()) {
    v6.value().set_multicast_loop_v6(false).unwrap();
    EXPECT_FALSE(v6.value().multicast_loop_v6().unwrap());
    EXPECT_TRUE(v6.value().join_multicast_v6(Ipv6Addr::LOCALHOST, 0).is_err());
    EXPECT_TRUE(v6.value().leave_multicast_v6(Ipv6Addr::new_(0xff02, 0, 0, 0, 0, 0, 0, 0x99), 0).is_err());
  }
  EXPECT_TRUE(s.take_error().unwrap().is_none());
}

// The provided reader and writer operations on streams held only as const
// references, each case over a fresh connection whose writing end is shut
// after the writer ran, so that the reader sees the end of the stream.
template <class S>
struct ConstCase {
  const char* name;
  // Taking const S& means that only operations callable on a const stream compile here. The
  // function must not shut the stream, as run_const_cases does that afterwards.
  void (*write)(const S&);
  // Returns what was read, or an error's text, as a std::string, so the comparison with want is by
  // content.
  std::string (*read)(const S&);
  const char* want;
};

// The length is passed explicitly, so zero bytes in the data would be kept rather than end the
// text.
std::string text_of(const tarn::Vec<u8>& v) {
  return std::string(reinterpret_cast<const char*>(v.as_slice().ptr), v.len());
}
std::string text_of(const String& t) {
  return std::string(t.as_str().data(), t.len());
}
// Puts kind and message into one string, so a failing case can state its whole error in want like
// any other result.
std::string err_of(const io::Error& e) {
  return "error " + dbg(e.kind()) + ": " + disp(e);
}

// A variable template gives each stream type its own table of the same cases. The lambdas capture
// nothing, which is what lets them convert to the plain function pointers in ConstCase.
template <class S>
const ConstCase<S> CONST_CASES[] = {
    {"write_all, read_to_end",
     [](const S& w) { w.write_all(B("abc")).unwrap(); },
     [](const S& r) {
       tarn::Vec<u8> v;
       EXPECT_EQ(r.read_to_end(v).unwrap(), 3u);
       return text_of(v);
     },
     "abc"},
    {"write_fmt, read_to_string",
     [](const S& w) { w.write_fmt(tarn::format_args("{}-{}", 4, "x")).unwrap(); },
     [](const S& r) {
       // The "<" shows that reading appends: the count is 3, for "4-x" alone, while the text ends
       // up as "<4-x".
       String t = String::from("<");
       EXPECT_EQ(r.read_to_string(t).unwrap(), 3u);
       return text_of(t);
     },
     "<4-x"},
    {"tarn::write, read_exact",
     [](const S& w) { tarn::write(w, "{:>3}|", 7).unwrap(); },
     [](const S& r) {
       // "{:>3}|" with 7 gives two spaces, the digit and the bar, exactly 4 bytes, so read_exact
       // fills buf without meeting the end of the stream.
       char buf[4];
       r.read_exact(Slice<u8>(reinterpret_cast<u8*>(buf), 4)).unwrap();
       return std::string(buf, 4);
     },
     "  7|"},
    {"write_all_vectored, BufReader read_to_string",
     [](const S& w) {
       // The empty slice in the middle must neither stop the write nor add anything: 2 + 0 + 2
       // bytes arrive as "abcd".
       io::IoSlice parts[] = {io::IoSlice(B("ab")), io::IoSlice(B("")), io::IoSlice(B("cd"))};
       w.write_all_vectored(Slice<io::IoSlice>(parts)).unwrap();
     },
     [](const S& r) {
       io::BufReader<const S&> in(r);
       String t;
       EXPECT_EQ(in.read_to_string(t).unwrap(), 4u);
       return text_of(t);
     },
     "abcd"},
    {"BufReader read_line, then read_to_end",
     [](const S& w) { w.write_all(B("one\ntwo")).unwrap(); },
     [](const S& r) {
       io::BufReader<const S&> in(r);
       String line;
       in.read_line(line).unwrap();
       tarn::Vec<u8> rest;
       // read_line may already have pulled "two" into the buffer along with the first line, so
       // read_to_end has to hand over the buffered bytes before it reads the stream; otherwise
       // they would be lost.
       in.read_to_end(rest).unwrap();
       return text_of(line) + "|" + text_of(rest);
     },
     "one\n|two"},
    {"read_exact past the end",
     [](const S& w) { w.write_all(B("ab")).unwrap(); },
     [](const S& r) {
       // One byte more than was sent. The shut writing end turns the missing third byte into
       // UnexpectedEof; on an open connection the read would wait.
       u8 buf[3];
       return err_of(r.read_exact(Slice<u8>(buf)).error());
     },
     "error UnexpectedEof: failed to fill whole buffer"},
    {"read_to_string of bytes that are not text",
     [](const S& w) { w.write_all(B("ok\xff")).unwrap(); },
     [](const S& r) {
       // The byte 0xff cannot occur in UTF-8, so the read fails, and the earlier content must
       // remain without even the valid "ok" added.
       String t = String::from("kept");
       std::string e = err_of(r.read_to_string(t).error());
       return e + " / " + text_of(t);
     },
     "error InvalidData: stream did not contain valid UTF-8 / kept"},
};

// S has to be named by the caller, as it selects the table, while Pair is deduced from the
// callable. The callable returns the writer first and the reader second.
template <class S, class Pair>
void run_const_cases(Pair make_pair) {
  for (const ConstCase<S>& c : CONST_CASES<S>) {
    // A new pair for each case, because the shutdown below ends the writing side for good.
    auto [writer, reader] = make_pair();
    const S& w = writer;
    const S& r = reader;
    // Writer and reader run one after the other on this thread, so a case may send only what the
    // socket buffers can hold; a larger write would block with nobody reading.
    c.write(w);
    // Without this the cases that read to the end would never return.
    w.shutdown(Shutdown::Write).unwrap();
    EXPECT_EQ(c.read(r), c.want) << c.name;
  }
}

TEST(Tcp, ProvidedOperationsThroughAConstReference) {
  run_const_cases<TcpStream>([] {
    Connected p = connected_pair();
    // Only the two streams are moved out; the listener closes when the lambda returns, which does
    // not affect a connection already accepted.
    return std::pair<TcpStream, TcpStream>(static_cast<TcpStream&&>(p.client),
                                           static_cast<TcpStream&&>(p.server));
  });
}

TEST(Unix, ProvidedOperationsThroughAConstReference) {
  using tarn::os::unix::UnixStream;
  run_const_cases<UnixStream>([] { return UnixStream::pair().unwrap(); });
}

TEST(Sockets, EveryDescriptorIsCloseOnExec) {
  Connected p = connected_pair();
  // A plain dup clears close-on-exec on the new descriptor, so clones need a check of their own.
  TcpStream c2 = p.client.try_clone().unwrap();
  TcpListener l2 = p.listener.try_clone().unwrap();
  UdpSocket u = UdpSocket::bind(ANY_LOCAL).unwrap();
  UdpSocket u2 = u.try_clone().unwrap();
  // The timed connect is a separate way to create a socket, so it is covered too. The stream is
  // never accepted; the queued handshake is enough.
  TcpStream timed = TcpStream::connect_timeout(p.listener.local_addr().unwrap(), Duration::from_secs(5)).unwrap();
  int fds[] = {p.listener.as_raw_fd(), p.client.as_raw_fd(), p.server.as_raw_fd(), c2.as_raw_fd(),
               l2.as_raw_fd(), u.as_raw_fd(), u2.as_raw_fd(), timed.as_raw_fd()};
  for (int fd : fds) EXPECT_TRUE(cloexec(fd)) << fd;
  // Raw descriptors round-trip without a check.
  int raw = c2.into_raw_fd();
  // into_raw_fd gave up ownership, so c2 no longer closes the descriptor; back takes it over, and
  // it is closed once.
  TcpStream back = TcpStream::from_raw_fd(raw);
  EXPECT_EQ(back.as_raw_fd(), raw);
}

}  // namespace
