/*
 * Captures the calling thread's stack cheaply and turns it into text only when asked. A capture
 * walks the stack and stores instruction and stack pointers; the first print takes the object's
 * own mutex, resolves the frames into symbols under the resolver's lock, and writes the range of
 * frames chosen for that style. The mutex must come before resolution, because printing is const
 * yet fills the mutable capture. Two process-wide atomics outlive each capture: the cached
 * environment answer and a guess at the frame count.
 */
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
  // The answer is cached, so changing the environment after the first call has no effect. Threads
  // that race on the first call each read the variables and store what they found.
  usize e = ENABLED.load();
  if (e == 1) return false;
  if (e >= 2) return true;
  Option<String> v = env_text("TARN_LIB_BACKTRACE");
  // The second variable counts only when the first gives no text: with TARN_LIB_BACKTRACE at "0"
  // and TARN_BACKTRACE at "1", capture stays off.
  if (v.is_none()) v = env_text("TARN_BACKTRACE");
  bool on = v.is_some() && !(v->as_str() == Str("0"));
  ENABLED.store(on ? 2 : 1);
  return on;
}

// The frame after the capturing function's is the one it returns into: the
// same start as comparing each frame's enclosing function with the
// capturing function, without a table search per frame. The walk needs no
// lock (the unwinder serves any number of threads at once; the lock guards
// the resolver), and the frames are allocated once, as many as the last
// capture had (a program captures from the same few places).
namespace {

// Bounds the remembered depth, so one very deep stack does not make later captures reserve as
// much. A walk of 300 frames leaves the guess unchanged.
constexpr usize MAX_GUESS = 256;
::std::atomic<usize> DEPTH_GUESS{32};

}  // namespace

// Forced inline, so it adds no frame of its own between the walk and the capturing function.
__attribute__((always_inline)) inline Backtrace Backtrace::create(void* marker) {
  Backtrace b(BacktraceStatus::Captured);
  Vec<BacktraceFrame>& frames = b.capture_.frames;
  usize guess = DEPTH_GUESS.load(::std::memory_order_relaxed);
  frames = Vec<BacktraceFrame>::with_capacity(guess);
  // All ones means the marker has not been seen; 0 cannot serve, being a valid index.
  usize start = ~usize(0);
  bt::trace_unsynchronized([&](const bt::Frame& frame) {
    void* ip = frame.ip();
    // Runs before the frame is added, so the length is that frame's index. Only the first match
    // counts: in a recursive program the same return address can appear again further out.
    if (start == ~usize(0) && ip == marker) start = frames.len();
    frames.emplace(ip, frame.sp());
    return true;
  });
  usize n = frames.len();
  // Relaxed order is enough, since the guess affects only the reserved capacity and not which
  // frames are kept.
  if (n != guess && n <= MAX_GUESS) DEPTH_GUESS.store(n, ::std::memory_order_relaxed);
  if (n == 0) return Backtrace(BacktraceStatus::Unsupported);
  // If the marker was not met, printing starts at frame 0 rather than losing frames.
  b.capture_.actual_start = start != ~usize(0) ? start : 0;
  return b;
}

Backtrace Backtrace::capture() {
  if (!enabled()) return disabled();
  // The address must be read here, in a function that is not inlined; inlined, it would name the
  // return address of the enclosing function and the start would be wrong.
  return create(__builtin_return_address(0));
}

Backtrace Backtrace::force_capture() { return create(__builtin_return_address(0)); }

Backtrace& Backtrace::operator=(Backtrace&& o) noexcept {
  if (this != &o) {
    // The inner exchange leaves o without a mutex and the outer one yields this object's old mutex
    // for deletion, so each mutex keeps a single owner.
    delete lock_.exchange(o.lock_.exchange(nullptr, ::std::memory_order_relaxed), ::std::memory_order_relaxed);
    status_ = o.status_;
    capture_ = static_cast<Capture&&>(o.capture_);
  }
  return *this;
}

Backtrace::~Backtrace() { delete lock_.load(::std::memory_order_relaxed); }

const sync::Mutex<Unit>& Backtrace::lock() const {
  // Acquire pairs with the release in the exchange below, so a mutex made by another thread is
  // seen fully constructed.
  sync::Mutex<Unit>* m = lock_.load(::std::memory_order_acquire);
  if (m != nullptr) return *m;
  // Two first printers may race: one mutex wins, the other is dropped.
  sync::Mutex<Unit>* fresh = new sync::Mutex<Unit>();
  // On failure the exchange writes the winner's pointer into m, which is what the last line
  // returns.
  if (lock_.compare_exchange_strong(m, fresh, ::std::memory_order_acq_rel, ::std::memory_order_acquire)) return *fresh;
  delete fresh;
  return *m;
}

usize Backtrace::frame_count() const { return capture_.frames.len(); }

