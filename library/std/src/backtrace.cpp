#include "tarn/std/backtrace.hpp"

#include "tarn/backtrace/print.hpp"
#include "tarn/backtrace/symbolize/mod.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/std/env.hpp"
#include "tarn/std/sys_common/backtrace.hpp"

namespace tarn::std::backtrace {

namespace bt = backtrace_tn;
namespace sc = sys_common::backtrace;

namespace {

// 0 not read, 1 disabled, 2 enabled.
::std::atomic<usize> ENABLED{0};

// The variable as text; none when unset or not valid Unicode.
Option<String> env_text(Str key) {
  Result<String, env::VarError> v = env::var(key);
  if (v.is_err()) return None;
  return Some(static_cast<Result<String, env::VarError>&&>(v).value());
}

Bytes vec_bytes(const Vec<u8>& v) { return v.as_slice(); }

}  // namespace

bool Backtrace::enabled() {
  usize e = ENABLED.load();
  if (e == 1) return false;
  if (e >= 2) return true;
  Option<String> v = env_text("TARN_LIB_BACKTRACE");
  if (v.is_none()) v = env_text("TARN_BACKTRACE");
  bool on = v.is_some() && !(v->as_str() == Str("0"));
  ENABLED.store(on ? 2 : 1);
  return on;
}

// The frame after the capturing function's is the one it returns into: the
// same start as comparing each frame's enclosing function with the
// capturing function, without a table search per frame.
__attribute__((always_inline)) inline Backtrace Backtrace::create(void* marker) {
  Capture cap;
  cap.frames.reserve(64);
  Option<usize> start;
  {
    auto guard = sc::lock();
    bt::trace_unsynchronized([&](const bt::Frame& frame) {
      bt::Frame copy = frame.clone();
      if (start.is_none() && copy.ip() == marker) start = Some(cap.frames.len());
      cap.frames.push(BacktraceFrame{copy, Vec<BacktraceSymbol>()});
      return true;
    });
  }
  if (cap.frames.is_empty()) return Backtrace(BacktraceStatus::Unsupported);
  cap.actual_start = start.is_some() ? *start : 0;
  Backtrace b(BacktraceStatus::Captured);
  b.capture_ = Some(Box<sync::Mutex<Capture>>::new_(static_cast<Capture&&>(cap)));
  return b;
}

Backtrace Backtrace::capture() {
  if (!enabled()) return disabled();
  return create(__builtin_return_address(0));
}

Backtrace Backtrace::force_capture() { return create(__builtin_return_address(0)); }

usize Backtrace::frame_count() const {
  if (capture_.is_none()) return 0;
  auto guard = (*capture_)->lock().unwrap();
  return guard->frames.len();
}

void Capture::resolve() {
  if (resolved) return;
  resolved = true;
  auto guard = sc::lock();
  for (BacktraceFrame& f : frames) {
    bt::symbolize::resolve_frame_unsynchronized(f.frame, [&](const bt::symbolize::Symbol& s) {
      BacktraceSymbol out;
      Option<bt::symbolize::SymbolName> name = s.name();
      if (name.is_some()) out.name = Some(Vec<u8>::from_slice(name->as_bytes()));
      Option<bt::BytesOrWideString> file = s.filename_raw();
      if (file.is_some()) out.filename = Some(BytesOrWide{false, Vec<u8>::from_slice(file->as_bytes()), {}});
      out.lineno = s.lineno();
      f.symbols.push(static_cast<BacktraceSymbol&&>(out));
    });
  }
}

namespace {

bt::BytesOrWideString borrow(const BytesOrWide& f) {
  if (f.wide) return bt::BytesOrWideString::wide(f.units.as_slice());
  return bt::BytesOrWideString::bytes(f.bytes.as_slice());
}

sc::Marker marker_of(const BacktraceFrame& f) {
  for (const BacktraceSymbol& s : f.symbols) {
    if (s.name.is_none()) continue;
    sc::Marker m = sc::marker_of(vec_bytes(*s.name));
    if (m != sc::Marker::None) return m;
  }
  return sc::Marker::None;
}

// The frames [from, to) to show of a resolved capture. Cut like the panic
// path's short style: after the last frame of the end marker, and before
// the first frame of the begin marker (a marker at any inline depth makes
// its frame the runtime's).
struct Range {
  usize from, to;
};
Range shown(const Capture& cap, bool all, bool trim) {
  Range r{all ? 0 : cap.actual_start, cap.frames.len()};
  if (!trim) return r;
  for (usize i = cap.actual_start; i < cap.frames.len(); ++i) {
    sc::Marker m = marker_of(cap.frames[i]);
    if (m == sc::Marker::End) r.from = i + 1;
    if (m == sc::Marker::Begin) {
      r.to = i;
      break;
    }
  }
  if (r.from > r.to) r.from = r.to;
  return r;
}

}  // namespace

core::fmt::Result Backtrace::fmt_display(core::fmt::Formatter& f) const { return display(f, false); }
core::fmt::Result Backtrace::fmt_debug(core::fmt::Formatter& f) const { return debug(f, false); }
core::fmt::Result TrimmedBacktrace::fmt_display(core::fmt::Formatter& f) const { return bt_.display(f, true); }
core::fmt::Result TrimmedBacktrace::fmt_debug(core::fmt::Formatter& f) const { return bt_.debug(f, true); }

core::fmt::Result Backtrace::display(core::fmt::Formatter& f, bool trim) const {
  if (status_ == BacktraceStatus::Unsupported) return f.write_str("unsupported backtrace");
  if (status_ == BacktraceStatus::Disabled) return f.write_str("disabled backtrace");
  auto guard = (*capture_)->lock().unwrap();
  Capture& cap = *guard;
  cap.resolve();
  bool full = f.alternate();
  bt::PrintFmt style = full ? bt::PrintFmt::Full : bt::PrintFmt::Short;
  Option<Vec<u8>> cwd = sc::current_dir();
  Option<Bytes> cwd_bytes;
  if (cwd.is_some()) cwd_bytes = Some(vec_bytes(*cwd));
  auto print_path = [&](core::fmt::Formatter& out, bt::BytesOrWideString file) {
    return sc::output_filename(out, file, style, cwd_bytes);
  };
  bt::BacktraceFmt fmt(f, style, bt::PrintPath(print_path));
  if (fmt.add_context().is_err()) return core::fmt::ERR;
  Range range = shown(cap, full, trim);
  for (usize i = range.from; i < range.to; ++i) {
    const BacktraceFrame& frame = cap.frames[i];
    bt::BacktraceFrameFmt ff = fmt.frame();
    if (frame.symbols.is_empty()) {
      if (ff.print_raw(frame.frame.ip(), nullptr, None, None).is_err()) return core::fmt::ERR;
      continue;
    }
    for (const BacktraceSymbol& s : frame.symbols) {
      Option<bt::symbolize::SymbolName> name;
      if (s.name.is_some()) name = Some(bt::symbolize::SymbolName(vec_bytes(*s.name)));
      Option<bt::BytesOrWideString> file;
      if (s.filename.is_some()) file = Some(borrow(*s.filename));
      if (ff.print_raw(frame.frame.ip(), name.is_some() ? &*name : nullptr, file, s.lineno).is_err())
        return core::fmt::ERR;
    }
  }
  return fmt.finish();
}

core::fmt::Result BacktraceSymbol::fmt_debug(core::fmt::Formatter& f) const {
  if (f.write_str("{ ").is_err()) return core::fmt::ERR;
  if (name.is_some()) {
    bt::symbolize::SymbolName n(vec_bytes(*name));
    if (write(f, "fn: \"{:#}\"", n).is_err()) return core::fmt::ERR;
  } else if (f.write_str("fn: <unknown>").is_err()) {
    return core::fmt::ERR;
  }
  if (filename.is_some()) {
    Option<Vec<u8>> cwd = sc::current_dir();
    Option<Bytes> cwd_bytes;
    if (cwd.is_some()) cwd_bytes = Some(vec_bytes(*cwd));
    if (f.write_str(", file: \"").is_err() ||
        sc::output_filename(f, borrow(*filename), bt::PrintFmt::Short, cwd_bytes).is_err() ||
        f.write_str("\"").is_err())
      return core::fmt::ERR;
  }
  if (lineno.is_some() && write(f, ", line: {:?}", *lineno).is_err()) return core::fmt::ERR;
  return f.write_str(" }");
}

core::fmt::Result Backtrace::debug(core::fmt::Formatter& f, bool trim) const {
  if (status_ == BacktraceStatus::Unsupported) return f.write_str("<unsupported>");
  if (status_ == BacktraceStatus::Disabled) return f.write_str("<disabled>");
  auto guard = (*capture_)->lock().unwrap();
  Capture& cap = *guard;
  cap.resolve();
  if (f.write_str("Backtrace ").is_err()) return core::fmt::ERR;
  auto list = f.debug_list();
  Range range = shown(cap, false, trim);
  for (usize i = range.from; i < range.to; ++i) {
    if (cap.frames[i].frame.ip() == nullptr) continue;
    for (const BacktraceSymbol& s : cap.frames[i].symbols) list.entry(s);
  }
  return list.finish();
}

}  // namespace tarn::std::backtrace

tarn::core::fmt::Result tarn::core::fmt::Debug<tarn::std::backtrace::BacktraceStatus>::fmt(
    const tarn::std::backtrace::BacktraceStatus& s, Formatter& f) {
  using S = tarn::std::backtrace::BacktraceStatus;
  return f.write_str(s == S::Unsupported ? Str("Unsupported") : s == S::Disabled ? Str("Disabled") : Str("Captured"));
}
