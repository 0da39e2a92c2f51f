// The examples of tarn::os::unix in the reference. The program runs as a test
// in a scratch directory; a wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

// `unix_`: the plain name `unix` is a macro under -std=gnu++20.
using tarn::os::unix_::UnixDatagram;
using tarn::os::unix_::UnixListener;
using tarn::os::unix_::UnixStream;

static int run() {
  //! [stream]
  auto listener = UnixListener::bind("app.sock").unwrap();  // creates the socket file
  auto server = tarn::thread::spawn([&listener] {
    auto [conn, peer] = listener.accept().unwrap();  // peer: (unnamed)
    tarn::String got;
    conn.read_to_string(got).unwrap();
    return got;
  });
  auto client = UnixStream::connect("app.sock").unwrap();
  client.write_all(tarn::Str("hello").as_bytes()).unwrap();
  client.shutdown(tarn::net::Shutdown::Write).unwrap();
  tarn::String got = server.join().unwrap();  // "hello"
  tarn::fs::remove_file("app.sock").unwrap();  // dropping the listener leaves the file
  //! [stream]
  if (got != "hello") return 1;

  //! [addr]
  auto l = UnixListener::bind("named.sock").unwrap();
  auto a = l.local_addr().unwrap();
  bool named = a.as_pathname() == tarn::Some(tarn::Path::new_("named.sock"));
  auto [x, y] = UnixStream::pair().unwrap();
  bool unnamed = x.local_addr().unwrap().is_unnamed();
  tarn::String shown = tarn::format("{:?}", a);  // "\"named.sock\" (pathname)"
  auto cred = x.peer_cred().unwrap();  // this process: cred.pid == Some(getpid())
  //! [addr]
  if (!named || !unnamed || shown != "\"named.sock\" (pathname)" || cred.pid.is_none()) return 2;
  (void)y;

  //! [datagram]
  auto inbox = UnixDatagram::bind("inbox.sock").unwrap();
  auto sender = UnixDatagram::unbound().unwrap();
  sender.send_to(tarn::Str("ping").as_bytes(), "inbox.sock").unwrap();  // one whole message
  tarn::u8 buf[64];
  auto [n, from] = inbox.recv_from(tarn::Slice<tarn::u8>(buf, sizeof buf)).unwrap();  // 4, (unnamed)
  //! [datagram]
  if (n != 4 || !from.is_unnamed()) return 3;

  //! [glibc_version]
  auto v = tarn::os::unix_::glibc_version();  // Some((2, 36)) on a current system
  bool modern = v.is_some() && (v->major > 2 || v->minor >= 17);
  //! [glibc_version]
  if (!modern) return 4;
  return 0;
}

TARN_MAIN(run)
