// A whole program for the reference of tarn::net: UDP with a read timeout.
//! [program]
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::Duration;
using tarn::io::ErrorKind;
using tarn::net::UdpSocket;

static int run() {
  auto server = UdpSocket::bind("127.0.0.1:0").unwrap();
  auto client = UdpSocket::bind("127.0.0.1:0").unwrap();
  client.connect(server.local_addr().unwrap()).unwrap();  // send and recv talk to the server
  client.set_read_timeout(tarn::Some(Duration::from_millis(200))).unwrap();
  client.send(tarn::Str("ping").as_bytes()).unwrap();

  tarn::u8 buf[512];  // a longer datagram would be cut to fit
  auto [n, from] = server.recv_from(tarn::Slice<tarn::u8>(buf, sizeof buf)).unwrap();
  server.send_to(tarn::Bytes(buf, n), from).unwrap();  // one answer, then silence

  int answers = 0, timeouts = 0;
  for (int i = 0; i < 2; ++i) {
    auto got = client.recv(tarn::Slice<tarn::u8>(buf, sizeof buf));
    if (got.is_ok()) {
      auto text = tarn::str::from_utf8(tarn::Bytes(buf, got.value()));  // bytes to text, checked
      tarn::println("answer: {}", text.is_ok() ? text.value() : tarn::Str("(not UTF-8)"));
      ++answers;
    } else if (got.error().kind() == ErrorKind::WouldBlock) {  // the timeout, on Linux
      tarn::println("no answer within 200 ms");
      ++timeouts;
    } else {
      tarn::eprintln("recv: {}", got.error());
      return 1;
    }
  }
  return answers == 1 && timeouts == 1 ? 0 : 1;
}

TARN_MAIN(run)
//! [program]
