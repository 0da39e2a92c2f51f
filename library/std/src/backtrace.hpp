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

enum class BacktraceStatus : u8 { Unsupported = 0, Disabled = 1, Captured = 2 };

// An owned file name.
struct BytesOrWide {
  bool wide = false;
  Vec<u8> bytes;
  Vec<u16> units;
};

struct TARN_EXPORT BacktraceSymbol {
  Option<Vec<u8>> name;
  Option<BytesOrWide> filename;
  Option<u32> lineno;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

struct BacktraceFrame {
  BacktraceFrame(void* ip, void* sp) : frame(backtrace_tn::imp::Frame::copied(ip, sp)) {}
  backtrace_tn::Frame frame;
};

// The frames' symbols are kept beside them, made by the resolution: a
// capture is then one small allocation of two words a frame.
struct TARN_EXPORT Capture {
  usize actual_start = 0;
  bool resolved = false;
  Vec<BacktraceFrame> frames;
  Vec<Vec<BacktraceSymbol>> symbols;  // one list per frame once resolved
  void resolve();
  Slice<const BacktraceSymbol> symbols_of(usize frame) const {
    return frame < symbols.len() ? symbols[frame].as_slice() : Slice<const BacktraceSymbol>();
  }
};

class Backtrace;

// The frames of a captured backtrace that the short style of a panic shows:
// without the panic machinery above the user's code (when captured in a
// panic hook) and the runtime's start-up below it. Display and Debug as
// `Backtrace`'s, over those frames; "{:#}" keeps the cut and adds addresses.
class TARN_EXPORT TrimmedBacktrace {
 public:
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend class Backtrace;
  explicit TrimmedBacktrace(const Backtrace& b) : bt_(b) {}
  const Backtrace& bt_;
};

class TARN_EXPORT Backtrace {
 public:
  Backtrace(Backtrace&& o) noexcept
      : status_(o.status_),
        capture_(static_cast<Capture&&>(o.capture_)),
        lock_(o.lock_.exchange(nullptr, ::std::memory_order_relaxed)) {}
  Backtrace& operator=(Backtrace&& o) noexcept;
  ~Backtrace();

  // Captures when enabled by the environment, else a disabled backtrace.
  TARN_NOINLINE static Backtrace capture();
  TARN_NOINLINE static Backtrace force_capture();
  static Backtrace disabled() { return Backtrace(BacktraceStatus::Disabled); }
  BacktraceStatus status() const { return status_; }
  // Frames captured, all of them (resolution not needed).
  usize frame_count() const;

  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  // The same, cut to the frames between the runtime's markers.
  TrimmedBacktrace trimmed() const { return TrimmedBacktrace(*this); }

  // Whether capture is enabled; read once per process.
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

template <>
struct tarn::core::fmt::Debug<tarn::std::backtrace::BacktraceStatus> {
  TARN_EXPORT static Result fmt(const tarn::std::backtrace::BacktraceStatus& s, Formatter& f);
};
