// Small programs of the kinds a newcomer writes first, each written the
// obvious way: an echo server, a process pipeline, a configuration file in a
// hash map, and a worker thread that panics and shows its backtrace. The
// first argument picks one.
#include "tarn/main.hpp"
#include "tarn/std.hpp"

using tarn::io::Result;
using tarn::Str;
using tarn::String;

// A TCP echo server on the loopback address, one thread a connection; the
// client sends lines and reads them back.
static Result<tarn::Unit> echo() {
  auto listener = TARN_TRY(tarn::net::TcpListener::bind("127.0.0.1:0"));
  auto addr = TARN_TRY(listener.local_addr());
  auto server = tarn::thread::spawn([listener = static_cast<tarn::net::TcpListener&&>(listener)]() {
    tarn::Vec<tarn::thread::JoinHandle<void>> workers;
    for (int i = 0; i < 2; ++i) {
      auto [stream, peer] = listener.accept().unwrap();
      workers.push(tarn::thread::spawn([stream = static_cast<tarn::net::TcpStream&&>(stream)]() {
        tarn::io::BufReader<const tarn::net::TcpStream&> in(stream);
        tarn::io::LineWriter<const tarn::net::TcpStream&> out(stream);
        String line;
        while (in.read_line(line).unwrap() != 0) {
          (void)tarn::write(out, "echo: {}", line);
          line.clear();
        }
      }));
    }
    for (auto& w : workers) (void)w.join();
  });
  for (Str who : {Str("first"), Str("second")}) {
    auto client = TARN_TRY(tarn::net::TcpStream::connect(addr));
    TARN_TRY(tarn::write(client, "hello from {}\nbye\n", who));
    TARN_TRY(client.shutdown(tarn::net::Shutdown::Write));
    String reply;
    TARN_TRY(client.read_to_string(reply));
    tarn::print("{}", reply);
  }
  (void)server.join();
  return tarn::Ok();
}

// `printf ... | sort | uniq -c`, wired by hand: each child's output is the
// next one's input.
static Result<tarn::Unit> pipeline() {
  using tarn::process::Command;
  using tarn::process::Stdio;
  auto words = TARN_TRY(Command("printf", {"b\\na\\nb\\nc\\nb\\n"}).stdout(Stdio::piped()).spawn());
  auto sort = TARN_TRY(Command("sort").stdin(words.stdout.take().unwrap()).stdout(Stdio::piped()).spawn());
  auto uniq = TARN_TRY(Command("uniq", {"-c"}).stdin(sort.stdout.take().unwrap()).stdout(Stdio::piped()).spawn());
  auto out = TARN_TRY(uniq.wait_with_output());
  TARN_TRY(words.wait());
  TARN_TRY(sort.wait());
  for (Str line : tarn::str::lines(String::from_utf8_lossy(out.stdout.as_slice()).as_str()))
    tarn::println("{}", tarn::str::trim(line));
  tarn::println("uniq: {}", out.status);
  return tarn::Ok();
}

// `key = value` lines into a map, comments and blank lines skipped; lookups
// by literal, with defaults.
static Result<tarn::Unit> config() {
  String text;
  TARN_TRY(tarn::io::stdin().read_to_string(text));
  tarn::HashMap<String, String> settings;
  for (Str line : tarn::str::lines(text)) {
    line = tarn::str::trim(line);
    if (line.is_empty() || tarn::str::starts_with(line, '#')) continue;
    auto kv = tarn::str::split_once(line, '=');
    if (!kv) {
      tarn::eprintln("not a setting: {:?}", line);
      continue;
    }
    settings.insert(String::from(tarn::str::trim(kv->head)), String::from(tarn::str::trim(kv->tail)));
  }
  auto text_of = [](const String& s) { return s.as_str(); };
  tarn::u16 port = tarn::str::parse<tarn::u16>(settings.get("port").map(text_of).unwrap_or("80")).unwrap_or(0);
  tarn::println("host = {}", settings.get("host").map(text_of).unwrap_or("localhost"));
  tarn::println("port = {}", port);
  tarn::println("has debug: {}", settings.contains_key("debug"));
  tarn::println("{} settings", settings.len());
  return tarn::Ok();
}

// A worker panics; the main thread reports it and goes on. The hook shows the
// worker's own frames.
[[gnu::noinline]] static int divide(int a, int b) {
  if (b == 0) tarn::panic("division of {} by zero", a);
  return a / b;
}
static Result<tarn::Unit> worker() {
  tarn::set_hook([](const tarn::PanicInfo& info) {
    auto bt = tarn::backtrace::Backtrace::force_capture();
    tarn::eprintln("worker failed: {}", info);
    tarn::eprintln("{}", bt.trimmed());
  });
  auto h = tarn::thread::Builder().name(String::from("worker")).spawn([] { return divide(7, 0); }).unwrap();
  auto r = h.join();
  tarn::println("the worker {}", r.is_err() ? "panicked" : "finished");
  return tarn::Ok();
}

static int run() {
  auto args = tarn::env::args();
  args.next();
  String mode = args.next().unwrap_or(String::from(""));
  Result<tarn::Unit> r = mode == "echo"       ? echo()
                         : mode == "pipeline" ? pipeline()
                         : mode == "config"   ? config()
                         : mode == "worker"   ? worker()
                                              : Result<tarn::Unit>(tarn::Ok());
  if (r.is_err()) {
    tarn::eprintln("{}: {}", mode, r.error());
    return 1;
  }
  return 0;
}

TARN_MAIN(run)
