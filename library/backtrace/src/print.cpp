/*
 * Lays out one frame's text: a resolved symbol is unpacked into its parts, which are written piece
 * by piece until a write fails. One printer may take several symbols of the same frame: the first
 * gets the frame number, later ones blanks, and the shared number moves on only when the printer
 * is dropped.
 */
#include "tarn/backtrace/print.hpp"

#include "tarn/backtrace/symbolize/mod.hpp"
#include "tarn/core/fmt/compile.hpp"

namespace tarn::std::backtrace_tn {

core::fmt::Result BytesOrWideString::fmt_debug(core::fmt::Formatter& f) const {
  auto t = f.debug_tuple(wide_ ? Str("Wide") : Str("Bytes"));
  if (wide_)
    for (const u16& u : w_) t.field(u);
  else
    for (const u8& b : bytes_) t.field(b);
  return t.finish();
}

core::fmt::Result BacktraceFrameFmt::symbol(const Frame& frame, const symbolize::Symbol& symbol) {
  Option<symbolize::SymbolName> name = symbol.name();
  // The pointer refers into the local `name`, which outlives the call.
  return print_raw_with_column(frame.ip(), name.is_some() ? &*name : nullptr, symbol.filename_raw(),
                               symbol.lineno(), symbol.colno());
}

core::fmt::Result BacktraceFrameFmt::print_raw_with_column(void* ip, const symbolize::SymbolName* name,
                                                           Option<BytesOrWideString> file, Option<u32> line,
                                                           Option<u32> column) {
  core::fmt::Formatter& f = fmt_.fmt_;
  PrintFmt format = fmt_.format_;
  // Returns before `symbol_index_` moves, so a later symbol of this frame still gets the number.
  if (format == PrintFmt::Short && ip == nullptr) return core::fmt::OK;
  bool full = format == PrintFmt::Full;
  if (symbol_index_ == 0) {
    if (write(f, "{:4}: ", fmt_.frame_index_).is_err()) return core::fmt::ERR;
    if (full && write(f, "{:18?} - ", static_cast<const void*>(ip)).is_err()) return core::fmt::ERR;
  } else {
    // Six blanks match a four-column number and ": "; the full style adds 21, for the 18-column
    // address and " - ".
    if (f.write_str("      ").is_err()) return core::fmt::ERR;
    if (full && f.write_str("                     ").is_err()) return core::fmt::ERR;
  }
  core::fmt::Result r = core::fmt::OK;
  if (name == nullptr || format == PrintFmt::__Nonexhaustive)
    r = f.write_str("<unknown>");
  else if (format == PrintFmt::Short)
    r = write(f, "{:#}", *name);
  else
    r = write(f, "{}", *name);
  if (r.is_err() || f.write_str("\n").is_err()) return core::fmt::ERR;
  // A file without a line, or a line without a file, prints no "at" line.
  if (file.is_some() && line.is_some()) {
    if (full && f.write_str("                  ").is_err()) return core::fmt::ERR;
    if (f.write_str("             at ").is_err()) return core::fmt::ERR;
    if (fmt_.print_path_(f, *file).is_err()) return core::fmt::ERR;
    if (write(f, ":{}", *line).is_err()) return core::fmt::ERR;
    if (column.is_some() && write(f, ":{}", *column).is_err()) return core::fmt::ERR;
    if (f.write_str("\n").is_err()) return core::fmt::ERR;
  }
  // Reached only once every write succeeded, so a symbol that failed midway is not counted.
  symbol_index_ += 1;
  return core::fmt::OK;
}

}  // namespace tarn::std::backtrace_tn
