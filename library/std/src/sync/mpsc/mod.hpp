// The channel error types and their texts.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::sync::mpsc {

struct RecvError {
  Str text() const { return "receiving on a closed channel"; }
  Str description() const { return text(); }
  Str debug_name() const { return "RecvError"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str(debug_name()); }
  friend bool operator==(RecvError, RecvError) = default;
};

enum class TryRecvError { Empty = 0, Disconnected = 1 };
inline Str text(TryRecvError e) {
  return e == TryRecvError::Empty ? Str("receiving on an empty channel")
                                  : Str("receiving on a closed channel");
}
inline Str debug_name(TryRecvError e) {
  return e == TryRecvError::Empty ? Str("Empty") : Str("Disconnected");
}
inline TryRecvError to_try_recv_error(RecvError) { return TryRecvError::Disconnected; }

enum class RecvTimeoutError { Timeout = 0, Disconnected = 1 };
inline Str text(RecvTimeoutError e) {
  return e == RecvTimeoutError::Timeout ? Str("timed out waiting on channel")
                                        : Str("channel is empty and sending half is closed");
}
inline Str debug_name(RecvTimeoutError e) {
  return e == RecvTimeoutError::Timeout ? Str("Timeout") : Str("Disconnected");
}

}  // namespace tarn::std::sync::mpsc

namespace tarn::core::fmt {
template <>
struct Display<std::sync::mpsc::TryRecvError> {
  static Result fmt(std::sync::mpsc::TryRecvError e, Formatter& f) { return f.write_str(std::sync::mpsc::text(e)); }
};
template <>
struct Debug<std::sync::mpsc::TryRecvError> {
  static Result fmt(std::sync::mpsc::TryRecvError e, Formatter& f) { return f.write_str(std::sync::mpsc::debug_name(e)); }
};
template <>
struct Display<std::sync::mpsc::RecvTimeoutError> {
  static Result fmt(std::sync::mpsc::RecvTimeoutError e, Formatter& f) { return f.write_str(std::sync::mpsc::text(e)); }
};
template <>
struct Debug<std::sync::mpsc::RecvTimeoutError> {
  static Result fmt(std::sync::mpsc::RecvTimeoutError e, Formatter& f) { return f.write_str(std::sync::mpsc::debug_name(e)); }
};
}  // namespace tarn::core::fmt
