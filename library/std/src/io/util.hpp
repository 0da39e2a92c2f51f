// `empty()`, `repeat(byte)` and `sink()`: a reader at end of stream, a
// reader of one byte forever, and a writer that takes and drops everything.
#pragma once

#include <cstring>

#include "tarn/std/io/mod.hpp"

namespace tarn::std::io {

class Empty : public Read<Empty>, public BufRead<Empty> {
 public:
  Result<usize> read(Slice<u8>) { return Ok(usize(0)); }
  Initializer initializer() const { return Initializer::nop(); }
  Result<Bytes> fill_buf() { return Ok(Bytes()); }
  void consume(usize) {}
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Empty { .. }"); }
};

class Repeat : public Read<Repeat> {
 public:
  explicit Repeat(u8 b) : byte(b) {}
  Result<usize> read(Slice<u8> out) {
    if (out.len()) ::memset(out.ptr, byte, out.len());
    return Ok(out.len());
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = 0;
    for (IoSliceMut& b : bufs) total += read(b.as_mut_slice()).value();
    return Ok(total);
  }
  Initializer initializer() const { return Initializer::nop(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Repeat { .. }"); }
  u8 byte;
};

class Sink : public Write<Sink> {
 public:
  Result<usize> write(Bytes data) { return Ok(data.len()); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    return Ok(total);
  }
  bool is_write_vectored() const { return true; }
  Result<Unit> flush() { return Ok(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Sink { .. }"); }
};

inline Empty empty() { return Empty(); }
inline Repeat repeat(u8 byte) { return Repeat(byte); }
inline Sink sink() { return Sink(); }

}  // namespace tarn::std::io
