// Sockets: `tarn::net` parses and prints addresses and speaks TCP and UDP.
// Here a server thread on the loopback address answers one client; port 0
// asks the system for a free port.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

static tarn::io::Result<tarn::Unit> run_sockets() {
  using tarn::net::TcpListener;
  using tarn::net::TcpStream;

  // Addresses parse from text and print back in their standard form.
  auto addr = tarn::net::SocketAddr::from_str("[2001:db8:0:0:0:0:0:1]:8080");
  tarn::println("parsed {} (port {})", addr.value(), addr.value().port());
  tarn::println("bad address: {}", tarn::net::SocketAddr::from_str("10.0.0.300:1").error());

  // A server that answers each line with the line in capitals.
  TcpListener listener = TARN_TRY(TcpListener::bind("127.0.0.1:0"));
  tarn::net::SocketAddr where = TARN_TRY(listener.local_addr());
  auto server = tarn::thread::spawn([listener = static_cast<TcpListener&&>(listener)]() -> tarn::io::Result<int> {
    auto [stream, peer] = TARN_TRY(listener.accept());
    // Reader and writer borrow the one stream: one descriptor a connection.
    tarn::io::BufReader<const TcpStream&> reader(stream);
    tarn::io::LineWriter<const TcpStream&> writer(stream);
    int answered = 0;
    for (auto line : reader.lines()) {  // each line without its "\n"
      TARN_TRY(tarn::write(writer, "{}\n", tarn::str::to_uppercase(TARN_TRY(line))));
      ++answered;
    }
    return tarn::Ok(answered);
  });

  // The client: connect, send two lines, close its sending side, read back.
  TcpStream client = TARN_TRY(TcpStream::connect(where));
  TARN_TRY(tarn::write(client, "hello\nsockets\n"));
  TARN_TRY(client.shutdown(tarn::net::Shutdown::Write));
  tarn::String reply;
  TARN_TRY(client.read_to_string(reply));
  tarn::print("reply:\n{}", reply);
  tarn::println("the server answered {} lines", TARN_TRY(server.join().unwrap()));

  // Nobody listens on a port that was just closed: an error value.
  auto refused = TcpStream::connect(where);
  tarn::println("connecting again: {:?}", refused.error().kind());
  return tarn::Ok();
}

static int run() {
  auto r = run_sockets();
  if (r.is_err()) {
    tarn::eprintln("sockets: {}", r.error());
    return 1;
  }
  return 0;
}

TARN_MAIN(run)
