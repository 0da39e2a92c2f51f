/*
 * Decides from the environment whether a panic prints a backtrace and in which style, and prints
 * the calling thread's stack. DisplayBacktrace::fmt_display drives the rest: it reads the working
 * directory, gives output_filename to the printer as its path callback, and gathers a frame's
 * symbols before printing that frame. In the short style, marker_of turns symbol names into the
 * cut points that bound the visible frames. fmt_display does not take LOCK itself, so its caller
 * must hold it, as print does.
 */
#include "tarn/std/sys_common/backtrace.hpp"

#include "tarn/backtrace/symbolize/mod.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/str/lossy.hpp"
#include "tarn/std/env.hpp"
#include "tarn/std/path.hpp"

namespace tarn::std::sys_common::backtrace {

// Constant initialization lets the lock be taken before any dynamic initializer has run.
constinit StaticMutex LOCK;

StaticMutex::Guard lock() { return LOCK.lock(); }

namespace {

// 0 not read, 1 runtime-disabled, 2 short, 3 full.
::std::atomic<usize> ENABLED{0};

}  // namespace


// The first call parses the variable and caches a code; later calls decode the code without
// touching the environment. Threads racing on the first call may each parse it, which needs no
// lock because each stores a complete code.
TarnBacktrace tarn_backtrace_env() {
  switch (ENABLED.load()) {
    case 1: return TarnBacktrace::runtime_disabled();
    case 2: return TarnBacktrace::print(PrintFmt::Short);
    case 3: return TarnBacktrace::print(PrintFmt::Full);
    default: break;
  }
  Option<ffi::OsString> v = env::var_os("TARN_BACKTRACE");
  TarnBacktrace r = TarnBacktrace::print(PrintFmt::Short);
  usize code = 2;
  if (v.is_none() || *v == Str("0")) {
    r = TarnBacktrace::runtime_disabled();
    code = 1;
  } else if (*v == Str("full")) {
    r = TarnBacktrace::print(PrintFmt::Full);
    code = 3;
  }
  ENABLED.store(code);
  return r;
}

Option<Vec<u8>> current_dir() {
  io::Result<path::PathBuf> cwd = env::current_dir();
  if (cwd.is_err()) return None;
  return Some(Vec<u8>::from_slice(cwd.value().as_path().as_bytes()));
}

// With cwd "/home/u/app", the short style prints "/home/u/app/src/a.cpp" as "./src/a.cpp". A
// relative path, an unknown cwd, a path outside it or a remainder that is not UTF-8 falls through
// to the full path at the end.
core::fmt::Result output_filename(core::fmt::Formatter& f, BytesOrWideString file, PrintFmt format,
                                  Option<Bytes> cwd) {
  if (file.is_wide()) return f.write_str("<unknown>");
  Bytes path = file.as_bytes();
  if (format == PrintFmt::Short && path.len() > 0 && path[0] == '/' && cwd.is_some()) {
    auto rest = path::Path::from_bytes(path).strip_prefix(path::Path::from_bytes(*cwd));
    if (rest.is_ok()) {
      auto text = core::str::from_utf8(rest.value().as_bytes());
      if (text.is_ok()) {
        if (f.write_str(".").is_err() || f.write_str("/").is_err()) return core::fmt::ERR;
        return f.write_str(text.value());
      }
    }
  }
  return core::str::Utf8Lossy::from_bytes(path).fmt_display(f);
}

namespace {

bool contains(Bytes hay, Str needle) {
  if (hay.len() < needle.len()) return false;
  for (usize i = 0; i + needle.len() <= hay.len(); ++i)
    if (__builtin_memcmp(hay.ptr + i, needle.data(), needle.len()) == 0) return true;
  return false;
}

}  // namespace

// Searches for a substring because a full symbol name carries the namespace and template arguments
// around the marker's own name.
Marker marker_of(Bytes name) {
  if (contains(name, "__tarn_begin_short_backtrace")) return Marker::Begin;
  if (contains(name, "__tarn_end_short_backtrace")) return Marker::End;
  return Marker::None;
}

core::fmt::Result DisplayBacktrace::fmt_display(core::fmt::Formatter& fmt) const {
  Option<Vec<u8>> cwd = current_dir();
  Option<Bytes> cwd_bytes;
  // Borrows from cwd, which therefore has to outlive the walk below.
  if (cwd.is_some()) cwd_bytes = Some(cwd->as_slice());
  PrintFmt style = format;
  auto print_path = [&](core::fmt::Formatter& f, BytesOrWideString file) {
    return output_filename(f, file, style, cwd_bytes);
  };
  if (fmt.write_str("stack backtrace:\n").is_err()) return core::fmt::ERR;
  backtrace_tn::BacktraceFmt bt(fmt, style, backtrace_tn::PrintPath(print_path));
  if (bt.add_context().is_err()) return core::fmt::ERR;
  usize idx = 0;
  core::fmt::Result res = core::fmt::OK;
  // The short style stays silent until it meets the end marker; the full style prints from the
  // first frame.
  bool start = style != PrintFmt::Short;
  // One frame's symbols, innermost first. They borrow from the resolver's
  // cache, which stays as it is until the next frame is resolved.
  Vec<backtrace_tn::symbolize::Symbol> symbols;
  backtrace_tn::trace_unsynchronized([&](const backtrace_tn::Frame& frame) {
    // Hidden frames count too: idx 0 to 100 are examined and 101 stops the walk.
    if (style == PrintFmt::Short && idx > MAX_NB_FRAMES) return false;
    symbols.clear();
    Marker marker = Marker::None;
    backtrace_tn::symbolize::resolve_frame_unsynchronized(frame, [&](const backtrace_tn::symbolize::Symbol& sym) {
      symbols.push(backtrace_tn::symbolize::Symbol(sym));
      if (style != PrintFmt::Short || marker != Marker::None) return;
      Option<backtrace_tn::symbolize::SymbolName> name = sym.name();
      Option<Str> text = name.is_some() ? name->as_str() : None;
      if (text.is_some()) marker = marker_of(text->as_bytes());
    });
    // A marker at any inline depth makes the whole frame the runtime's:
    // what was inlined into it is the runtime's call of the user's code.
    if (marker == Marker::Begin && start) return false;
    // Printing starts with the next frame, since this one still has a marker and fails the test
    // below.
    if (marker == Marker::End) start = true;
    if (start && marker == Marker::None) {
      // A later symbol of this frame printing fine must not hide an error.
      for (const backtrace_tn::symbolize::Symbol& sym : symbols)
        if (res.is_ok()) res = bt.frame().symbol(frame, sym);
      // A frame that resolved to nothing is still shown by its address.
      if (symbols.is_empty()) res = bt.frame().print_raw(frame.ip(), nullptr, None, None);
    }
    idx += 1;
    return res.is_ok();
  });
  if (res.is_err()) return res;
  if (bt.finish().is_err()) return core::fmt::ERR;
  if (style == PrintFmt::Short)
    return fmt.write_str(
        "note: Some details are omitted, run with `TARN_BACKTRACE=full` for a verbose backtrace.\n");
  return core::fmt::OK;
}

}  // namespace tarn::std::sys_common::backtrace
