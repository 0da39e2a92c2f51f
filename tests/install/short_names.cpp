// Each umbrella header on its own gives its module's short names, and
// tarn/std.hpp gives them all. The headers test compiles this file against
// the installed include root with TARN_UMBRELLA, the header to include, and
// TARN_NAMES, the module whose names are used: once per module umbrella,
// and once per module with tarn/std.hpp.
#define TARN_STR(x) #x
// The extra layer lets the argument expand before `#` turns it into text: with TARN_UMBRELLA set
// to `std` this yields "tarn/std.hpp".
#define TARN_HEADER(x) TARN_STR(tarn/x.hpp)
#include TARN_HEADER(TARN_UMBRELLA)

// Numbering starts at 1 because `#if` reads an undefined identifier as 0: a module with no entry
// here matches no branch and reaches the #error.
#define TARN_IS_fmt 1
#define TARN_IS_io 2
#define TARN_IS_fs 3
#define TARN_IS_net 4
#define TARN_IS_process 5
#define TARN_IS_env 6
#define TARN_IS_thread 7
#define TARN_IS_sync 8
#define TARN_IS_collections 9
#define TARN_IS_time 10
#define TARN_IS_str 11
#define TARN_IS_num 12
#define TARN_IS_panic 13
#define TARN_IS_backtrace 14
#define TARN_PICK(x) TARN_IS_##x
// `##` does not expand its operands, so this step expands TARN_NAMES first: `io` gives TARN_IS_io,
// then 2. Calling TARN_PICK directly would paste TARN_IS_TARN_NAMES.
#define TARN_WHICH(x) TARN_PICK(x)
#define WHICH TARN_WHICH(TARN_NAMES)

void uses() {
#if WHICH == TARN_IS_fmt
  tarn::String s = tarn::format("{} {:?} {:.2}", 1, "two", 3.0);
  tarn::println("{}", s);
  tarn::eprintln("{:>4}", s.len());
  // The spelled-out result type is part of the check: writing to a String gives fmt::Result,
  // writing to an io writer gives io::Result.
  tarn::fmt::Result r = tarn::write(s, "{}", 'x');
  (void)r;
#elif WHICH == TARN_IS_io
  auto out = tarn::io::stdout();
  // `out` is a named local declared before `w`, so it is destroyed after the writer that holds its
  // lock.
  tarn::io::BufWriter<tarn::io::StdoutLock> w(out.lock());
  tarn::io::Result<tarn::Unit> r = tarn::write(w, "{}\n", 1);
  (void)r;
#elif WHICH == TARN_IS_fs
  tarn::PathBuf p = tarn::Path("/tmp").join("x");
  tarn::io::Result<tarn::String> text = tarn::fs::read_to_string(p.as_path());
  tarn::path::Path q = p.as_path();
  (void)text, (void)q;
#elif WHICH == TARN_IS_net
  // Port 0 lets the system pick a free port.
  auto listener = tarn::net::TcpListener::bind("127.0.0.1:0");
  tarn::net::Ipv4Addr a = tarn::net::Ipv4Addr::LOCALHOST;
  (void)listener, (void)a;
#elif WHICH == TARN_IS_process
  auto out = tarn::process::Command("true").output();
  (void)out;
#elif WHICH == TARN_IS_env
  auto home = tarn::env::var_os("HOME");
  tarn::usize n = tarn::env::args().len();
  (void)home, (void)n;
#elif WHICH == TARN_IS_thread
  auto h = tarn::thread::spawn([] { return 1; });
  int v = h.join().unwrap();
  (void)v;
#elif WHICH == TARN_IS_sync
  auto m = tarn::Arc<tarn::sync::Mutex<int>>::new_(0);
  *m->lock().unwrap() += 1;
  static tarn::SyncOnceCell<int> cell;
  (void)cell;
#elif WHICH == TARN_IS_collections
  tarn::Vec<int> v{1, 2};
  tarn::HashMap<tarn::String, int> h;
  h.insert(tarn::String::from("a"), v[0]);
  tarn::BTreeMap<int, int> b;
  tarn::HashSet<int> hs;
  tarn::BTreeSet<int> bs;
  (void)b, (void)hs, (void)bs;
#elif WHICH == TARN_IS_time
  tarn::time::Instant t = tarn::time::Instant::now();
  tarn::Duration d = t.elapsed();
  (void)d;
#elif WHICH == TARN_IS_str
  auto words = tarn::str::split("a,b", ",");
  tarn::String up = tarn::str::to_uppercase("a");
  auto n = tarn::str::parse<int>("12");
  bool digit = tarn::char_::is_ascii_digit(U'1');
  (void)words, (void)up, (void)n, (void)digit;
#elif WHICH == TARN_IS_num
  // 15 * 16 + 15, so 255.
  auto n = tarn::num::from_str_radix<int>("ff", 16);
  (void)n;
#elif WHICH == TARN_IS_panic
  auto r = tarn::catch_unwind([] { return 1; });
  auto hook = tarn::take_hook();
  // Puts the taken hook back; the cast is a move written without `<utility>`.
  tarn::set_hook(static_cast<decltype(hook)&&>(hook));
  (void)r;
#elif WHICH == TARN_IS_backtrace
  tarn::backtrace::Backtrace bt = tarn::backtrace::Backtrace::capture();
  // With only the backtrace umbrella included, that header must supply println too.
  tarn::println("{}", bt);
#else
#error "no uses for this umbrella header"
#endif
}
