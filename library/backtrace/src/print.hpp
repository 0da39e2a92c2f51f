// The printed layout of a backtrace, shared by the panic path and by
// `Backtrace`'s Display: "   N: name" lines and "             at file:line"
// lines, with addresses in the full style.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/backtrace/backtrace.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::std::backtrace_tn {

namespace symbolize {
class Symbol;
class SymbolName;
}  // namespace symbolize

enum class PrintFmt : u8 { Short = 0, Full = 1, __Nonexhaustive = 2 };

// A borrowed file name as the platform gives it.
class TARN_EXPORT BytesOrWideString {
 public:
  static BytesOrWideString bytes(Bytes b) { return BytesOrWideString(b, Slice<const u16>()); }
  static BytesOrWideString wide(Slice<const u16> w) {
    BytesOrWideString s(Bytes(), w);
    s.wide_ = true;
    return s;
  }
  bool is_wide() const { return wide_; }
  Bytes as_bytes() const { return bytes_; }
  Slice<const u16> as_wide() const { return w_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  BytesOrWideString(Bytes b, Slice<const u16> w) : bytes_(b), w_(w) {}
  bool wide_ = false;
  Bytes bytes_;
  Slice<const u16> w_;
};

using PrintPath = FnRef<core::fmt::Result(core::fmt::Formatter&, BytesOrWideString)>;

// "0x" and 16 hexadecimal digits.
inline constexpr usize HEX_WIDTH = 18;

class BacktraceFrameFmt;

class TARN_EXPORT BacktraceFmt {
 public:
  BacktraceFmt(core::fmt::Formatter& fmt, PrintFmt format, PrintPath print_path)
      : fmt_(fmt), format_(format), print_path_(print_path) {}
  core::fmt::Result add_context() { return core::fmt::OK; }
  inline BacktraceFrameFmt frame();
  core::fmt::Result finish() { return core::fmt::OK; }
  core::fmt::Formatter& formatter() { return fmt_; }
  usize frame_index() const { return frame_index_; }

 private:
  friend class BacktraceFrameFmt;
  core::fmt::Formatter& fmt_;
  usize frame_index_ = 0;
  PrintFmt format_;
  PrintPath print_path_;
};

// One frame's lines; dropping it counts the frame.
class TARN_EXPORT BacktraceFrameFmt {
 public:
  explicit BacktraceFrameFmt(BacktraceFmt& fmt) : fmt_(fmt) {}
  BacktraceFrameFmt(const BacktraceFrameFmt&) = delete;
  ~BacktraceFrameFmt() { fmt_.frame_index_ += 1; }

  core::fmt::Result symbol(const Frame& frame, const symbolize::Symbol& symbol);
  core::fmt::Result print_raw(void* ip, const symbolize::SymbolName* name, Option<BytesOrWideString> file,
                              Option<u32> line) {
    return print_raw_with_column(ip, name, file, line, None);
  }
  core::fmt::Result print_raw_with_column(void* ip, const symbolize::SymbolName* name,
                                          Option<BytesOrWideString> file, Option<u32> line, Option<u32> column);

 private:
  BacktraceFmt& fmt_;
  usize symbol_index_ = 0;
};

inline BacktraceFrameFmt BacktraceFmt::frame() { return BacktraceFrameFmt(*this); }

}  // namespace tarn::std::backtrace_tn
