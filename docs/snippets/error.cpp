// The examples of tarn::std::error and tarn::SyncOnceCell in the reference.
// A wrong result exits non-zero.
#include <tarn/main.hpp>
#include <tarn/std.hpp>

//! [error]
using tarn::std::error::Error;
struct BadLine : Error {  // the lower-level error
  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const override { return f.write_str("line 3: no '='"); }
  tarn::fmt::Result fmt_debug(tarn::fmt::Formatter& f) const override { return f.write_str("BadLine"); }
};
struct ConfigError : Error {
  BadLine line;
  tarn::fmt::Result fmt_display(tarn::fmt::Formatter& f) const override { return f.write_str("bad config"); }
  tarn::fmt::Result fmt_debug(tarn::fmt::Formatter& f) const override { return f.write_str("ConfigError"); }
  tarn::Option<const Error&> source() const override { return tarn::SomeRef<const Error>(line); }
};
//! [error]

//! [once_cell]
static tarn::SyncOnceCell<tarn::String> GREETING;  // built on first use, by one thread

static const tarn::String& greeting() {
  return GREETING.get_or_init([] { return tarn::format("hello from {}", "tarn"); });
}
//! [once_cell]

static int run() {
  //! [box_dyn]
  using Boxed = tarn::std::BoxDyn<tarn::std::error::Error>;
  Boxed e = Boxed::make<ConfigError>();
  tarn::String text = tarn::format("{}: {}", *e, *e->source());  // "bad config: line 3: no '='"
  //! [box_dyn]
  if (text != "bad config: line 3: no '='") return 1;

  bool before = GREETING.get().is_none();
  tarn::thread::spawn([] { (void)greeting(); }).join().unwrap();
  if (!before || greeting() != "hello from tarn" || &greeting() != &*GREETING.get()) return 2;
  return 0;
}

TARN_MAIN(run)
