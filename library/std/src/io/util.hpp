// `empty()`, `repeat(byte)` and `sink()`: a reader at end of stream, a
// reader of one byte forever, and a writer that takes and drops everything.
#pragma once

#include <cstring>

#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

/// A reader at the end of the stream: every read gives 0 bytes. Made by
/// `empty()`.
class Empty : public Read<Empty>, public BufRead<Empty> {
 public:
  /// Reads nothing.
  Result<usize> read(Slice<u8>) { return Ok(usize(0)); }
  /// Buffers are not zeroed.
  Initializer initializer() const { return Initializer::nop(); }
  /// Empty.
  Result<Bytes> fill_buf() { return Ok(Bytes()); }
  /// Does nothing.
  void consume(usize) {}
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Empty { .. }"); }
};

/// A reader of one byte without end: every read fills the whole buffer.
/// Made by `repeat(byte)`; read it with a sized buffer or `read_exact`.
class Repeat : public Read<Repeat> {
 public:
  /// A reader of `b` forever.
  explicit Repeat(u8 b) : byte(b) {}
  /// Fills all of `out` with the byte.
  Result<usize> read(Slice<u8> out) {
    // `memset` needs a valid pointer even for a length of zero, so an empty slice skips the call.
    if (out.len()) ::memset(out.ptr, byte, out.len());
    return Ok(out.len());
  }
  /// Fills all the slices.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    // `read` above has no error path, so `value()` needs no check. Buffers of 3, 0 and 5 bytes add
    // up to 8.
    for (IoSliceMut& b : bufs) total += read(b.as_mut_slice()).value();
    return Ok(total);
  }
  /// Buffers are not zeroed.
  Initializer initializer() const { return Initializer::nop(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Repeat { .. }"); }
  /// The byte read.
  u8 byte;
};

/// A writer that takes every byte and drops it. Made by `sink()`.
class Sink : public Write<Sink> {
 public:
  /// Takes all of `data`.
  Result<usize> write(Bytes data) { return Ok(data.len()); }
  /// Takes all the slices.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    return Ok(total);
  }
  /// True: slices are taken in one call.
  bool is_write_vectored() const { return true; }
  /// Does nothing.
  Result<Unit> flush() { return Ok(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Sink { .. }"); }
};

/// A reader at the end of the stream.
/// @snippet io.cpp util
inline Empty empty() { return Empty(); }
/// A reader of `byte` forever.
inline Repeat repeat(u8 byte) { return Repeat(byte); }
/// A writer that drops everything.
inline Sink sink() { return Sink(); }

}  // namespace tarn::std::io
