// Exercises the standard streams in one of several modes (argv[1]) so the
// process tests can watch descriptors, exit flushing and closed streams.
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "tarn/main.hpp"
#include "tarn/std.hpp"
#include "tarn/std/sys_common/at_exit_imp.hpp"
#include "tarn/std/sys_common/mod.hpp"

namespace io = tarn::std::io;
using tarn::Bytes;
using tarn::String;

namespace {

// Leaked locks stay reachable from here, so leak checkers do not object.
io::StdoutLock* g_leaked = nullptr;

Bytes b(const char* s) { return Bytes(reinterpret_cast<const tarn::u8*>(s), strlen(s)); }
void note(const std::string& s) { (void)io::stderr().write_all(Bytes(reinterpret_cast<const tarn::u8*>(s.data()), s.size())); }

int run() {
  auto args = tarn::env::args_os();
  (void)args.next();
  auto m = args.next();
  std::string mode = m ? std::string(m->as_bytes().begin(), m->as_bytes().end()) : "";

  if (mode == "closed-out") {
    ::close(1);
    auto w = io::stdout().write(b("lost line\n"));
    auto all = io::stdout().write_all(b("more\n"));
    auto fl = io::stdout().flush();
    note(w.is_ok() && w.value() == 10 && all.is_ok() && fl.is_ok() ? "ok\n" : "failed\n");
  } else if (mode == "closed-in") {
    ::close(0);
    String s = String::from("keep");
    auto r = io::stdin().read_line(s);
    tarn::Vec<tarn::u8> v;
    auto e = io::stdin().read_to_end(v);
    note(r.is_ok() && r.value() == 0 && s == tarn::Str("keep") && e.is_ok() && e.value() == 0
             ? "ok\n"
             : "failed\n");
  } else if (mode == "echo") {
    auto in = io::stdin().lock();
    String line;
    int n = 0;
    for (;;) {
      line.clear();
      auto r = in.read_line(line);
      if (r.is_err() || r.value() == 0) break;
      std::string out = std::to_string(++n) + ":" + std::string(line.as_str().data(), line.len());
      (void)io::stdout().write_all(Bytes(reinterpret_cast<const tarn::u8*>(out.data()), out.size()));
    }
  } else if (mode == "partial") {
    (void)io::stdout().write_all(b("line\npartial"));
    note("wrote\n");
  } else if (mode == "abort") {
    (void)io::stdout().write_all(b("line\npartial"));
    tarn::std::process::abort();
  } else if (mode == "leaked-lock") {
    // Another thread takes the lock and never gives it back.
    std::thread t([] {
      g_leaked = new io::StdoutLock(io::stdout().lock());
      (void)g_leaked->write_all(b("partial"));
    });
    t.join();
  } else if (mode == "leaked-lock-same-thread") {
    g_leaked = new io::StdoutLock(io::stdout().lock());
    (void)g_leaked->write_all(b("partial"));
  } else if (mode == "write-error") {
    auto r = io::stdout().write_all(b("x\n"));
    std::string out = r.is_ok() ? "ok\n" : "err " + std::to_string(*r.error().raw_os_error()) + "\n";
    note(out);
  } else if (mode == "println") {
    tarn::println("value {} and {:>5}", 42, "pad");
    tarn::eprintln("to stderr {}", 7);
  } else if (mode == "set-print-none") {
    auto prev = io::set_print(tarn::None);
    note(prev.is_none() && !io::stdio::testing::local_streams_used() ? "untouched\n" : "touched\n");
  } else if (mode == "unbuffered-after-exit") {
    // An at-exit action queued after the first use of stdout runs after the
    // cleanup: its partial line must appear without any flush.
    (void)io::stdout().write_all(b("first "));
    (void)tarn::std::sys_common::at_exit_imp::push(tarn::BoxFnOnce<void()>([] {
      (void)io::stdout().write_all(b("late"));
    }));
  } else if (mode == "reentrant") {
    auto outer = io::stdout().lock();
    (void)outer.write_all(b("outer "));
    (void)io::stdout().write_all(b("inner\n"));  // same thread: must not deadlock
  } else if (mode == "lines") {
    // Errors are items: the walk goes on after them.
    int n = 0;
    for (auto line : io::stdin().lines()) {
      if (line.is_ok())
        tarn::println("{}:[{}]", ++n, line.value());
      else
        tarn::println("{}:error {:?}", ++n, line.error().kind());
    }
    // The walk's lock is gone: another thread can read standard input.
    std::thread t([] {
      String rest;
      tarn::println("after: {}", io::stdin().read_line(rest).unwrap());
    });
    t.join();
  } else if (mode == "lines-then-rest") {
    // The lock's buffer keeps what the walk did not take.
    {
      auto lock = io::stdin().lock();
      auto lines = lock.lines();
      tarn::println("first: {:?}", lines.next().unwrap().unwrap());
    }
    for (auto piece : io::stdin().lock().split(' ')) tarn::println("piece: {:?}", piece.unwrap());
  }
  return 0;
}

}  // namespace

TARN_MAIN(run)
