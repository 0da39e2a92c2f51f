// The examples of tarn::net in the reference. A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::net::TcpListener;
using tarn::net::TcpStream;
using tarn::net::UdpSocket;

static int run() {
  //! [tcp]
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
  if (reply != "ping") return 1;

  //! [udp]
  auto a = UdpSocket::bind("127.0.0.1:0").unwrap();
  auto b = UdpSocket::bind("127.0.0.1:0").unwrap();
  a.send_to(tarn::Str("hi").as_bytes(), b.local_addr().unwrap()).unwrap();
  tarn::u8 buf[16];
  auto [n, from] = b.recv_from(tarn::Slice<tarn::u8>(buf, sizeof buf)).unwrap();  // 2, a's address
  //! [udp]
  if (n != 2 || from != a.local_addr().unwrap()) return 2;
  return 0;
}

TARN_MAIN(run)
