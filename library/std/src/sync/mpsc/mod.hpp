// The channel error types and their texts.
#pragma once

#include "core/src/str/mod.hpp"

namespace tarn::std::sync::mpsc {

struct RecvError {
  Str text() const { return "receiving on a closed channel"; }
  Str description() const { return text(); }
  Str debug_name() const { return "RecvError"; }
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
