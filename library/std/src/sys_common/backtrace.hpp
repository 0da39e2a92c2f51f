// Internal (the code the platforms share): programs use the public modules, not this header.
// Backtraces on the panic path: whether TARN_BACKTRACE asks for one, the
// process-wide lock resolutions run under, the printing
// walk with its short style, and the two marker functions the short style
// cuts the stack at.
#pragma once

#include <atomic>

#include "tarn/backtrace/backtrace.hpp"
#include "tarn/backtrace/print.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/sys_common/mutex.hpp"

namespace tarn::std::sys_common::backtrace {

using backtrace_tn::BytesOrWideString;
using backtrace_tn::PrintFmt;

// The resolver's caches are plain globals: every resolution runs under it,
// and so does the panic path's walk, which resolves as it goes. A capture's
// walk alone needs no lock (the unwinder serves many threads at once).
extern StaticMutex LOCK;
[[nodiscard]] TARN_EXPORT StaticMutex::Guard lock();

// The short style looks at no more frames than this (plus one).
inline constexpr usize MAX_NB_FRAMES = 100;

class TarnBacktrace {
 public:
  enum class Kind : u8 { Print, Disabled, RuntimeDisabled };
  static constexpr TarnBacktrace print(PrintFmt f) { return TarnBacktrace(Kind::Print, f); }
  static constexpr TarnBacktrace disabled() { return TarnBacktrace(Kind::Disabled, PrintFmt::Short); }
  static constexpr TarnBacktrace runtime_disabled() {
    return TarnBacktrace(Kind::RuntimeDisabled, PrintFmt::Short);
  }
  constexpr Kind kind() const { return kind_; }
  constexpr PrintFmt format() const { return format_; }
  friend constexpr bool operator==(TarnBacktrace, TarnBacktrace) = default;

 private:
  constexpr TarnBacktrace(Kind k, PrintFmt f) : kind_(k), format_(f) {}
  Kind kind_;
  PrintFmt format_;
};

// TARN_BACKTRACE, read once per process: unset or "0" disabled, "full" the
// full style, anything else the short style.
TARN_EXPORT TarnBacktrace tarn_backtrace_env();

// Display runs the printing walk over the caller's stack.
struct TARN_EXPORT DisplayBacktrace {
  PrintFmt format;
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
};

// "stack backtrace:" and the frames, through the writer's formatted write.
template <class W>
io::Result<Unit> print(W& writer, PrintFmt format) {
  auto guard = lock();
  return writer.write_fmt(format_args("{}", DisplayBacktrace{format}));
}

// A file name, as "./rest" in the short style when it lies under `cwd`.
TARN_EXPORT core::fmt::Result output_filename(core::fmt::Formatter& f, BytesOrWideString file, PrintFmt format,
                                              Option<Bytes> cwd);

// The current directory, when it can be read (NUL not included).
TARN_EXPORT Option<Vec<u8>> current_dir();

// Runs user code (program entry, a thread's closure): frames below it are
// the runtime's and the short style hides them, and with them everything
// inlined into its frame. It must keep its own frame.
// A local whose address escapes keeps the frame alive across the call, so
// the call cannot become a jump, also when `f` never returns.
#define TARN_KEEP_FRAME()   \
  char tarn_keep_frame_;    \
  __asm__ volatile("" : : "r"(&tarn_keep_frame_) : "memory")

namespace detail {

// Calls `f` through an address the compiler cannot see through, so that
// the user's code (a closure's body, a function) stays out of the marker's
// frame, which the short style hides whole.
template <class F>
[[gnu::always_inline]] inline decltype(auto) call_apart(F& f) {
  using C = ::std::remove_reference_t<F>;
  if constexpr (::std::is_pointer_v<C>) {
    C p = f;
    __asm__("" : "+r"(p));
    return p();
  } else if constexpr (requires(C & c) { (c.*(&C::operator()))(); }) {
    auto call = &C::operator();
    __asm__("" : "+m"(call));
    return (f.*call)();
  } else {
    return f();
  }
}

}  // namespace detail

template <class F>
TARN_NOINLINE auto __tarn_begin_short_backtrace(F&& f) -> decltype(f()) {
  TARN_KEEP_FRAME();
  if constexpr (::std::is_void_v<decltype(f())>) {
    detail::call_apart(f);
    __asm__ volatile("" ::: "memory");
  } else {
    auto r = detail::call_apart(f);
    __asm__ volatile("" ::: "memory");
    return r;
  }
}

// A borrowed callable is the runtime's own plumbing (the program entry
// hands `main` over as one): its call stays in the marker's frame and is
// hidden with it.
template <class R>
TARN_NOINLINE R __tarn_begin_short_backtrace(FnRef<R()>& f) {
  TARN_KEEP_FRAME();
  if constexpr (::std::is_void_v<R>) {
    f();
    __asm__ volatile("" ::: "memory");
  } else {
    R r = f();
    __asm__ volatile("" ::: "memory");
    return r;
  }
}

// Which marker a symbol name is, if any.
enum class Marker : u8 { None, Begin, End };
TARN_EXPORT Marker marker_of(Bytes name);

// A panic's report (the hook): frames above it are the panic machinery's
// and the short style hides them.
template <class F>
TARN_NOINLINE void __tarn_end_short_backtrace(F&& f) {
  TARN_KEEP_FRAME();
  f();
  __asm__ volatile("" ::: "memory");
}

}  // namespace tarn::std::sys_common::backtrace
