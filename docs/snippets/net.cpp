// The examples of tarn::net in the reference, each with the names it uses.
// A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static int run() {
  //! [tcp]
  using tarn::net::TcpListener;
  using tarn::net::TcpStream;
  auto listener = TcpListener::bind("127.0.0.1:0").unwrap();  // port 0: any free port
  auto addr = listener.local_addr().unwrap();
  auto server = tarn::thread::spawn([&listener] {
    auto [conn, peer] = listener.accept().unwrap();
    tarn::Vec<tarn::u8> got;
    conn.read_to_end(got).unwrap();  // until the client shuts its writing half
    conn.write_all(tarn::Bytes(got.as_ptr(), got.len())).unwrap();  // echo
  });
  auto client = TcpStream::connect(addr).unwrap();
  client.write_all(tarn::Str("ping").as_bytes()).unwrap();
  client.shutdown(tarn::net::Shutdown::Write).unwrap();
  tarn::String reply;
  client.read_to_string(reply).unwrap();  // "ping"
  server.join().unwrap();
  //! [tcp]
  using tarn::net::TcpListener;
  using tarn::net::TcpStream;
  if (reply != "ping") return 1;

  //! [udp]
  using tarn::net::UdpSocket;
  auto a = UdpSocket::bind("127.0.0.1:0").unwrap();
  auto b = UdpSocket::bind("127.0.0.1:0").unwrap();
  a.send_to(tarn::Str("hi").as_bytes(), b.local_addr().unwrap()).unwrap();
  tarn::u8 buf[16];
  auto [n, from] = b.recv_from(tarn::Slice<tarn::u8>(buf, sizeof buf)).unwrap();  // 2, a's address
  //! [udp]
  using tarn::net::UdpSocket;
  if (n != 2 || from != a.local_addr().unwrap()) return 2;

  //! [ip]
  using tarn::net::IpAddr;
  using tarn::net::Ipv4Addr;
  using tarn::net::Ipv6Addr;
  Ipv4Addr v4 = Ipv4Addr::from_str("192.168.1.20").unwrap();
  bool lan = v4.is_private();  // true
  IpAddr any = IpAddr::from_str("2001:db8:0:0:0:0:0:1").unwrap();
  tarn::String text = tarn::format("{}", any);  // "2001:db8::1"
  bool bad = Ipv4Addr::from_str("010.0.0.1").is_err();  // leading zeros are refused
  //! [ip]
  if (!lan || text != "2001:db8::1" || !bad || any != Ipv6Addr::new_(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1)) return 3;

  //! [socket_addr]
  using tarn::net::Ipv4Addr;
  using tarn::net::SocketAddr;
  SocketAddr sa = SocketAddr::from_str("[fe80::1%2]:8080").unwrap();
  tarn::u32 scope = sa.as_v6()->scope_id();  // 2
  sa.set_port(9090);
  SocketAddr local(Ipv4Addr::LOCALHOST, 80);  // "127.0.0.1:80"
  auto err = SocketAddr::from_str("localhost:80");  // no resolving here: an AddrParseError
  //! [socket_addr]
  if (scope != 2 || tarn::format("{}", sa) != "[fe80::1%2]:9090" || tarn::format("{}", local) != "127.0.0.1:80" ||
      !err.is_err() || tarn::format("{}", err.error()) != "invalid IP address syntax")
    return 4;

  //! [to_socket_addrs]
  using tarn::net::Ipv4Addr;
  using tarn::net::SocketAddr;
  auto addrs = tarn::net::to_socket_addrs("localhost:631").unwrap();  // resolved by getaddrinfo
  for (SocketAddr a : addrs) tarn::println("{}", a);  // 127.0.0.1:631, perhaps [::1]:631
  auto pair = tarn::net::to_socket_addrs(std::pair(Ipv4Addr::LOCALHOST, 631)).unwrap();  // no lookup
  auto wrong = tarn::net::to_socket_addrs("localhost");  // InvalidInput: "invalid socket address"
  //! [to_socket_addrs]
  using tarn::net::Ipv4Addr;
  using tarn::net::SocketAddr;
  if (pair.len() != 1 || !wrong.is_err() || tarn::format("{}", wrong.error()) != "invalid socket address") return 5;
  return 0;
}

TARN_MAIN(run)
