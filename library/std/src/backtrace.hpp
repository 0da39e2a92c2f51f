// `Backtrace`: a captured stack that a program keeps and prints later.
// Capture stores addresses only; names, files and lines are resolved once,
// on first Display or Debug. TARN_LIB_BACKTRACE (else TARN_BACKTRACE) other
// than "0" enables `capture`; `force_capture` always captures.
//   auto bt = tarn::std::backtrace::Backtrace::force_capture();
//   tarn::println("{}", bt);    // short style; "{:#}" for the full one
//   tarn::println("{}", bt.trimmed());  // only what a panic's short form shows
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/backtrace/backtrace.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/std/sync/mutex.hpp"

namespace tarn::std::backtrace {

/// Whether a `Backtrace` holds frames: `Unsupported` (the platform cannot
/// walk the stack), `Disabled` (capture was not enabled) or `Captured`. Debug
/// shows the variant name.
enum class BacktraceStatus : u8 { Unsupported = 0, Disabled = 1, Captured = 2 };

/// An owned file name, as the platform gives it.
struct BytesOrWide {
  /// Whether the name is in 16-bit units.
  bool wide = false;
  /// The name's bytes.
  Vec<u8> bytes;
  /// The name's 16-bit units.
  Vec<u16> units;
};

/// One resolved symbol of a frame (an inlined call gives several per frame).
/// Debug "{ fn: \"name\", file: \"path\", line: 12 }".
struct TARN_EXPORT BacktraceSymbol {
  /// The mangled or plain name, when known.
  Option<Vec<u8>> name;
  /// The source file, when known.
  Option<BytesOrWide> filename;
  /// The line, when known.
  Option<u32> lineno;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

/// One captured frame: its addresses, resolved on first printing.
struct BacktraceFrame {
  /// The frame at instruction pointer `ip` and stack pointer `sp`.
  BacktraceFrame(void* ip, void* sp) : frame(backtrace_tn::imp::Frame::copied(ip, sp)) {}
  /// The frame record.
  backtrace_tn::Frame frame;
};

/// The frames of a captured backtrace and, once resolved, their symbols kept
/// beside them: a capture is then one small allocation of two words a frame.
struct TARN_EXPORT Capture {
  /// The first frame that belongs to the caller of `capture`.
  usize actual_start = 0;
  /// Whether `symbols` has been filled.
  bool resolved = false;
  /// The frames, innermost first.
  Vec<BacktraceFrame> frames;
  /// One list of symbols per frame, once resolved.
  Vec<Vec<BacktraceSymbol>> symbols;  // one list per frame once resolved
  /// Resolves every frame's symbols, once, under the backtrace lock.
  void resolve();
  /// The symbols of frame `frame`; empty before resolution or past the end.
  Slice<const BacktraceSymbol> symbols_of(usize frame) const {
    return frame < symbols.len() ? symbols[frame].as_slice() : Slice<const BacktraceSymbol>();
  }
};

class Backtrace;

/// The frames of a backtrace that the short style of a panic shows, from
/// `Backtrace::trimmed()`: without the panic machinery above the user's code
/// (when captured in a panic hook) and the runtime's start-up below it.
/// Display and Debug as `Backtrace`'s over those frames; "{:#}" keeps the cut
/// and adds addresses. Borrows the backtrace.
class TARN_EXPORT TrimmedBacktrace {
 public:
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend class Backtrace;
  explicit TrimmedBacktrace(const Backtrace& b) : bt_(b) {}
  const Backtrace& bt_;
};

/// A captured stack that a program keeps and prints later. Capture stores
/// addresses only (one allocation); names, files and lines are resolved once,
/// on the first Display or Debug, under the process-wide backtrace lock.
/// `capture()` captures only when `TARN_LIB_BACKTRACE` (or, when that is not
/// set, `TARN_BACKTRACE`) is set to anything but "0"; `force_capture()`
/// always does. Display prints "   N: name" lines with "at file:line" below
/// each, in the short style ("{}": file names relative to the working
/// directory) or the full one ("{:#}": every frame, with addresses); a
/// backtrace that is not `Captured` displays as "disabled backtrace" or
/// "unsupported backtrace". Debug prints the frames as a list of symbols
/// (`Backtrace [{ fn: "main", file: "src/main.cpp", line: 3 }, ...]`, or
/// "<disabled>"). Move-only.
/// @snippet backtrace.cpp backtrace
class TARN_EXPORT Backtrace {
 public:
  /// Takes `o`'s frames.
  Backtrace(Backtrace&& o) noexcept
      : status_(o.status_),
        capture_(static_cast<Capture&&>(o.capture_)),
        lock_(o.lock_.exchange(nullptr, ::std::memory_order_relaxed)) {}
  /// Takes `o`'s frames, dropping its own.
  Backtrace& operator=(Backtrace&& o) noexcept;
  /// Frees the frames and symbols.
  ~Backtrace();

  /// The current thread's stack, starting at the caller, when capture is
  /// enabled by the environment (see `enabled()`); else a `Disabled` backtrace.
  TARN_NOINLINE static Backtrace capture();
  /// The current thread's stack, starting at the caller, whatever the
  /// environment says.
  TARN_NOINLINE static Backtrace force_capture();
  /// A backtrace with no frames and status `Disabled`.
  static Backtrace disabled() { return Backtrace(BacktraceStatus::Disabled); }
  /// Whether frames were captured.
  BacktraceStatus status() const { return status_; }
  /// The number of frames captured, all of them; needs no resolution.
  usize frame_count() const;

  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The frames a panic's short backtrace shows, cut between the runtime's
  /// markers.
  TrimmedBacktrace trimmed() const { return TrimmedBacktrace(*this); }

  /// Whether `capture()` captures: `TARN_LIB_BACKTRACE`, or when that is unset
  /// `TARN_BACKTRACE`, is set and not "0". Read once per process.
  static bool enabled();

 private:
  friend class TrimmedBacktrace;
  explicit Backtrace(BacktraceStatus s) : status_(s) {}
  core::fmt::Result display(core::fmt::Formatter& f, bool trim) const;
  core::fmt::Result debug(core::fmt::Formatter& f, bool trim) const;
  // `marker` is the return address of the capturing function: frames from
  // the one it returns into are the caller's.
  static Backtrace create(void* marker);
  // The capture's mutex, made by the first Display or Debug: a capture
  // takes no lock and makes one allocation, its frames.
  const sync::Mutex<Unit>& lock() const;
  BacktraceStatus status_;
  mutable Capture capture_;  // resolved and printed under `lock()`
  mutable ::std::atomic<sync::Mutex<Unit>*> lock_{nullptr};
};

}  // namespace tarn::std::backtrace

/// @cond
template <>
struct tarn::core::fmt::Debug<tarn::std::backtrace::BacktraceStatus> {
  TARN_EXPORT static Result fmt(const tarn::std::backtrace::BacktraceStatus& s, Formatter& f);
/// @endcond
};
