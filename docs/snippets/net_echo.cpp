// A whole program for the reference of tarn::net: an echo server.
//! [program]
#include <tarn/main.hpp>
#include <tarn/std.hpp>

using tarn::net::TcpListener;
using tarn::net::TcpStream;

// Answers each line of one connection with the same line until the peer
// closes its writing half. The reader and the writer share the one stream.
static tarn::io::Result<tarn::Unit> echo(const TcpStream& stream) {
  tarn::io::BufReader<const TcpStream&> in(stream);
  tarn::io::BufWriter<const TcpStream&> out(stream);
  tarn::String line;
  while (TARN_TRY(in.read_line(line)) > 0) {
    TARN_TRY(out.write_all(line.as_bytes()));
    TARN_TRY(out.flush());  // answer before waiting for the next line
    line.clear();
  }
  return tarn::Ok();
}

static int run() {
  auto listener = TcpListener::bind("127.0.0.1:0").unwrap();  // port 0: any free port
  auto addr = listener.local_addr().unwrap();
  auto server = tarn::thread::spawn([&listener] {
    for (auto stream : listener.incoming()) {
      if (stream.is_err()) continue;
      auto done = echo(stream.value());
      if (done.is_err()) tarn::eprintln("echo: {}", done.error());
      return;  // one connection, for the example
    }
  });

  auto client = TcpStream::connect(addr).unwrap();
  tarn::write(client, "hello\nworld\n").unwrap();
  client.shutdown(tarn::net::Shutdown::Write).unwrap();  // the server reads the end
  tarn::String reply;
  client.read_to_string(reply).unwrap();  // until the server closes
  server.join().unwrap();
  tarn::print("{}", reply);  // hello, world
  return reply == "hello\nworld\n" ? 0 : 1;
}

TARN_MAIN(run)
//! [program]
