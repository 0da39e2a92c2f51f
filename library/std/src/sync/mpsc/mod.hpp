// The channel error types and their texts.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::sync::mpsc {

/// `recv` on a channel that is empty with every sender gone. Displays as
/// "receiving on a closed channel".
struct RecvError {
  /// The Display text.
  Str text() const { return "receiving on a closed channel"; }
  /// The Display text.
  Str description() const { return text(); }
  /// The Debug text, "RecvError".
  Str debug_name() const { return "RecvError"; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.write_str(text()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str(debug_name()); }
  /// Always equal.
  friend bool operator==(RecvError, RecvError) = default;
};

/// Why `try_recv` gave no value: `Empty` ("receiving on an empty channel") or
/// `Disconnected` ("receiving on a closed channel").
enum class TryRecvError { Empty = 0, Disconnected = 1 };
/// The Display text of `e`.
inline Str text(TryRecvError e) {
  return e == TryRecvError::Empty ? Str("receiving on an empty channel")
                                  : Str("receiving on a closed channel");
}
/// The Debug text of `e`: its name.
inline Str debug_name(TryRecvError e) {
  return e == TryRecvError::Empty ? Str("Empty") : Str("Disconnected");
}
/// A closed channel as a `TryRecvError`.
inline TryRecvError to_try_recv_error(RecvError) { return TryRecvError::Disconnected; }

/// Why `recv_timeout` gave no value: `Timeout` ("timed out waiting on
/// channel") or `Disconnected` ("channel is empty and sending half is
/// closed").
enum class RecvTimeoutError { Timeout = 0, Disconnected = 1 };
/// The Display text of `e`.
inline Str text(RecvTimeoutError e) {
  return e == RecvTimeoutError::Timeout ? Str("timed out waiting on channel")
                                        : Str("channel is empty and sending half is closed");
}
/// The Debug text of `e`: its name.
inline Str debug_name(RecvTimeoutError e) {
  return e == RecvTimeoutError::Timeout ? Str("Timeout") : Str("Disconnected");
}

}  // namespace tarn::std::sync::mpsc

namespace tarn::core::fmt {
/// `{}` of a `TryRecvError`.
template <>
struct Display<std::sync::mpsc::TryRecvError> {
  /// Writes the text.
  static Result fmt(std::sync::mpsc::TryRecvError e, Formatter& f) { return f.write_str(std::sync::mpsc::text(e)); }
};
/// `{:?}` of a `TryRecvError`.
template <>
struct Debug<std::sync::mpsc::TryRecvError> {
  /// Writes the name.
  static Result fmt(std::sync::mpsc::TryRecvError e, Formatter& f) { return f.write_str(std::sync::mpsc::debug_name(e)); }
};
/// `{}` of a `RecvTimeoutError`.
template <>
struct Display<std::sync::mpsc::RecvTimeoutError> {
  /// Writes the text.
  static Result fmt(std::sync::mpsc::RecvTimeoutError e, Formatter& f) { return f.write_str(std::sync::mpsc::text(e)); }
};
/// `{:?}` of a `RecvTimeoutError`.
template <>
struct Debug<std::sync::mpsc::RecvTimeoutError> {
  /// Writes the name.
  static Result fmt(std::sync::mpsc::RecvTimeoutError e, Formatter& f) { return f.write_str(std::sync::mpsc::debug_name(e)); }
};
}  // namespace tarn::core::fmt