void Capture::resolve() {
  // The flag is a plain bool, so callers must hold the capture's own mutex; the lock taken below
  // guards the resolver instead.
  if (resolved) return;
  resolved = true;
  auto guard = sc::lock();
  symbols = Vec<Vec<BacktraceSymbol>>::with_capacity(frames.len());
  for (BacktraceFrame& f : frames) {
    // Added before resolving, so a frame that yields no symbols still has an empty list and both
    // vectors keep matching indices.
    Vec<BacktraceSymbol>& mine = symbols.emplace();
    bt::symbolize::resolve_frame_unsynchronized(f.frame, [&](const bt::symbolize::Symbol& s) {
      BacktraceSymbol out;
      Option<bt::symbolize::SymbolName> name = s.name();
      if (name.is_some()) out.name = Some(Vec<u8>::from_slice(name->as_bytes()));
      Option<bt::BytesOrWideString> file = s.filename_raw();
      if (file.is_some()) out.filename = Some(BytesOrWide{false, Vec<u8>::from_slice(file->as_bytes()), {}});
      out.lineno = s.lineno();
      mine.push(static_cast<BacktraceSymbol&&>(out));
    });
  }
}

namespace {

// The result views f's storage, so f must outlive it.
bt::BytesOrWideString borrow(const BytesOrWide& f) {
  if (f.wide) return bt::BytesOrWideString::wide(f.units.as_slice());
  return bt::BytesOrWideString::bytes(f.bytes.as_slice());
}

sc::Marker marker_of(Slice<const BacktraceSymbol> symbols) {
  for (const BacktraceSymbol& s : symbols) {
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
// With 10 frames, actual_start 2, an end marker at 4 and a begin marker at 8, trimming gives [5,
// 8). Without trimming the range is [2, 10), or [0, 10) when all is set.
Range shown(const Capture& cap, bool all, bool trim) {
  Range r{all ? 0 : cap.actual_start, cap.frames.len()};
  if (!trim) return r;
  for (usize i = cap.actual_start; i < cap.frames.len(); ++i) {
    sc::Marker m = marker_of(cap.symbols_of(i));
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
// The trimmed view prints through the borrowed backtrace, so both share one mutex and one
// resolution.
core::fmt::Result TrimmedBacktrace::fmt_display(core::fmt::Formatter& f) const { return bt_.display(f, true); }
core::fmt::Result TrimmedBacktrace::fmt_debug(core::fmt::Formatter& f) const { return bt_.debug(f, true); }

core::fmt::Result Backtrace::display(core::fmt::Formatter& f, bool trim) const {
  if (status_ == BacktraceStatus::Unsupported) return f.write_str("unsupported backtrace");
  if (status_ == BacktraceStatus::Disabled) return f.write_str("disabled backtrace");
  // Held until printing ends, since the loop reads symbol lists owned by the capture. The status
  // checks above return first, so a backtrace without frames never makes a mutex.
  auto guard = lock().lock().unwrap();
  Capture& cap = capture_;
  cap.resolve();
  bool full = f.alternate();
  bt::PrintFmt style = full ? bt::PrintFmt::Full : bt::PrintFmt::Short;
  Option<Vec<u8>> cwd = sc::current_dir();
  Option<Bytes> cwd_bytes;
  // Borrows from cwd, which must therefore live as long as the path printer.
  if (cwd.is_some()) cwd_bytes = Some(vec_bytes(*cwd));
  auto print_path = [&](core::fmt::Formatter& out, bt::BytesOrWideString file) {
    return sc::output_filename(out, file, style, cwd_bytes);
  };
  bt::BacktraceFmt fmt(f, style, bt::PrintPath(print_path));
  if (fmt.add_context().is_err()) return core::fmt::ERR;
  Range range = shown(cap, full, trim);
  for (usize i = range.from; i < range.to; ++i) {
    const BacktraceFrame& frame = cap.frames[i];
    // Made once per captured frame, so the inlined symbols of one frame are all printed through
    // the same object.
    bt::BacktraceFrameFmt ff = fmt.frame();
    Slice<const BacktraceSymbol> symbols = cap.symbols_of(i);
    if (symbols.is_empty()) {
      // A frame with no symbols is still printed, by address alone.
      if (ff.print_raw(frame.frame.ip(), nullptr, None, None).is_err()) return core::fmt::ERR;
      continue;
    }
    for (const BacktraceSymbol& s : symbols) {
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

// Unknown parts shrink the text: with neither name, file nor line the result is { fn: <unknown> },
// the placeholder unquoted.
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
  auto guard = lock().lock().unwrap();
  Capture& cap = capture_;
  cap.resolve();
  if (f.write_str("Backtrace ").is_err()) return core::fmt::ERR;
  auto list = f.debug_list();
  // Passes false for all, so the alternate form does not widen the range here as it does in
  // display.
  Range range = shown(cap, false, trim);
  for (usize i = range.from; i < range.to; ++i) {
    if (cap.frames[i].frame.ip() == nullptr) continue;
    // Entries are symbols, not frames: a frame with two inlined symbols adds two, and one without
    // symbols adds none.
    for (const BacktraceSymbol& s : cap.symbols_of(i)) list.entry(s);
  }
  return list.finish();
}

}  // namespace tarn::std::backtrace

tarn::core::fmt::Result tarn::core::fmt::Debug<tarn::std::backtrace::BacktraceStatus>::fmt(
    const tarn::std::backtrace::BacktraceStatus& s, Formatter& f) {
  using S = tarn::std::backtrace::BacktraceStatus;
  return f.write_str(s == S::Unsupported ? Str("Unsupported") : s == S::Disabled ? Str("Disabled") : Str("Captured"));
}
