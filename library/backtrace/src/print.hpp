// The printed layout of a backtrace, shared by the panic path and by
// `Backtrace`'s Display: "   N: name" lines and "             at file:line"
// lines, with addresses in the full style.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/backtrace/backtrace.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::std::backtrace_tn {

/// @cond
namespace symbolize {
class Symbol;
class SymbolName;
/// @endcond
}  // namespace symbolize

/// The print styles of a backtrace: `Short` (the frames of the user's code,
/// file names relative to the working directory; "{}" of a `Backtrace`, and
/// the panic report under `TARN_BACKTRACE=1`) or `Full` (every frame, with
/// addresses and whole paths; "{:#}", and `TARN_BACKTRACE=full`). A name in
/// the third, hidden style prints as "<unknown>".
enum class PrintFmt : u8 { Short = 0, Full = 1, __Nonexhaustive = 2 };

/// A borrowed file name as the platform gives it: bytes or 16-bit units.
/// Debug "Bytes(104, 105)" or "Wide(...)", one field per element.
class TARN_EXPORT BytesOrWideString {
 public:
  /// A name in bytes.
  static BytesOrWideString bytes(Bytes b) { return BytesOrWideString(b, Slice<const u16>()); }
  /// A name in 16-bit units.
  static BytesOrWideString wide(Slice<const u16> w) {
    BytesOrWideString s(Bytes(), w);
    s.wide_ = true;
    return s;
  }
  /// Whether it is in 16-bit units.
  bool is_wide() const { return wide_; }
  /// The bytes (empty for a wide name).
  Bytes as_bytes() const { return bytes_; }
  /// The units (empty for a byte name).
  Slice<const u16> as_wide() const { return w_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  BytesOrWideString(Bytes b, Slice<const u16> w) : bytes_(b), w_(w) {}
  bool wide_ = false;
  Bytes bytes_;
  Slice<const u16> w_;
};

/// Writes a file name: how the printer shows paths.
using PrintPath = FnRef<core::fmt::Result(core::fmt::Formatter&, BytesOrWideString)>;

/// The width of an address: "0x" and 16 hexadecimal digits.
inline constexpr usize HEX_WIDTH = 18;

class BacktraceFrameFmt;

/// Writes a backtrace in a style to a formatter: `frame()` gives the printer
/// of the next frame, numbered from 0.
class TARN_EXPORT BacktraceFmt {
 public:
  /// Prints to `fmt` in `format`, file names through `print_path`.
  BacktraceFmt(core::fmt::Formatter& fmt, PrintFmt format, PrintPath print_path)
      : fmt_(fmt), format_(format), print_path_(print_path) {}
  /// Writes the preamble (none on this platform).
  core::fmt::Result add_context() { return core::fmt::OK; }
  /// The printer of the next frame.
  inline BacktraceFrameFmt frame();
  /// Writes the closing lines (none on this platform).
  core::fmt::Result finish() { return core::fmt::OK; }
  /// The formatter written to.
  core::fmt::Formatter& formatter() { return fmt_; }
  /// The number of frames printed so far.
  usize frame_index() const { return frame_index_; }

 private:
  friend class BacktraceFrameFmt;
  core::fmt::Formatter& fmt_;
  usize frame_index_ = 0;
  PrintFmt format_;
  PrintPath print_path_;
};

/// One frame's lines, "   N: name" and "             at file:line"; dropping
/// it counts the frame.
class TARN_EXPORT BacktraceFrameFmt {
 public:
  /// The printer of frame `fmt.frame_index()`.
  explicit BacktraceFrameFmt(BacktraceFmt& fmt) : fmt_(fmt) {}
  /// Not copyable.
  BacktraceFrameFmt(const BacktraceFrameFmt&) = delete;
  /// Counts the frame.
  ~BacktraceFrameFmt() { fmt_.frame_index_ += 1; }

  /// Prints one resolved symbol of `frame`.
  core::fmt::Result symbol(const Frame& frame, const symbolize::Symbol& symbol);
  /// Prints a symbol from its parts: a null `name` prints "<unknown>".
  core::fmt::Result print_raw(void* ip, const symbolize::SymbolName* name, Option<BytesOrWideString> file,
                              Option<u32> line) {
    return print_raw_with_column(ip, name, file, line, None);
  }
  /// `print_raw` with the column after the line.
  core::fmt::Result print_raw_with_column(void* ip, const symbolize::SymbolName* name,
                                          Option<BytesOrWideString> file, Option<u32> line, Option<u32> column);

 private:
  BacktraceFmt& fmt_;
  usize symbol_index_ = 0;
};

inline BacktraceFrameFmt BacktraceFmt::frame() { return BacktraceFrameFmt(*this); }

}  // namespace tarn::std::backtrace_tn
